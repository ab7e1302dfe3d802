// The package records of formats/: the package summary, the import and export records and the
// table header. Each is read where its layout puts a field and written field by field; the
// package writer lays its packages out through them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "asset/package_writer.h"
#include "formats/name_reference.h"
#include "formats/package_export.h"
#include "formats/package_import.h"
#include "formats/package_summary.h"
#include "formats/table_header.h"
#include "table_fixtures.h"

namespace orvanta {
namespace {

// A record type seen through its encoding: read bytes and write the record back.
struct RecordCodec {
  std::string name;
  size_t size;
  // Reads the record at the start of bytes (throwing as the reader does) and writes it again.
  std::function<Bytes(ByteView)> rewrite;
  // Whether the records read from two encodings are equal.
  std::function<bool(ByteView, ByteView)> sameRecord;
};

template <typename Record>
RecordCodec codec(std::string name, std::function<Record(ByteView)> read) {
  return RecordCodec{std::move(name), Record::kEncodedSize,
                     [read](ByteView bytes) {
                       Bytes out;
                       read(bytes).write(out);
                       return out;
                     },
                     [read](ByteView a, ByteView b) { return read(a) == read(b); }};
}

template <typename Record>
Record readAtCursor(ByteView bytes) {
  Cursor cursor(bytes);
  return Record::read(cursor);
}

std::vector<RecordCodec> codecs() {
  return {
      codec<PackageSummary>("package summary", &PackageSummary::read),
      codec<PackageImport>("import", &readAtCursor<PackageImport>),
      codec<PackageExport>("export", &readAtCursor<PackageExport>),
      codec<TableHeader>("table header", &TableHeader::read),
  };
}

// Bytes in which no two neighbouring fields hold the same value.
Bytes patterned(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  return bytes;
}

TEST(PackageRecords, EveryByteBelongsToOneFieldThatReadAndWriteAgreeOn) {
  for (const RecordCodec& c : codecs()) {
    SCOPED_TRACE(c.name);
    const Bytes original = patterned(c.size);
    EXPECT_EQ(c.rewrite(original), original);
    // A record read from a longer buffer takes only its own bytes.
    Bytes longer = original;
    longer.push_back(0xEE);
    EXPECT_EQ(c.rewrite(longer), original);
    // Damage to any one byte reaches the record, and comes back where it was: no byte is
    // skipped, read twice or written in another field's place.
    for (size_t i = 0; i < c.size; ++i) {
      Bytes damaged = original;
      damaged[i] ^= 0x5A;
      EXPECT_EQ(c.rewrite(damaged), damaged) << "byte " << i;
      EXPECT_FALSE(c.sameRecord(damaged, original)) << "byte " << i;
    }
  }
}

TEST(PackageRecords, EveryTruncationIsRefused) {
  for (const RecordCodec& c : codecs()) {
    SCOPED_TRACE(c.name);
    const Bytes original = patterned(c.size);
    for (size_t length = 0; length < c.size; ++length) {
      EXPECT_THROW(c.rewrite(ByteView(original).first(length)), Error) << length;
    }
  }
}

// A package pair from the writer, read back through the records: the summary's offsets lead to
// its tables, the export finds its data in the .uexp, and the table header counts the rows.
TEST(PackageRecords, WrittenPackagesReadBackThroughTheRecords) {
  const package::DataTable table = testing::everyTypeTable();
  const package::PackagePair pair = package::writeDataTable(table);
  const PackageSummary summary = PackageSummary::read(pair.uasset);
  EXPECT_EQ(summary.tag, PackageSummary::kTag);
  EXPECT_EQ(le::getU(pair.uexp, pair.uexp.size() - 4, 4), PackageSummary::kTag);
  EXPECT_EQ(summary.nameOffset, static_cast<int32_t>(PackageSummary::kEncodedSize));
  EXPECT_EQ(summary.nameCount, summary.generationNameCount);
  EXPECT_EQ(summary.savedBy, summary.compatibleWith);
  EXPECT_EQ(summary.savedBy.branchLength, 0);
  EXPECT_EQ(static_cast<size_t>(summary.totalHeaderSize), pair.uasset.size());
  EXPECT_EQ(summary.bulkDataStart, pair.uasset.size() + pair.uexp.size() - 4);

  // Names as the reader finds them in the name table.
  Cursor names(pair.uasset, PackageSummary::kEncodedSize);
  std::vector<std::string> nameTable;
  for (int32_t i = 0; i < summary.nameCount; ++i) {
    const int64_t length = names.readS(4);
    const ByteView text = names.readBytes(static_cast<uint64_t>(length));
    nameTable.emplace_back(text.begin(), text.end() - 1);
    names.skip(4);
  }
  EXPECT_EQ(names.pos(), static_cast<size_t>(summary.importOffset));
  const auto name = [&](uint64_t reference) {
    return nameTable.at(static_cast<size_t>(NameReference::indexOf(reference)));
  };

  Cursor imports(pair.uasset, static_cast<size_t>(summary.importOffset));
  std::vector<PackageImport> importTable;
  for (int32_t i = 0; i < summary.importCount; ++i)
    importTable.push_back(PackageImport::read(imports));
  EXPECT_EQ(imports.pos(), static_cast<size_t>(summary.exportOffset));
  ASSERT_EQ(summary.exportCount, 1);
  const PackageExport exported = PackageExport::read(imports);
  EXPECT_EQ(imports.pos() + PackageExport::kSectionsAfterSize,
            static_cast<size_t>(summary.preloadOffset));
  EXPECT_EQ(static_cast<size_t>(summary.dependsOffset),
            summary.exportOffset + PackageExport::kEncodedSize);

  EXPECT_EQ(name(exported.objectName), table.objectName);
  EXPECT_EQ(exported.serialOffset, static_cast<uint64_t>(summary.totalHeaderSize));
  EXPECT_EQ(exported.serialSize, pair.uexp.size() - 4);
  // The class of the export is an import of class "Class" named "DataTable".
  const PackageImport& dataTableClass =
      importTable.at(static_cast<size_t>(-1 - exported.classIndex));
  EXPECT_EQ(name(dataTableClass.className), "Class");
  EXPECT_EQ(name(dataTableClass.objectName), "DataTable");

  const TableHeader header = TableHeader::read(pair.uexp);
  EXPECT_EQ(header.rowCount, static_cast<int32_t>(table.rows.size()));
  EXPECT_EQ(name(header.rowStructName), TableHeader::kRowStructName);
  EXPECT_EQ(name(header.rowStructType), PropertyTag::typeName(PropertyKind::Object));
  EXPECT_EQ(name(header.terminator), PropertyTag::kNone);
  const PackageImport& rowStruct = importTable.at(static_cast<size_t>(-1 - header.rowStruct));
  EXPECT_EQ(name(rowStruct.objectName), table.rowStruct);
}

}  // namespace
}  // namespace orvanta
