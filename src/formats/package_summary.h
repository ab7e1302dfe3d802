// The package summary: the first 193 bytes of a .uasset, in the layout of the engine version
// the game was cooked with (little-endian; "s32" a signed 32-bit field):
//
//   0    4   tag 0x9E2A83C1 (also the last 4 bytes of the .uexp)
//   4    4   s32 legacy file version (-7)
//   8    4   s32 legacy UE3 version (864)
//   12   4   s32 file version (517)
//   16   4   s32 licensee version
//   20   4   s32 custom version count (0: none follow)
//   24   4   s32 total header size: the .uasset's length before the export's data  *
//   28   9   folder name, a counted string ("None")
//   37   4   package flags
//   41   4   s32 name count                                                      +
//   45   4   s32 name table offset (193: the name table follows the summary)
//   49   4   s32 gatherable text count
//   53   4   s32 gatherable text offset
//   57   4   s32 export count
//   61   4   s32 export table offset                                             *
//   65   4   s32 import count
//   69   4   s32 import table offset                                             *
//   73   4   s32 depends map offset                                              *
//   77   4   s32 soft package reference count
//   81   4   s32 soft package reference offset
//   85   4   s32 searchable names offset
//   89   4   s32 thumbnail table offset
//   93   16  package GUID
//   109  4   s32 generation count
//   113  4   s32 generation export count
//   117  4   s32 generation name count; loading reads this one                     +
//   121  14  engine version saved by: major, minor, patch (2 bytes each), changelist (4),
//            branch name (a counted string; 4 bytes while it is empty)
//   135  14  engine version compatible with, laid out the same
//   149  4   compression flags
//   153  4   s32 compressed chunk count
//   157  4   package source
//   161  4   s32 additional packages to cook count
//   165  4   s32 asset registry data offset                                      *
//   169  8   bulk data start offset
//   177  4   s32 world tile info offset
//   181  4   s32 chunk ID count
//   185  4   s32 preload dependency count
//   189  4   s32 preload dependency offset                                       *
//
// The sections the offsets point at come after the name table, so a name added to the table
// moves every field marked * by the length of its entry and every field marked + by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/bytes.h"

namespace orvanta {

// Major, minor and patch version, changelist and branch of the engine that saved a package.
struct EngineVersion {
  static constexpr size_t kEncodedSize = 14;

  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t patch = 0;
  uint32_t changelist = 0;
  // The branch name's counted-string length: 0, the empty name, is the only one that keeps the
  // summary at its fixed size.
  int32_t branchLength = 0;

  bool operator==(const EngineVersion&) const = default;
};

struct PackageSummary {
  static constexpr size_t kEncodedSize = 193;
  static constexpr uint32_t kTag = 0x9E2A83C1;

  static constexpr size_t kTagAt = 0;
  static constexpr size_t kLegacyFileVersionAt = 4;
  static constexpr size_t kLegacyUe3VersionAt = 8;
  static constexpr size_t kFileVersionAt = 12;
  static constexpr size_t kLicenseeVersionAt = 16;
  static constexpr size_t kCustomVersionCountAt = 20;
  static constexpr size_t kTotalHeaderSizeAt = 24;
  static constexpr size_t kFolderNameAt = 28;
  static constexpr size_t kFolderNameSize = 9;
  static constexpr size_t kPackageFlagsAt = 37;
  static constexpr size_t kNameCountAt = 41;
  static constexpr size_t kNameOffsetAt = 45;
  static constexpr size_t kGatherableTextCountAt = 49;
  static constexpr size_t kGatherableTextOffsetAt = 53;
  static constexpr size_t kExportCountAt = 57;
  static constexpr size_t kExportOffsetAt = 61;
  static constexpr size_t kImportCountAt = 65;
  static constexpr size_t kImportOffsetAt = 69;
  static constexpr size_t kDependsOffsetAt = 73;
  static constexpr size_t kSoftReferenceCountAt = 77;
  static constexpr size_t kSoftReferenceOffsetAt = 81;
  static constexpr size_t kSearchableNamesOffsetAt = 85;
  static constexpr size_t kThumbnailTableOffsetAt = 89;
  static constexpr size_t kGuidAt = 93;
  static constexpr size_t kGenerationCountAt = 109;
  static constexpr size_t kGenerationExportCountAt = 113;
  static constexpr size_t kGenerationNameCountAt = 117;
  static constexpr size_t kSavedByAt = 121;
  static constexpr size_t kCompatibleWithAt = 135;
  static constexpr size_t kCompressionFlagsAt = 149;
  static constexpr size_t kCompressedChunkCountAt = 153;
  static constexpr size_t kPackageSourceAt = 157;
  static constexpr size_t kAdditionalPackagesCountAt = 161;
  static constexpr size_t kAssetRegistryOffsetAt = 165;
  static constexpr size_t kBulkDataStartAt = 169;
  static constexpr size_t kWorldTileInfoOffsetAt = 177;
  static constexpr size_t kChunkIdCountAt = 181;
  static constexpr size_t kPreloadCountAt = 185;
  static constexpr size_t kPreloadOffsetAt = 189;

  // The fields marked * and + above.
  static constexpr std::array<size_t, 6> kMovedByEntryLength = {
      kTotalHeaderSizeAt, kExportOffsetAt,        kImportOffsetAt,
      kDependsOffsetAt,   kAssetRegistryOffsetAt, kPreloadOffsetAt};
  static constexpr std::array<size_t, 2> kNameCounts = {kNameCountAt, kGenerationNameCountAt};

  uint32_t tag = kTag;
  int32_t legacyFileVersion = 0;
  int32_t legacyUe3Version = 0;
  int32_t fileVersion = 0;
  int32_t licenseeVersion = 0;
  int32_t customVersionCount = 0;
  int32_t totalHeaderSize = 0;
  std::array<uint8_t, kFolderNameSize> folderName{};
  uint32_t packageFlags = 0;
  int32_t nameCount = 0;
  int32_t nameOffset = 0;
  int32_t gatherableTextCount = 0;
  int32_t gatherableTextOffset = 0;
  int32_t exportCount = 0;
  int32_t exportOffset = 0;
  int32_t importCount = 0;
  int32_t importOffset = 0;
  int32_t dependsOffset = 0;
  int32_t softReferenceCount = 0;
  int32_t softReferenceOffset = 0;
  int32_t searchableNamesOffset = 0;
  int32_t thumbnailTableOffset = 0;
  std::array<uint8_t, 16> guid{};
  int32_t generationCount = 0;
  int32_t generationExportCount = 0;
  int32_t generationNameCount = 0;
  EngineVersion savedBy{};
  EngineVersion compatibleWith{};
  uint32_t compressionFlags = 0;
  int32_t compressedChunkCount = 0;
  uint32_t packageSource = 0;
  int32_t additionalPackagesCount = 0;
  int32_t assetRegistryOffset = 0;
  uint64_t bulkDataStart = 0;
  int32_t worldTileInfoOffset = 0;
  int32_t chunkIdCount = 0;
  int32_t preloadCount = 0;
  int32_t preloadOffset = 0;

  // The summary at the start of bytes; throws when they are shorter than kEncodedSize. No field
  // is checked: the fields are read where the layout puts them, whatever they hold.
  static PackageSummary read(ByteView bytes);
  // Appends the kEncodedSize bytes of the summary.
  void write(Bytes& out) const;

  bool operator==(const PackageSummary&) const = default;
};

}  // namespace orvanta
