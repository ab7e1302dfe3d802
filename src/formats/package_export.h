// An export record of a .uasset's export table: an object the package holds, whose data lies
// in the .uexp (little-endian; package indexes as in formats/package_import.h):
//
//   0    4   s32 class: package index
//   4    4   s32 super: package index
//   8    4   s32 template: package index
//   12   4   s32 outer: package index (0: the package itself)
//   16   8   object name: name reference
//   24   4   object flags
//   28   8   serial size: the length of the object's data (the .uexp without its closing tag)
//   36   8   serial offset: where the data starts when the pair is read as one file, the
//            total header size
//   44   4   forced export
//   48   4   not for client
//   52   4   not for server
//   56   16  package GUID
//   72   4   package flags
//   76   4   not always loaded for editor game
//   80   4   is asset
//   84   4   s32 first export dependency
//   88   4   s32 serialization-before-serialization dependency count
//   92   4   s32 create-before-serialization dependency count
//   96   4   s32 serialization-before-create dependency count
//   100  4   s32 create-before-create dependency count
//
// In a data table's package the export table holds one record, and the depends map and the
// asset registry data follow it, each an empty list (a count of 0), before the preload
// dependencies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "support/bytes.h"

namespace orvanta {

struct PackageExport {
  static constexpr size_t kEncodedSize = 104;
  static constexpr size_t kClassAt = 0;
  static constexpr size_t kSuperAt = 4;
  static constexpr size_t kTemplateAt = 8;
  static constexpr size_t kOuterAt = 12;
  static constexpr size_t kObjectNameAt = 16;
  static constexpr size_t kObjectFlagsAt = 24;
  static constexpr size_t kSerialSizeAt = 28;
  static constexpr size_t kSerialOffsetAt = 36;
  static constexpr size_t kForcedExportAt = 44;
  static constexpr size_t kNotForClientAt = 48;
  static constexpr size_t kNotForServerAt = 52;
  static constexpr size_t kPackageGuidAt = 56;
  static constexpr size_t kPackageFlagsAt = 72;
  static constexpr size_t kNotAlwaysLoadedForEditorGameAt = 76;
  static constexpr size_t kIsAssetAt = 80;
  static constexpr size_t kFirstExportDependencyAt = 84;
  static constexpr size_t kSerializationBeforeSerializationAt = 88;
  static constexpr size_t kCreateBeforeSerializationAt = 92;
  static constexpr size_t kSerializationBeforeCreateAt = 96;
  static constexpr size_t kCreateBeforeCreateAt = 100;
  // The depends map and the asset registry data of a data table's package, after the record.
  static constexpr size_t kEmptyListSize = 4;
  static constexpr size_t kSectionsAfterSize = 2 * kEmptyListSize;

  int32_t classIndex = 0;
  int32_t superIndex = 0;
  int32_t templateIndex = 0;
  int32_t outerIndex = 0;
  uint64_t objectName = 0;
  uint32_t objectFlags = 0;
  uint64_t serialSize = 0;
  uint64_t serialOffset = 0;
  int32_t forcedExport = 0;
  int32_t notForClient = 0;
  int32_t notForServer = 0;
  std::array<uint8_t, 16> packageGuid{};
  uint32_t packageFlags = 0;
  int32_t notAlwaysLoadedForEditorGame = 0;
  int32_t isAsset = 0;
  int32_t firstExportDependency = 0;
  int32_t serializationBeforeSerialization = 0;
  int32_t createBeforeSerialization = 0;
  int32_t serializationBeforeCreate = 0;
  int32_t createBeforeCreate = 0;

  // Reads a record at the cursor; throws when it is cut off.
  static PackageExport read(Cursor& cursor);
  void write(Bytes& out) const;

  bool operator==(const PackageExport&) const = default;
};

}  // namespace orvanta
