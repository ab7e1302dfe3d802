// DATA: decoding a data table into rows of property records, the typed accessors, and
// rebuilding both files of the package pair.
#include "asset/data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "archive/rom.h"
#include "asset/package_writer.h"
#include "table_fixtures.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

using namespace package;
using testing::errorOf;

// Both paths have to agree with the "Some/Dir/Table" that OpenTable hands to tablePak, because the
// tests ask the archive about patched and cached files by full entry name.
constexpr const char* kUasset = "Game/Content/Some/Dir/Table.uasset";
constexpr const char* kUexp = "Game/Content/Some/Dir/Table.uexp";
// Where the first record of the first row starts: after the row count and the row's name.
constexpr size_t kFirstRecord = TableHeader::kEncodedSize + 8;

// A package pair in an archive, opened as a table.
struct OpenTable {
  // Encodes the table and delegates, so pair holds the source bytes whichever constructor was used
  // and a test can compare a rebuilt file with them.
  explicit OpenTable(const DataTable& table) : OpenTable(writeDataTable(table)) {}
  // The archive is built from the member pair and not from p, which has already been moved from by
  // then.
  explicit OpenTable(PackagePair p)
      : pair(std::move(p)),
        rom(testing::tablePak(pair, "Some/Dir/Table")),
        data(rom, "Table", out) {}

  // Members are initialised in the order they are declared, and that order matters here: rom is
  // made from pair, and the constructor of data reads rom and writes its loading message to out.
  // Moving data above either of them would hand it an object that does not exist yet.
  PackagePair pair;
  ROM rom;
  std::ostringstream out;
  DATA data;
};

// Wraps the fields in a table whose single row is called Alpha, the name the tests then use for
// lookups. With one row, its first record starts at kFirstRecord, which the damage offsets further
// down rely on.
DataTable oneRow(Fields fields) {
  DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  table.rows.push_back({"Alpha", std::move(fields)});
  return table;
}

// ---------------------------------------------------------------- decoding and rebuilding

TEST(Data, DecodesEveryTypeAndRebuildsBothFilesByteForByte) {
  // The source bytes stay in t.pair, so the whole round trip is checked against them: decode, look
  // at names and lengths, rebuild, then update without having changed anything.
  OpenTable t(testing::everyTypeTable());
  EXPECT_EQ(t.out.str(), "Loading data from Table\n");

  std::vector<std::string> rows;
  for (const auto& entry : t.data.table) rows.emplace_back(entry.name);
  EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "Row_3", "Gamma"}));

  // Each record runs from its tag to the end of its value.
  const std::pair<const char*, size_t> lengths[] = {
      {"Kind", 34},  {"Icon", 41},  {"Label", 33}, {"Flag", 26},   {"Price", 29},
      {"Owner", 29}, {"Text", 38},  {"Mode", 41},  {"Stats", 144}, {"Flags", 40},
      {"Kinds", 53}, {"Costs", 69}, {"Items", 53}, {"Lines", 60},  {"Support", 226},
  };
  // The lengths follow from the record layout. An integer takes 8 bytes of name, 8 of type, 8 of
  // size and array index, 1 GUID flag and 4 of value, which gives 29. A boolean keeps its value in
  // the tag and comes to 26. An array has 37 bytes before its elements, so the eight integers of
  // Costs give 37 + 32 = 69.
  const Row& row = t.data.table.at("Row_3");
  // Stops the test on a wrong count, since the loop below indexes lengths by the row's own size.
  ASSERT_EQ(row.size(), std::size(lengths));
  for (size_t i = 0; i < row.size(); ++i) {
    SCOPED_TRACE(lengths[i].first);
    EXPECT_EQ(row.name(i), lengths[i].first);
    EXPECT_EQ(row.record(i).size(), lengths[i].second);
    // The first eight bytes of a record are its name reference, so they have to equal what
    // getIndex gives for the same text.
    EXPECT_EQ(DATA::readOffset(row.record(i), 0, 8), t.data.uasset.getIndex(lengths[i].first));
  }

  EXPECT_EQ(t.data.buildTable(), t.pair.uexp);
  // With no edit the rebuilt bytes equal the source, so update must leave both files unpatched in
  // the archive.
  t.data.update();
  EXPECT_EQ(t.data.uasset.data, t.pair.uasset);
  EXPECT_FALSE(t.rom.isPatched(kUasset));
  EXPECT_FALSE(t.rom.isPatched(kUexp));
  // An unpatched file is still cached after update, with its full size. The null check is an
  // ASSERT because the next line dereferences the pointer.
  ASSERT_NE(t.rom.cached(kUexp), nullptr);
  EXPECT_EQ(t.rom.cached(kUexp)->size, t.pair.uexp.size());
}

// The three blocks cover the combinations: only the .uexp changes, both files change, and only the
// .uasset changes. Each block opens its own table so that no patch state carries over.
TEST(Data, UpdateHandsBackOnlyTheFilesThatChanged) {
  {
    OpenTable t(testing::everyTypeTable());
    // An integer is overwritten within its four bytes, so the length of the rows and the serial
    // size in the .uasset stay as they were.
    t.data.patchInt("Gamma", "Price", 7);
    t.data.update();
    EXPECT_FALSE(t.rom.isPatched(kUasset));
    EXPECT_TRUE(t.rom.isPatched(kUexp));
    EXPECT_EQ(t.rom.cached(kUexp)->bytes, t.data.buildTable());
  }
  {
    // A record that grows changes the export's serial size, and so the .uasset.
    OpenTable t(testing::everyTypeTable());
    Row& row = t.data.table.at("Alpha");
    // The record is copied into its own buffer because at gives a view, and the bytes are to be
    // lengthened before replace hands them back to the row.
    Bytes text(row.at("Text").begin(), row.at("Text").end());
    // The two bytes go in before the last one and the size field in the tag is left as it was. The
    // result is therefore checked by its length and is not decoded again here.
    text.insert(text.end() - 1, {'!', '!'});
    row.replace(*row.find("Text"), text);
    t.data.update();
    EXPECT_TRUE(t.rom.isPatched(kUasset));
    EXPECT_TRUE(t.rom.isPatched(kUexp));
    EXPECT_EQ(t.rom.cached(kUexp)->bytes.size(), t.pair.uexp.size() + 2);
    // The serial size leaves out the four-byte package tag at the end of the .uexp, hence the - 4
    // after the two added bytes.
    EXPECT_EQ(t.data.uasset.exportDataSize(), t.pair.uexp.size() + 2 - 4);
    // Parses the .uasset that was handed back to the archive, to show that the new size reached
    // its bytes and not just the object in memory. The - 2 is the same + 2 - 4 as above.
    EXPECT_EQ(UASSET(t.rom.cached(kUasset)->bytes).exportDataSize(), t.pair.uexp.size() - 2);
  }
  {
    // A wrong serial size in the source is corrected even when no row changed.
    PackagePair pair = writeDataTable(testing::everyTypeTable());
    UASSET source(pair.uasset);
    source.setExportDataSize(12345);
    // The new size has to be built into the bytes before source.data is taken as the damaged file.
    // The load accepts the mismatch, and update then puts the size right.
    source.build();
    pair.uasset = source.data;
    OpenTable t(pair);
    t.data.update();
    EXPECT_TRUE(t.rom.isPatched(kUasset));
    EXPECT_FALSE(t.rom.isPatched(kUexp));
    EXPECT_EQ(t.data.uasset.exportDataSize(), pair.uexp.size() - 4);
  }
}

// A row's name belongs to its table entry and not to the Row value, so assigning Alpha's row to
// Gamma replaces the records and keeps the name.
TEST(Data, AReplacedRowIsWrittenUnderItsOwnNameWithTheOtherRowsRecords) {
  OpenTable t(testing::everyTypeTable());
  const Row alpha = t.data.table.at("Alpha");
  t.data.table.at("Gamma") = alpha;
  t.data.patchInt("Alpha", "Price", 999);  // the copy is independent
  // The original .uasset can be paired with the rebuilt rows because neither the copy nor the
  // integer patch needs a new entry in the name table.
  PackagePair rebuilt{t.pair.uasset, t.data.buildTable()};
  OpenTable again(rebuilt);
  std::vector<std::string> rows;
  for (const auto& entry : again.data.table) rows.emplace_back(entry.name);
  EXPECT_EQ(rows, (std::vector<std::string>{"Alpha", "Row_3", "Gamma"}));
  EXPECT_TRUE(again.data.table.at("Gamma") == alpha);
  // Gamma held 250 before the assignment. It now reads 50, the price Alpha had when it was copied,
  // and not the 999 patched into Alpha afterwards.
  EXPECT_EQ(again.data.readInt("Gamma", "Price"), 50u);
  EXPECT_EQ(again.data.readInt("Alpha", "Price"), 999u);
}

TEST(Data, RowNamesAreWrittenAsTheirTextEncodes) {
  // "Row_3" is stored as "Row" with number 4 while the table also holds "Row_3" whole, and
  // "Twin" is read through its second entry: the rebuilt rows name the whole name and the
  // first entry, as getIndex encodes their text.
  DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  // The order fixes the indices the test writes below: Row is 0, Row_3 is 1, and the two Twin
  // entries are 2 and 3.
  table.names = {{"Row"}, {"Row_3"}, {"Twin"}, {"Twin"}};
  table.rows.push_back({NameRef::numbered("Row", 3), {{"Price", IntProp{1}}}});
  table.rows.push_back({"Twin", {{"Price", IntProp{2}}}});
  PackagePair pair = writeDataTable(table);
  // Skips the first row after the header: 8 bytes of row name, the 29-byte Price record and the
  // 8-byte name that ends the row.
  const size_t secondRow = TableHeader::kEncodedSize + 8 + 29 + 8;
  le::set(pair.uexp, secondRow, 3, 8);  // the second "Twin" entry
  OpenTable t(pair);
  EXPECT_EQ(t.data.table.begin()->name, "Row_3");
  Bytes expected = pair.uexp;
  // The eight bytes hold the entry index in the low half and the number in the high half. Writing
  // 1 therefore means entry 1 with number 0, the whole name Row_3, in place of entry 0 with number
  // 4.
  le::set(expected, TableHeader::kEncodedSize, 1, 8);
  le::set(expected, secondRow, 2, 8);
  EXPECT_EQ(t.data.buildTable(), expected);
}

// Checks ownership: a Row copied or moved out of the table has to keep its bytes while the table
// is patched, while other rows change length, and after the table's buffer is replaced by a
// reload.
TEST(Data, RowsTakenOutOfTheTableStayIndependentOfItsPatchesAndReloads) {
  DataTable table = testing::scaledTable(6);
  OpenTable t(table);
  const Row copied = t.data.table.at("Row_2");
  const Row moved = std::move(t.data.table.at("Row_4"));
  // Assigns to the row that was just moved from, which has to remain a valid target for
  // assignment.
  t.data.table.at("Row_4") = t.data.table.at("Row_0");  // a larger row: later rows shift
  t.data.patchInt("Row_2", "Price", 77);
  t.data.patchInt("Row_3", "Price", 78);

  // Only the patched values and the replaced row differ from the input.
  table.rows[2].properties[3] = {"Price", IntProp{77}};
  // Price is the fourth property of a scaledTable row, hence index 3. The expected file is encoded
  // afresh from the edited description, so it does not depend on how the table stores its patches.
  table.rows[3].properties[3] = {"Price", IntProp{78}};
  table.rows[4].properties = table.rows[0].properties;
  Bytes rebuilt = t.data.buildTable();
  EXPECT_EQ(rebuilt, writeDataTable(table).uexp);

  // Replaces the decoded rows with those of the rebuilt bytes. The patched values must come back
  // from the file, while copied and moved must not notice the change.
  t.data.loadTable(std::move(rebuilt));
  EXPECT_EQ(t.data.readInt("Row_2", "Price"), 77u);
  // Offset 25 is where an integer's value begins after its tag. The copy still has the 14 it was
  // taken with, although Row_2 in the table was patched to 77 and then reloaded.
  EXPECT_EQ(DATA::readOffset(copied.at("Price"), 25, 4), 14u);
  EXPECT_EQ(DATA::readOffset(moved.at("Price"), 25, 4), 28u);
  EXPECT_EQ(moved.size(), 7u);
  EXPECT_TRUE(t.data.table.at("Row_4") == t.data.table.at("Row_0"));
}

TEST(Data, TheRowCountIsWrittenAsItWasRead) {
  OpenTable t(testing::everyTypeTable());
  EXPECT_EQ(le::getS(t.data.buildTable(), TableHeader::kRowCountAt, 4), 3);
}

// ---------------------------------------------------------------- accessors

TEST(Data, IntegersAreWrittenSignedAndReadUnsignedUpToAStrictBound) {
  // Writing takes signed values and reading gives the same four bytes as unsigned. The accepted
  // range runs from -2147483648 up to but not including 2147483647.
  OpenTable t(testing::everyTypeTable());
  EXPECT_EQ(t.data.readInt("Alpha", "Price"), 50u);
  EXPECT_EQ(t.data.readInt("Gamma", "Price"), 250u);

  t.data.patchInt("Alpha", "Price", -15);
  const ByteView record = t.data.table.at("Alpha").at("Price");
  // -15 is 0xFFFFFFF1 in 32 bits, stored with the low byte first. Read back unsigned it is
  // 4294967296 - 15 = 4294967281.
  EXPECT_EQ(Bytes(record.begin() + 25, record.end()), (Bytes{0xF1, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(t.data.readInt("Alpha", "Price"), 4294967281u);

  t.data.patchInt("Alpha", "Price", 2147483646);
  EXPECT_EQ(t.data.readInt("Alpha", "Price"), 2147483646u);
  t.data.patchInt("Alpha", "Price", -2147483648);
  EXPECT_EQ(t.data.readInt("Alpha", "Price"), 2147483648u);
  EXPECT_THROW(t.data.patchInt("Alpha", "Price", 2147483647), Error);
  EXPECT_THROW(t.data.patchInt("Alpha", "Price", -2147483649), Error);
  // The two rejected writes must leave the record alone, so this still reads the -2147483648
  // written before them, as its unsigned form.
  EXPECT_EQ(t.data.readInt("Alpha", "Price"), 2147483648u);
}

// Text is turned into an entry index plus a number when it is patched in, so a patch can succeed
// only if the .uasset has an entry for it. A failed patch must leave the old name in place.
TEST(Data, NamesReadAsTextAndPatchAsReferences) {
  OpenTable t(testing::everyTypeTable());
  EXPECT_EQ(t.data.readName("Alpha", "Label"), "ITM_LABEL_1");
  t.data.patchName("Alpha", "Label", "ITM_001");
  EXPECT_EQ(t.data.readName("Alpha", "Label"), "ITM_001");
  t.data.patchName("Alpha", "Label", "ITM_LABEL_41");
  EXPECT_EQ(t.data.readName("Alpha", "Label"), "ITM_LABEL_41");
  EXPECT_EQ(DATA::readOffset(t.data.table.at("Alpha").at("Label"), 25, 8),
            t.data.uasset.getIndex("ITM_LABEL_41"));

  // The message names ITM_NEW and not ITM_NEW_3: the numeric ending is taken as the number, and
  // the part before it is what has to be in the name table.
  EXPECT_EQ(errorOf([&] { t.data.patchName("Alpha", "Label", "ITM_NEW_3"); }),
            "ITM_NEW does not exist in this uasset");
  EXPECT_EQ(t.data.readName("Alpha", "Label"), "ITM_LABEL_41");
  // Appending the entry first lets the name resolve.
  t.data.uasset.addEntry(nameEntry("ITM_NEW"));
  t.data.patchName("Alpha", "Label", "ITM_NEW_3");
  EXPECT_EQ(t.data.readName("Alpha", "Label"), "ITM_NEW_3");
}

TEST(Data, BooleansLiveInTheTag) {
  // The 2 shows that a stored value other than 1 also reads as true.
  DataTable table = oneRow({{"On", BoolProp{2}}, {"Off", BoolProp{0}}});
  OpenTable t(table);
  EXPECT_TRUE(t.data.readBool("Alpha", "On"));
  EXPECT_FALSE(t.data.readBool("Alpha", "Off"));
  t.data.patchBool("Alpha", "Off", true);
  t.data.patchBool("Alpha", "On", false);
  // Offset 24 is the first byte after name, type, size and array index. Patching writes a plain 0
  // or 1 there, so the 2 stored in On becomes 0 and not some other false value.
  EXPECT_EQ(t.data.table.at("Alpha").at("Off")[24], 1);
  EXPECT_EQ(t.data.table.at("Alpha").at("On")[24], 0);
}

// The size of the value picks the behaviour: one byte is a small number, eight bytes are a name
// reference handled as a raw integer, and for the four-byte value reading gives nullopt and
// patching does nothing.
TEST(Data, BytesAreReadBySizeAndOtherSizesAreLeftAlone) {
  OpenTable t(oneRow({{"Small", ByteProp{"None", uint8_t{3}}},
                      {"Enum", ByteProp{"EICON", NameRef("EICON::NewEnumerator2")}},
                      {"Odd", ByteProp{"None", Bytes{1, 2, 3, 4}}},
                      {"Count", IntProp{1}}}));
  EXPECT_EQ(t.data.readByte("Alpha", "Small"), 3u);
  EXPECT_EQ(t.data.readByte("Alpha", "Enum"), t.data.uasset.getIndex("EICON::NewEnumerator2"));
  EXPECT_EQ(t.data.readByte("Alpha", "Odd"), std::nullopt);

  t.data.patchByte("Alpha", "Small", 255);
  EXPECT_EQ(t.data.readByte("Alpha", "Small"), 255u);
  // 256 does not fit the one-byte value and is refused instead of being cut to 0; the next line
  // shows that 255 is still there.
  EXPECT_THROW(t.data.patchByte("Alpha", "Small", 256), Error);
  EXPECT_EQ(t.data.readByte("Alpha", "Small"), 255u);
  t.data.patchByte("Alpha", "Enum", 0x0123456789ABCDEFu);
  EXPECT_EQ(t.data.readByte("Alpha", "Enum"), 0x0123456789ABCDEFu);
  // Copies the bytes before the patch, because a view into the row would show the patched bytes as
  // well and the comparison would prove nothing.
  const Bytes odd(t.data.table.at("Alpha").at("Odd").begin(),
                  t.data.table.at("Alpha").at("Odd").end());
  t.data.patchByte("Alpha", "Odd", 9);
  EXPECT_EQ(
      Bytes(t.data.table.at("Alpha").at("Odd").begin(), t.data.table.at("Alpha").at("Odd").end()),
      odd);
  EXPECT_EQ(errorOf([&] { t.data.readByte("Alpha", "Count"); }),
            "IntProperty rather than ByteProperty");
  EXPECT_EQ(errorOf([&] { t.data.patchByte("Alpha", "Count", 1); }),
            "IntProperty rather than ByteProperty");
}

// An array patch fills the existing slots and does not change their number. Surplus values are
// ignored, while too few values or one too wide for its slot raise an error.
TEST(Data, IntegerAndNameArraysReadAndPatchSlotBySlot) {
  OpenTable t(testing::everyTypeTable());
  EXPECT_EQ(t.data.readArray("Alpha", "Costs"),
            (std::vector<uint64_t>{10, 20, 30, 40, 50, 60, 70, 4294967295u}));
  const std::vector<uint64_t> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  t.data.patchArray("Alpha", "Costs", nine);
  EXPECT_EQ(t.data.readArray("Alpha", "Costs"), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The ninth value was dropped, so the record keeps its length of 37 bytes before the elements
  // plus eight times four.
  EXPECT_EQ(t.data.table.at("Alpha").at("Costs").size(), 69u);

  // Nines are used because they differ from the stored 1 to 7, so a short list that was written in
  // part would show in the read below.
  const std::vector<uint64_t> seven = {9, 9, 9, 9, 9, 9, 9};
  EXPECT_THROW(t.data.patchArray("Alpha", "Costs", seven), Error);
  // 2^32 is the smallest value that needs more than the four bytes of an integer slot.
  const std::vector<uint64_t> tooWide = {1, 2, 3, 4, 5, 6, 7, uint64_t{1} << 32};
  EXPECT_THROW(t.data.patchArray("Alpha", "Costs", tooWide), Error);
  EXPECT_EQ(t.data.readArray("Alpha", "Costs"), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  const UASSET& u = t.data.uasset;
  EXPECT_EQ(t.data.readArray("Alpha", "Items"),
            (std::vector<uint64_t>{u.getIndex("ITM_001"), u.getIndex("ITM_LABEL_2")}));
  // Elements of a name array are passed as encoded references, so the caller looks them up with
  // getIndex first.
  const std::vector<uint64_t> names = {u.getIndex("ITM_LABEL_7"), u.getIndex("ITM_001")};
  t.data.patchArray("Alpha", "Items", names);
  EXPECT_EQ(t.data.readArray("Alpha", "Items"), names);

  EXPECT_EQ(errorOf([&] { t.data.readArray("Alpha", "Flags"); }), "BoolProperty not yet included!");
  EXPECT_EQ(errorOf([&] { t.data.patchArray("Alpha", "Lines", nine); }),
            "StrProperty not yet included!");
}

TEST(Data, AccessorsCheckTheTypeAndFindTheRecord) {
  OpenTable t(testing::everyTypeTable());
  DATA& d = t.data;
  // An empty list would also be too short for an integer array. Patching Price with it must still
  // report the wrong type, so the type check has to come before the count check.
  const std::vector<uint64_t> none;
  const std::pair<const char*, std::function<void()>> wrongType[] = {
      {"readInt", [&] { d.readInt("Alpha", "Label"); }},
      {"patchInt", [&] { d.patchInt("Alpha", "Label", 1); }},
      {"readName", [&] { d.readName("Alpha", "Price"); }},
      {"patchName", [&] { d.patchName("Alpha", "Price", "ITM_001"); }},
      {"readBool", [&] { d.readBool("Alpha", "Price"); }},
      {"patchBool", [&] { d.patchBool("Alpha", "Price", true); }},
      {"readArray", [&] { d.readArray("Alpha", "Price"); }},
      {"patchArray", [&] { d.patchArray("Alpha", "Price", none); }},
  };
  // Taken before the rejected calls and compared after them, to show that none of them altered the
  // table.
  const PackagePair before{t.pair.uasset, d.buildTable()};
  for (const auto& [label, call] : wrongType) {
    SCOPED_TRACE(label);
    const std::string message = errorOf(call);
    EXPECT_NE(message.find("of row Alpha of Table has type"), std::string::npos) << message;
  }
  EXPECT_EQ(errorOf([&] { d.readInt("Alpha", "Label"); }),
            "property Label of row Alpha of Table has type NameProperty where IntProperty was "
            "expected");
  EXPECT_EQ(errorOf([&] { d.readInt("Delta", "Price"); }), "Table: the table has no row Delta");
  EXPECT_EQ(errorOf([&] { d.readInt("Alpha", "Cost"); }), "Table: row Alpha has no property Cost");
  EXPECT_EQ(d.buildTable(), before.uexp);
}

// ---------------------------------------------------------------- records outside the accessors

TEST(Data, RecordsWithAnArrayIndexOrGuidAreKeptWholeButNotServed) {
  const Guid guid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Property indexed{"Slot", IntProp{5}, 2};
  Property guarded{"Guarded", IntProp{7}, 0, guid};
  Property guardedBool{"GuardedBool", BoolProp{1}, 0, guid};
  Property guardedArray{"GuardedCosts", ArrayProp{IntArray{{1, 2}}}, 0, guid};
  Property guardedStruct{"GuardedStats", StructProp{"S", {}, {{"HP", IntProp{1}}}, {}}, 0, guid};
  Property guardedByte{"GuardedByte", ByteProp{"None", uint8_t{4}}, 0, guid};
  OpenTable t(oneRow({indexed,
                      guarded,
                      guardedBool,
                      guardedArray,
                      guardedStruct,
                      guardedByte,
                      {"After", IntProp{42}}}));
  const Row& row = t.data.table.at("Alpha");
  // The array index has its place in the ordinary tag, so this record is as long as any plain
  // integer. A GUID, in contrast, adds 16 bytes to the records below.
  EXPECT_EQ(row.at("Slot").size(), 29u);
  EXPECT_EQ(row.at("Guarded").size(), 29u + 16);
  EXPECT_EQ(row.at("GuardedBool").size(), 26u + 16);
  EXPECT_EQ(row.at("GuardedCosts").size(), 37u + 8 + 16);
  // 49 bytes of struct tag, then 37 of content made up of the 29-byte HP record and the 8-byte
  // name that ends the struct, then the GUID.
  EXPECT_EQ(row.at("GuardedStats").size(), 49u + 37 + 16);
  EXPECT_EQ(row.at("GuardedByte").size(), 34u + 16);
  // After is the last record of the row, so it is found and read correctly only if the lengths of
  // the six records before it were measured correctly.
  EXPECT_EQ(t.data.readInt("Alpha", "After"), 42u);

  EXPECT_NE(errorOf([&] { t.data.readInt("Alpha", "Slot"); }).find("array index 2"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { t.data.patchInt("Alpha", "Guarded", 1); }).find("property GUID"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { t.data.readBool("Alpha", "GuardedBool"); }).find("property GUID"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { t.data.readArray("Alpha", "GuardedCosts"); }).find("property GUID"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { t.data.readByte("Alpha", "GuardedByte"); }).find("property GUID"),
            std::string::npos);

  t.data.update();
  EXPECT_FALSE(t.rom.isPatched(kUexp));
  EXPECT_EQ(t.data.buildTable(), t.pair.uexp);
}

// Decoding reuses the layout of a row for the rows after it whose tags match it; a row that
// differs in anything that decides a record's length must be measured on its own.
TEST(Data, RowsLikeTheRowBeforeThemAreMeasuredAsThemselves) {
  const Guid guid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto base = [] {
    return Fields{
        {"Kind", ByteProp{"None", uint8_t{1}}},
        {"Icon", ByteProp{"EICON", NameRef("EICON::NewEnumerator1")}},
        {"Label", NameProp{"ITM_001"}},
        {"Flag", BoolProp{0}},
        {"Price", IntProp{10}},
        {"Owner", ObjectProp{-4}},
        {"Text", TextProp{{1, 2, 3}}},
        {"Mode", EnumProp{"EMODE", "EMODE::NewEnumerator1"}},
        {"Stats", StructProp{"ParamStruct", {}, {{"HP", IntProp{1}}}, std::nullopt}},
        {"Flags", ArrayProp{BoolArray{{1, 0}}}},
        {"Kinds", ArrayProp{ByteArray{{"EICON::NewEnumerator0"}}}},
        {"Costs", ArrayProp{IntArray{{10, 20}}}},
        {"Items", ArrayProp{NameArray{{"ITM_001"}}}},
    };
  };
  // One way for a row to differ from base(): the property at index field is swapped for
  // replacement, and the rest of the row stays equal.
  struct Case {
    const char* label;
    size_t field;  // of base()
    Property replacement;
  };
  // In the last case three integers are claimed over 8 bytes of data. The size field agrees with
  // the two integers of the base row, so a comparison of tags alone would accept it, although
  // three integers need 12 bytes.
  const Case cases[] = {
      {"another boolean value", 3, {"Flag", BoolProp{1}}},
      {"a longer text", 6, {"Text", TextProp{{1, 2, 3, 4, 5}}}},
      {"a longer struct", 8,
       {"Stats", StructProp{"ParamStruct", {}, {{"HP", IntProp{1}}, {"MP", IntProp{2}}}, {}}}},
      {"a longer integer array", 11, {"Costs", ArrayProp{IntArray{{10, 20, 30}}}}},
      {"a shorter name array", 12, {"Items", ArrayProp{NameArray{}}}},
      {"a longer boolean array", 9, {"Flags", ArrayProp{BoolArray{{1, 0, 1, 1}}}}},
      {"a byte of the enumerator kind", 0, {"Kind", ByteProp{"EICON", NameRef("EICON::X")}}},
      {"a property GUID", 4, {"Price", IntProp{10}, 0, guid}},
      {"a boolean with a GUID", 3, {"Flag", BoolProp{0}, 0, guid}},
      {"another array element type", 11, {"Costs", ArrayProp{NameArray{{"ITM_001"}}}}},
      {"another property name", 5, {"Holder", ObjectProp{-4}}},
      {"another type", 5, {"Owner", IntProp{-4}}},
      {"an array index", 2, {"Label", NameProp{"ITM_001"}, 1}},
      {"a byte with a GUID", 0, {"Kind", ByteProp{"None", uint8_t{1}}, 0, guid}},
      {"an enumerator with a GUID", 7, {"Mode", EnumProp{"EMODE", "EMODE::NewEnumerator1"}, 0, guid}},
      {"a text with a GUID", 6, {"Text", TextProp{{1, 2, 3}}, 0, guid}},
      {"a struct with a GUID", 8,
       {"Stats", StructProp{"ParamStruct", {}, {{"HP", IntProp{1}}}, std::nullopt}, 0, guid}},
      {"an array with a GUID", 11, {"Costs", ArrayProp{IntArray{{10, 20}}}, 0, guid}},
      // The element count, not the size field, decides an array's length: a count the size
      // field does not match must not pass for the row before.
      {"an element count its size does not match", 11,
       {"Costs", ArrayProp{RawArray{"IntProperty", 3, Bytes(8, 0)}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fields variant = base();
    variant[c.field] = c.replacement;
    // Equals a base row up to its end and then goes on, so a match on the first records alone must
    // not end the row early.
    Fields withOneMore = base();
    withOneMore.push_back({"Extra", IntProp{1}});
    DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
    // B repeats A and can reuse its layout. C differs from the row before it, D returns to the
    // base after the variant, E is longer than D, and F is shorter than E.
    table.rows = {{"A", base()}, {"B", base()}, {"C", variant},
                  {"D", base()}, {"E", withOneMore}, {"F", base()}};
    // The same rows, each after a row whose string array the quick measure leaves alone, so
    // that every row is measured record by record.
    DataTable apart = table;
    apart.rows.clear();
    for (const TableRow& row : table.rows) {
      apart.rows.push_back({"Apart" + row.name.text(), {{"Lines", ArrayProp{StrArray{{"x"}}}}}});
      apart.rows.push_back(row);
    }
    // A table the record-by-record measure rejects is rejected either way.
    const std::string rejected = errorOf([&] { OpenTable check(apart); });
    if (rejected != "no error") {
      EXPECT_NE(errorOf([&] { OpenTable check(table); }), "no error") << rejected;
      continue;
    }
    OpenTable t(table);
    OpenTable reference(apart);
    for (const TableRow& written : table.rows) {
      const Row& row = t.data.table.at(written.name.text());
      const Row& expected = reference.data.table.at(written.name.text());
      ASSERT_EQ(row.size(), expected.size()) << written.name.text();
      // Compares names as text and records by length, not byte by byte: the reference table holds
      // extra names, so the same name can have another index there.
      for (size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(row.name(i), expected.name(i)) << written.name.text() << " " << i;
        EXPECT_EQ(row.record(i).size(), expected.record(i).size()) << written.name.text() << " " << i;
      }
    }
    EXPECT_EQ(t.data.readInt("D", "Price"), 10u);
    EXPECT_EQ(t.data.buildTable(), t.pair.uexp);
  }
}

// Repeated names are legal to decode and are written back as they were. A lookup by such a name
// raises an error instead of picking one of the matches.
TEST(Data, RepeatedPropertyAndRowNamesAreKeptButCannotBeLookedUp) {
  DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  table.rows.push_back({"Same", {{"Price", IntProp{1}}, {"Price", IntProp{2}, 1}}});
  table.rows.push_back({"Same", {{"Price", IntProp{3}}}});
  table.rows.push_back({"Other", {{"Price", IntProp{4}}}});
  OpenTable t(table);
  EXPECT_EQ(t.data.table.size(), 3u);
  EXPECT_EQ(t.data.readInt("Other", "Price"), 4u);
  EXPECT_EQ(errorOf([&] { t.data.readInt("Same", "Price"); }),
            "Table: the table holds row Same more than once");
  // Reaches the first row by iteration, since looking up Same by name is refused.
  const Row& first = t.data.table.begin()->row;
  EXPECT_EQ(first.size(), 2u);
  EXPECT_THROW(first.at("Price"), Error);
  t.data.update();
  EXPECT_FALSE(t.rom.isPatched(kUexp));
}

// ---------------------------------------------------------------- types the codec cannot measure

TEST(Data, UnknownTypesStopTheLoadWithTheirOwnMessages) {
  // The types are refused as soon as they are met, since a guessed length would misplace
  // everything after them. The array of texts has no elements and is rejected all the same, so the
  // element type decides and not the count.
  const std::pair<Property, const char*> cases[] = {
      {{"Map", RawProp{"MapProperty", {}, {1, 2, 3}}}, "MapProperty not yet included!"},
      {{"Str", RawProp{"StrProperty", {}, {1, 0, 0, 0, 0}}}, "StrProperty not yet included!"},
      // A type name that no type of the codec will take: a new fixed-length type leaves it be.
      {{"Odd", ArrayProp{RawArray{"OddProperty", 1, {0, 0, 0x80, 0x3F}}}},
       "OddProperty not yet included in arrays!"},
      {{"Texts", ArrayProp{RawArray{"TextProperty", 0, {}}}},
       "TextProperty not yet included in arrays!"},
  };
  for (const auto& [property, message] : cases) {
    SCOPED_TRACE(message);
    const PackagePair pair = writeDataTable(oneRow({{"Price", IntProp{1}}, property}));
    ROM rom(testing::tablePak(pair, "Some/Dir/Table"));
    std::ostringstream out;
    // Decoding happens in the constructor, so building the object is the call that throws. The
    // message is compared whole and so must carry no file or row in front.
    EXPECT_EQ(errorOf([&] { DATA(rom, "Table", out); }), message);
  }
}

// ---------------------------------------------------------------- malformed tables

struct Damage {
  const char* label;
  Fields fields;
  // Applied to the encoded pair, after writeDataTable, so the damage can be something the writer
  // would not produce itself.
  std::function<void(PackagePair&)> damage;
  const char* expected;  // a part of the message
};

TEST(Data, MalformedTablesFailToLoadWithAnError) {
  // Returns a function that overwrites four bytes of the .uexp. A negative argument becomes a
  // large unsigned number whose low four bytes are the two's complement form: -2 is stored as FE
  // FF FF FF. Offset and value are captured by copy because the function runs after this call has
  // returned.
  const auto uexp32 = [](size_t offset, uint64_t value) {
    return [=](PackagePair& p) { le::set(p.uexp, offset, value, 4); };
  };
  // Offsets count from the start of the record: 8 is the type name, 16 the size, 33 an array's
  // element count and 37 its first element, which for strings is the length. 53 is the size field
  // of the inner struct tag, 37 plus 8 of name and 8 of type. Some values are chosen for overflow:
  // 0x40000000 strings of at least four bytes come to 2^32, and 0x80000000 is a negative length
  // whose positive form does not fit in 32 bits.
  const Damage cases[] = {
      {"too short for the row count",
       {},
       [](PackagePair& p) { p.uexp.resize(44); },
       "cannot hold the row count"},
      {"negative row count", {}, uexp32(TableHeader::kRowCountAt, 0xFFFFFFFF), "is negative"},
      {"more rows than bytes", {}, uexp32(TableHeader::kRowCountAt, 0x7FFFFFFF), "row 1 at offset"},
      {"row name outside the name table",
       {},
       uexp32(TableHeader::kEncodedSize, 0xFFFFFF),
       "name index"},
      {"negative byte size",
       {{"B", ByteProp{"None", uint8_t{1}}}},
       uexp32(kFirstRecord + 16, -1),
       "size -1"},
      {"text past the end",
       {{"T", TextProp{{1, 2}}}},
       uexp32(kFirstRecord + 16, 0x7FFFFFFF),
       "past the end of the file"},
      {"struct past the end",
       {{"S", StructProp{"X", {}, {}, Bytes{}}}},
       uexp32(kFirstRecord + 16, 1000),
       "past the end of the file"},
      {"array count past the end",
       {{"A", ArrayProp{IntArray{{1}}}}},
       uexp32(kFirstRecord + 33, 0x10000000),
       "element count"},
      {"negative array count",
       {{"A", ArrayProp{NameArray{{"X"}}}}},
       uexp32(kFirstRecord + 33, -2),
       "is negative"},
      {"string past the end",
       {{"L", ArrayProp{StrArray{{std::string("ab")}}}}},
       uexp32(kFirstRecord + 37, 0x7FFFFFFF),
       "passes the end"},
      {"utf16 string past the end",
       {{"L", ArrayProp{StrArray{{std::string("ab")}}}}},
       uexp32(kFirstRecord + 37, 0x80000000),
       "passes the end"},
      {"string count past the end",
       {{"L", ArrayProp{StrArray{{std::string("ab")}}}}},
       uexp32(kFirstRecord + 33, 0x40000000),
       "element count"},
      {"negative struct inner size",
       {{"S", ArrayProp{StructArray{"X", {}, {{{"HP", IntProp{1}}}}}}}},
       uexp32(kFirstRecord + 53, -4),
       "inner size"},
      {"type name outside the name table",
       {{"I", IntProp{1}}},
       uexp32(kFirstRecord + 8, 99999),
       "name index"},
      {"no row terminator",
       {{"I", IntProp{1}}},
       [](PackagePair& p) { p.uexp.resize(kFirstRecord + 29 + 4); },
       "truncated"},
      {"malformed uasset",
       {},
       [](PackagePair& p) { le::set(p.uasset, PackageSummary::kGenerationNameCountAt, -1, 4); },
       "Table.uasset: name count -1 is negative"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.label);
    PackagePair pair = writeDataTable(oneRow(c.fields));
    c.damage(pair);
    ROM rom(testing::tablePak(pair, "Some/Dir/Table"));
    std::ostringstream out;
    const std::string message = errorOf([&] { DATA(rom, "Table", out); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

TEST(Data, ATableThatFailedToDecodeIsNotRebuilt) {
  OpenTable t(testing::everyTypeTable());
  Bytes damaged = t.pair.uexp;
  // 20 bytes cut the record inside its tag, before the value of any type could begin.
  damaged.resize(kFirstRecord + 20);  // inside the first record of the first row
  EXPECT_THROW(t.data.loadTable(damaged), Error);
  // The rows of the earlier successful load must be gone too, so that a failed load cannot leave
  // old rows to be written over the new bytes.
  EXPECT_EQ(t.data.table.size(), 0u);
  const std::string message = errorOf([&] { t.data.buildTable(); });
  EXPECT_NE(message.find("was not decoded"), std::string::npos) << message;
}

TEST(Data, AReleasedTableKeepsWhatItWroteBackAndCannotBeReadAgain) {
  // Calling update and then release has to end in the same state as a single writeBack, so both go
  // through the same checks.
  const std::pair<const char*, std::function<void(DATA&)>> ways[] = {
      {"update, then release", [](DATA& d) { d.update(), d.release(); }},
      {"writeBack", [](DATA& d) { d.writeBack(); }},
  };
  for (const auto& [label, writeBack] : ways) {
    SCOPED_TRACE(label);
    OpenTable t(testing::everyTypeTable());
    t.data.patchInt("Gamma", "Price", 7);
    // Has to be built before the write back, because a released table refuses to be rebuilt.
    const Bytes expected = t.data.buildTable();
    writeBack(t.data);
    EXPECT_EQ(t.data.table.size(), 0u);
    EXPECT_EQ(t.rom.cached(kUexp)->bytes, expected);
    EXPECT_EQ(errorOf([&] { t.data.readInt("Gamma", "Price"); }),
              "Table was written back and released; it can no longer be read");
    // Both calls must fail: the table is empty by now, and writing it again would replace the good
    // file with one that has lost its rows.
    for (const auto& again : {std::function<void()>([&] { t.data.update(); }),
                              std::function<void()>([&] { t.data.writeBack(); })}) {
      EXPECT_EQ(errorOf(again), "Table was written back and released; it can no longer be rebuilt");
    }
    // Decoding bytes again gives a table to read.
    t.data.loadTable(expected);
    EXPECT_EQ(t.data.readInt("Gamma", "Price"), 7u);
  }
}

// Written back, a table is rebuilt inside the buffer it was decoded from; the bytes must be
// those a copy gives, whichever way records move and whether or not the buffer has room.
TEST(Data, WritingBackInPlaceGivesTheBytesOfARebuiltCopy) {
  // Lengthens (n > 0) or shortens (n < 0) the row's Text record by n bytes.
  const auto resize = [](DATA& d, const char* name, int n) {
    Row& row = d.table.at(name);
    Bytes text(row.at("Text").begin(), row.at("Text").end());
    if (n > 0) text.insert(text.end() - 1, static_cast<size_t>(n), '!');
    if (n < 0) text.resize(text.size() - static_cast<size_t>(-n));
    row.replace(*row.find("Text"), text);
  };
  // When records move inside one buffer, growing rows push later bytes back and shrinking rows
  // pull them forward, and a wrong order would overwrite bytes not yet moved. The edits cover both
  // directions, mixtures of them, growth beyond the spare room, and a row whose bytes come from
  // another place in the table.
  const std::pair<const char*, std::function<void(DATA&)>> edits[] = {
      {"the first row grows a little", [&](DATA& d) { resize(d, "Alpha", 3); }},
      // Further than a row's name and terminator: the moved records overlap those of the next.
      {"the first row grows by more than a row's framing",
       [&](DATA& d) { resize(d, "Alpha", 100); }},
      {"the first row shrinks", [&](DATA& d) { resize(d, "Alpha", -5); }},
      {"the last row grows by more than the room",
       [&](DATA& d) { resize(d, "Gamma", static_cast<int>(ROM::kRoomFloor) * 2); }},
      {"one row grows, the next shrinks",
       [&](DATA& d) { resize(d, "Alpha", 9), resize(d, "Row_3", -7); }},
      {"one row shrinks, the next grows",
       [&](DATA& d) { resize(d, "Alpha", -7), resize(d, "Gamma", 9); }},
      {"a row takes a copy of another", [](DATA& d) { d.table.at("Alpha") = d.table.at("Gamma"); }},
      {"values change in place", [](DATA& d) { d.patchInt("Row_3", "Price", 11); }},
  };
  for (const bool exactBuffer : {false, true}) {
    for (const auto& [label, edit] : edits) {
      SCOPED_TRACE(std::string(label) + (exactBuffer ? ", buffer without room" : ""));
      // A fresh table for each combination, since writeBack releases the one it was called on.
      OpenTable t(testing::everyTypeTable());
      // As extracted, the buffer has room to grow; a buffer of the file's exact size has none.
      if (exactBuffer) t.data.loadTable(Bytes(t.pair.uexp.begin(), t.pair.uexp.end()));
      edit(t.data);
      // The copy is made first, because writeBack reuses the buffer the rows are read from and
      // leaves nothing to rebuild afterwards.
      const Bytes expected = t.data.buildTable();
      t.data.writeBack();
      ASSERT_TRUE(t.rom.isPatched(kUexp));
      EXPECT_EQ(t.rom.cached(kUexp)->bytes, expected);
    }
  }
}

TEST(Data, AMissingFileIsNamed) {
  const PackagePair pair = writeDataTable(oneRow({}));
  // Holds the .uasset alone, so the table is found by its name and the load then fails on the
  // other half of the pair.
  ROM rom(testing::makePak({{"Game/Content/Table.uasset", pair.uasset, false}}));
  std::ostringstream out;
  EXPECT_EQ(errorOf([&] { DATA(rom, "Table", out); }), "Table.uexp is not in the archive");
}

TEST(Data, EveryTruncationInsideTheRowsFailsAndTheFooterIsCarriedAsItIs) {
  const PackagePair pair = writeDataTable(testing::everyTypeTable());
  const size_t rowsEnd = pair.uexp.size() - 4;  // the package tag follows the rows
  // Runs up to and including the full size, so the uncut file is tested as well.
  for (size_t length = 0; length <= pair.uexp.size(); ++length) {
    // Just the .uexp is shortened. The .uasset still states the serial size of the full file, so a
    // load must not depend on the two agreeing.
    PackagePair cut = pair;
    cut.uexp.resize(length);
    ROM rom(testing::tablePak(cut, "Some/Dir/Table", false));
    std::ostringstream out;
    if (length < rowsEnd) {
      EXPECT_THROW(DATA(rom, "Table", out), Error) << length;
    } else {
      // From rowsEnd on the rows are complete and between 0 and 4 bytes of the tag remain.
      // Whatever is left has to come back unchanged, neither completed nor dropped.
      DATA data(rom, "Table", out);
      EXPECT_EQ(data.buildTable(), cut.uexp) << length;
    }
  }
}

}  // namespace
}  // namespace orvanta
