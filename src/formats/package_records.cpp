/*
 * Converts four fixed-size records between little-endian bytes and structs: the package summary,
 * the import and export records and the table header. The summary, export and table header readers
 * make sure of the whole length once and then pick each field at its layout offset, while the
 * import reader walks the cursor. The writers append the fields in layout order without using the
 * offsets, so a layout change has to be made in both directions. Each writer ends by comparing the
 * number of bytes it appended with kEncodedSize. Field values pass through unjudged.
 */
#include <algorithm>

#include "formats/package_export.h"
#include "formats/package_import.h"
#include "formats/package_summary.h"
#include "formats/table_header.h"

namespace orvanta {
namespace {

// Adds no length check of its own: callers first make sure that the whole record is there.
int32_t fieldS32(ByteView bytes, size_t at) { return static_cast<int32_t>(le::getS(bytes, at, 4)); }
uint32_t fieldU32(ByteView bytes, size_t at) {
  return static_cast<uint32_t>(le::getU(bytes, at, 4));
}
void putU32(Bytes& out, uint32_t value) { le::append(out, value, 4); }
// The cast keeps the two's complement bits and stops a negative value from widening to 64 bits: -7
// becomes 0xFFFFFFF9 and is stored as F9 FF FF FF.
void putS32(Bytes& out, int32_t value) { le::append(out, static_cast<uint32_t>(value), 4); }

// N is deduced from the destination array, so the member's declared size decides how much is
// copied: 9 bytes for folderName, 16 for a GUID. copy_n checks no bounds, so at + N must lie
// within bytes.
template <size_t N>
void copyField(ByteView bytes, size_t at, std::array<uint8_t, N>& into) {
  std::copy_n(bytes.begin() + static_cast<long>(at), N, into.begin());
}

// The five fields take 2 + 2 + 2 + 4 + 4 = 14 bytes. Only the length of the branch name is read,
// no characters, which is why the next field can sit at a fixed offset.
EngineVersion fieldEngineVersion(ByteView bytes, size_t at) {
  EngineVersion v;
  v.major = static_cast<uint16_t>(le::getU(bytes, at, 2));
  v.minor = static_cast<uint16_t>(le::getU(bytes, at + 2, 2));
  v.patch = static_cast<uint16_t>(le::getU(bytes, at + 4, 2));
  v.changelist = fieldU32(bytes, at + 6);
  v.branchLength = fieldS32(bytes, at + 10);
  return v;
}

// Must append the same 14 bytes that fieldEngineVersion reads, as the summary's offsets after each
// version count on them.
void putEngineVersion(Bytes& out, const EngineVersion& v) {
  le::append(out, v.major, 2);
  le::append(out, v.minor, 2);
  le::append(out, v.patch, 2);
  putU32(out, v.changelist);
  putS32(out, v.branchLength);
}

}  // namespace

PackageSummary PackageSummary::read(ByteView bytes) {
  // This one check covers every read below, since the last field ends at 189 + 4 = 193. Longer
  // input is accepted and the rest ignored, so a caller can pass the whole file.
  require(bytes.size() >= kEncodedSize, "a package summary is ", kEncodedSize, " bytes, not ",
          bytes.size());
  PackageSummary s;
  s.tag = fieldU32(bytes, kTagAt);
  s.legacyFileVersion = fieldS32(bytes, kLegacyFileVersionAt);
  s.legacyUe3Version = fieldS32(bytes, kLegacyUe3VersionAt);
  s.fileVersion = fieldS32(bytes, kFileVersionAt);
  s.licenseeVersion = fieldS32(bytes, kLicenseeVersionAt);
  s.customVersionCount = fieldS32(bytes, kCustomVersionCountAt);
  s.totalHeaderSize = fieldS32(bytes, kTotalHeaderSizeAt);
  // Kept as raw bytes, length field included (4 + "None" + NUL = 9), and not decoded, so write()
  // can put them back unchanged.
  copyField(bytes, kFolderNameAt, s.folderName);
  s.packageFlags = fieldU32(bytes, kPackageFlagsAt);
  s.nameCount = fieldS32(bytes, kNameCountAt);
  s.nameOffset = fieldS32(bytes, kNameOffsetAt);
  s.gatherableTextCount = fieldS32(bytes, kGatherableTextCountAt);
  s.gatherableTextOffset = fieldS32(bytes, kGatherableTextOffsetAt);
  s.exportCount = fieldS32(bytes, kExportCountAt);
  s.exportOffset = fieldS32(bytes, kExportOffsetAt);
  s.importCount = fieldS32(bytes, kImportCountAt);
  s.importOffset = fieldS32(bytes, kImportOffsetAt);
  s.dependsOffset = fieldS32(bytes, kDependsOffsetAt);
  s.softReferenceCount = fieldS32(bytes, kSoftReferenceCountAt);
  s.softReferenceOffset = fieldS32(bytes, kSoftReferenceOffsetAt);
  s.searchableNamesOffset = fieldS32(bytes, kSearchableNamesOffsetAt);
  s.thumbnailTableOffset = fieldS32(bytes, kThumbnailTableOffsetAt);
  copyField(bytes, kGuidAt, s.guid);
  s.generationCount = fieldS32(bytes, kGenerationCountAt);
  s.generationExportCount = fieldS32(bytes, kGenerationExportCountAt);
  s.generationNameCount = fieldS32(bytes, kGenerationNameCountAt);
  s.savedBy = fieldEngineVersion(bytes, kSavedByAt);
  s.compatibleWith = fieldEngineVersion(bytes, kCompatibleWithAt);
  s.compressionFlags = fieldU32(bytes, kCompressionFlagsAt);
  s.compressedChunkCount = fieldS32(bytes, kCompressedChunkCountAt);
  s.packageSource = fieldU32(bytes, kPackageSourceAt);
  s.additionalPackagesCount = fieldS32(bytes, kAdditionalPackagesCountAt);
  s.assetRegistryOffset = fieldS32(bytes, kAssetRegistryOffsetAt);
  // One of the few 8-byte fields; it fills 169 to 176, and the next one starts at 177.
  s.bulkDataStart = le::getU(bytes, kBulkDataStartAt, 8);
  s.worldTileInfoOffset = fieldS32(bytes, kWorldTileInfoOffsetAt);
  s.chunkIdCount = fieldS32(bytes, kChunkIdCountAt);
  s.preloadCount = fieldS32(bytes, kPreloadCountAt);
  s.preloadOffset = fieldS32(bytes, kPreloadOffsetAt);
  return s;
}

void PackageSummary::write(Bytes& out) const {
  // out may already hold other data, so the final check measures from here and not from the start
  // of the buffer.
  const size_t start = out.size();
  putU32(out, tag);
  putS32(out, legacyFileVersion);
  putS32(out, legacyUe3Version);
  putS32(out, fileVersion);
  putS32(out, licenseeVersion);
  putS32(out, customVersionCount);
  putS32(out, totalHeaderSize);
  appendBytes(out, folderName);
  putU32(out, packageFlags);
  putS32(out, nameCount);
  putS32(out, nameOffset);
  putS32(out, gatherableTextCount);
  putS32(out, gatherableTextOffset);
  putS32(out, exportCount);
  putS32(out, exportOffset);
  putS32(out, importCount);
  putS32(out, importOffset);
  putS32(out, dependsOffset);
  putS32(out, softReferenceCount);
  putS32(out, softReferenceOffset);
  putS32(out, searchableNamesOffset);
  putS32(out, thumbnailTableOffset);
  appendBytes(out, guid);
  putS32(out, generationCount);
  putS32(out, generationExportCount);
  putS32(out, generationNameCount);
  // The two versions fill 121 to 134 and 135 to 148, which puts the compression flags at 149.
  putEngineVersion(out, savedBy);
  putEngineVersion(out, compatibleWith);
  putU32(out, compressionFlags);
  putS32(out, compressedChunkCount);
  putU32(out, packageSource);
  putS32(out, additionalPackagesCount);
  putS32(out, assetRegistryOffset);
  le::append(out, bulkDataStart, 8);
  putS32(out, worldTileInfoOffset);
  putS32(out, chunkIdCount);
  putS32(out, preloadCount);
  putS32(out, preloadOffset);
  // Catches a missing, extra or wrongly sized field, but only by the total: two swapped fields of
  // equal width would pass, so the order above must be kept in step with the offsets. The bytes
  // are already in out when it fails.
  require(out.size() - start == kEncodedSize, "package summary layout");
}

// Each read moves the cursor on, so the order of these calls is the layout itself: 8 + 8 + 4 + 8 =
// 28 bytes. Reordering them would assign the wrong bytes to the fields.
PackageImport PackageImport::read(Cursor& cursor) {
  PackageImport r;
  r.classPackage = cursor.readU(8, "import class package");
  r.className = cursor.readU(8, "import class name");
  // Read as signed because imports have negative package indexes: -3 names the import at position
  // 2.
  r.outer = static_cast<int32_t>(cursor.readS(4, "import outer"));
  r.objectName = cursor.readU(8, "import object name");
  return r;
}

void PackageImport::write(Bytes& out) const {
  const size_t start = out.size();
  le::append(out, classPackage, 8);
  le::append(out, className, 8);
  putS32(out, outer);
  le::append(out, objectName, 8);
  require(out.size() - start == kEncodedSize, "import record layout");
}

PackageExport PackageExport::read(Cursor& cursor) {
  // Takes all 104 bytes in one step, so a record that is cut off fails before any field is
  // decoded, and the cursor needs no further moves. The offsets below count from the start of the
  // record, not of the file.
  const ByteView bytes = cursor.readBytes(kEncodedSize, "export record");
  PackageExport r;
  r.classIndex = fieldS32(bytes, kClassAt);
  r.superIndex = fieldS32(bytes, kSuperAt);
  r.templateIndex = fieldS32(bytes, kTemplateAt);
  r.outerIndex = fieldS32(bytes, kOuterAt);
  // Stays packed as one value; NameReference::indexOf and numberOf take it apart.
  r.objectName = le::getU(bytes, kObjectNameAt, 8);
  r.objectFlags = fieldU32(bytes, kObjectFlagsAt);
  // The 8-byte sizes start at 28 and 36, which are not multiples of 8. A struct in memory would
  // usually be padded there, so the record is decoded field by field and not copied as a block.
  r.serialSize = le::getU(bytes, kSerialSizeAt, 8);
  r.serialOffset = le::getU(bytes, kSerialOffsetAt, 8);
  r.forcedExport = fieldS32(bytes, kForcedExportAt);
  r.notForClient = fieldS32(bytes, kNotForClientAt);
  r.notForServer = fieldS32(bytes, kNotForServerAt);
  copyField(bytes, kPackageGuidAt, r.packageGuid);
  r.packageFlags = fieldU32(bytes, kPackageFlagsAt);
  r.notAlwaysLoadedForEditorGame = fieldS32(bytes, kNotAlwaysLoadedForEditorGameAt);
  r.isAsset = fieldS32(bytes, kIsAssetAt);
  r.firstExportDependency = fieldS32(bytes, kFirstExportDependencyAt);
  r.serializationBeforeSerialization = fieldS32(bytes, kSerializationBeforeSerializationAt);
  r.createBeforeSerialization = fieldS32(bytes, kCreateBeforeSerializationAt);
  r.serializationBeforeCreate = fieldS32(bytes, kSerializationBeforeCreateAt);
  r.createBeforeCreate = fieldS32(bytes, kCreateBeforeCreateAt);
  return r;
}

// The widths add up to 16 for the four indexes, 28 up to the flags, 44 after the size and offset,
// 56 after the next three fields, 72 after the GUID and 104 at the end.
void PackageExport::write(Bytes& out) const {
  const size_t start = out.size();
  putS32(out, classIndex);
  putS32(out, superIndex);
  putS32(out, templateIndex);
  putS32(out, outerIndex);
  le::append(out, objectName, 8);
  putU32(out, objectFlags);
  le::append(out, serialSize, 8);
  le::append(out, serialOffset, 8);
  putS32(out, forcedExport);
  putS32(out, notForClient);
  putS32(out, notForServer);
  appendBytes(out, packageGuid);
  putU32(out, packageFlags);
  putS32(out, notAlwaysLoadedForEditorGame);
  putS32(out, isAsset);
  putS32(out, firstExportDependency);
  putS32(out, serializationBeforeSerialization);
  putS32(out, createBeforeSerialization);
  putS32(out, serializationBeforeCreate);
  putS32(out, createBeforeCreate);
  require(out.size() - start == kEncodedSize, "export record layout");
}

TableHeader TableHeader::read(ByteView bytes) {
  require(bytes.size() >= kEncodedSize, "a table header is ", kEncodedSize, " bytes, not ",
          bytes.size());
  TableHeader h;
  // The header opens with a property tag, so the tag's own offsets are added to where it starts.
  // They are fixed because the tag's kind is taken to be Object; the stored type is kept but not
  // compared with it.
  h.rowStructName = le::getU(bytes, kRowStructAt + PropertyTag::kNameAt, 8);
  h.rowStructType = le::getU(bytes, kRowStructAt + PropertyTag::kTypeAt, 8);
  h.rowStructSize = fieldS32(bytes, kRowStructAt + PropertyTag::kSizeAt);
  h.rowStructArrayIndex = fieldS32(bytes, kRowStructAt + PropertyTag::kArrayIndexAt);
  // The flag's place in a tag depends on the property kind, hence a function and not a constant.
  // It is a single byte, unlike the 4-byte objectGuidFlag below.
  h.rowStructGuidFlag = bytes[kRowStructAt + PropertyTag::guidFlagAt(PropertyKind::Object)];
  h.rowStruct = fieldS32(bytes, kRowStructValueAt);
  // Whatever stands here is stored as it is; a caller that needs a particular terminator has to
  // compare it.
  h.terminator = le::getU(bytes, kTerminatorAt, 8);
  h.objectGuidFlag = fieldS32(bytes, kObjectGuidFlagAt);
  h.rowCount = fieldS32(bytes, kRowCountAt);
  return h;
}

// The tag is written out field by field here, so its order must match the PropertyTag offsets that
// read() uses.
void TableHeader::write(Bytes& out) const {
  const size_t start = out.size();
  le::append(out, rowStructName, 8);
  le::append(out, rowStructType, 8);
  putS32(out, rowStructSize);
  putS32(out, rowStructArrayIndex);
  out.push_back(rowStructGuidFlag);
  putS32(out, rowStruct);
  le::append(out, terminator, 8);
  putS32(out, objectGuidFlag);
  putS32(out, rowCount);
  // The fields come to 8 + 8 + 4 + 4 + 1 + 4 + 8 + 4 + 4 = 45 bytes.
  require(out.size() - start == kEncodedSize, "table header layout");
}

}  // namespace orvanta
