// FILE (cursor reader and integer/string helpers) and UASSET (the package name table).
#include "asset/uasset.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "asset/file.h"
#include "asset/package_writer.h"
#include "table_fixtures.h"

namespace orvanta {
namespace {

using package::NameEntrySpec;

// ---------------------------------------------------------------- FILE

TEST(File, ReadIntReadsSignedValuesAndMovesTheCursor) {
  // Thirteen bytes cover three reads: FF is -1 in one byte, F1 FF FF FF is -15 in the default
  // four, and 02 followed by zeros and 80 is 0x8000000000000002, which is negative in eight bytes
  // because its top bit is set.
  orvanta::FILE file(Bytes{0xFF, 0xF1, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0x80});
  EXPECT_EQ(file.readInt(1), -1);
  EXPECT_EQ(file.addr, 1u);
  EXPECT_EQ(file.readInt(), -15);
  EXPECT_EQ(file.addr, 5u);
  EXPECT_EQ(file.readInt(8), int64_t{-0x7FFFFFFFFFFFFFFE});
  EXPECT_EQ(file.addr, 13u);
  // The cursor now stands at the end of the data, so even one more byte must fail, and the failed
  // read must leave the cursor where it was.
  EXPECT_THROW(file.readInt(1), Error);
  EXPECT_EQ(file.addr, 13u);
}

TEST(File, ReadStringDropsTheTerminatorAndChecksTheLength) {
  orvanta::FILE file(Bytes{'N', 'o', 'n', 'e', 0, 'x'});
  // The length passed in counts the terminator, so 5 yields four characters and moves the cursor
  // by five.
  EXPECT_EQ(file.readString(5), "None");
  EXPECT_EQ(file.addr, 5u);
  // A length of zero gives an empty string and consumes nothing, not even a terminator.
  EXPECT_EQ(file.readString(0), "");
  EXPECT_EQ(file.addr, 5u);
  // Only 'x' is left, so two bytes cannot be read. Neither this failure nor the negative length
  // may move the cursor.
  EXPECT_THROW(file.readString(2), Error);
  EXPECT_THROW(file.readString(-1), Error);
  EXPECT_EQ(file.addr, 5u);
}

TEST(File, WritersEncodeSignedLittleEndianAndRefuseWhatDoesNotFit) {
  EXPECT_EQ(orvanta::FILE::getInt(-15), (Bytes{0xF1, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(orvanta::FILE::getInt(258, 2), (Bytes{0x02, 0x01}));
  EXPECT_EQ(orvanta::FILE::getString("ab"), (Bytes{'a', 'b', 0}));
  // Values are checked against the signed range of the width: one byte ends at 127 and the default
  // four bytes at 2147483647, so both calls are one too high.
  EXPECT_THROW(orvanta::FILE::getInt(128, 1), Error);
  EXPECT_THROW(orvanta::FILE::getInt(int64_t{1} << 31), Error);

  orvanta::FILE file(Bytes(8, 0xAA));
  file.addr = 3;
  // The arguments are value, offset and width. Patching writes at a given offset and ignores the
  // cursor, which is why addr is still 3 afterwards.
  file.patchInt(-2, 1, 2);
  // "hi" takes three bytes with its terminator and fills offsets 5 to 7 exactly, the last place it
  // can fit.
  file.patchString("hi", 5);
  EXPECT_EQ(file.data, (Bytes{0xAA, 0xFE, 0xFF, 0xAA, 0xAA, 'h', 'i', 0}));
  EXPECT_EQ(file.addr, 3u);
  // Four bytes from offset 6 would end at 10 in a buffer of 8. Patching neither grows the buffer
  // nor writes the part that fits, as the unchanged data below shows.
  EXPECT_THROW(file.patchInt(1, 6), Error);
  EXPECT_THROW(file.patchString("abc", 6), Error);
  EXPECT_EQ(file.data, (Bytes{0xAA, 0xFE, 0xFF, 0xAA, 0xAA, 'h', 'i', 0}));
}

// ---------------------------------------------------------------- fixtures

// A package whose name table starts with the given names; "X" is at index 7 in the default.
Bytes packageWith(std::vector<NameEntrySpec> names = {
                      {"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"X"}}) {
  package::DataTable table{.objectName = "Table", .rowStruct = "TableRow"};
  table.names = std::move(names);
  table.rows.push_back({"Alpha", {{"Price", package::IntProp{5}}}});
  return package::writeDataTable(table).uasset;
}

// Reads a four-byte field from the live header, unsigned, so tests can see what addEntry changed
// before build() has run.
uint64_t field32(const UASSET& u, size_t offset) { return le::getU(u.header(), offset, 4); }

// ---------------------------------------------------------------- loading and building

TEST(Uasset, LoadsTheWritersLayoutAndRebuildsItByteForByte) {
  const package::PackagePair pair = package::writeDataTable(testing::everyTypeTable());
  UASSET u(pair.uasset);
  EXPECT_EQ(u.entries().size(), field32(u, PackageSummary::kGenerationNameCountAt));
  EXPECT_EQ(u.entries().size(), field32(u, PackageSummary::kNameCountAt));
  // The export data size leaves out the last four bytes of the .uexp.
  EXPECT_EQ(u.exportDataSize(), pair.uexp.size() - 4);
  EXPECT_EQ(u.exportDataOffset(), pair.uasset.size());
  EXPECT_EQ(u.exportDataOffset(), field32(u, PackageSummary::kTotalHeaderSizeAt));
  // footer2 runs from the preload offset to the end of the .uasset.
  EXPECT_EQ(u.footer2().size(), pair.uasset.size() - field32(u, PackageSummary::kPreloadOffsetAt));
  EXPECT_NO_THROW(u.getIndex("RowStruct"));
  EXPECT_NO_THROW(u.getIndex("StructProperty"));
  // Nothing was edited, so build() must reproduce the input exactly; any difference means that
  // loading lost or reordered something.
  u.build();
  EXPECT_EQ(u.data, pair.uasset);
}

TEST(Uasset, KeepsRepeatedAndUtf16NamesAndRebuildsThemUnchanged) {
  const Bytes bytes = packageWith({{"Dup"}, {"Wide", true}, {"Dup"}, {"Other"}});
  UASSET u(bytes);
  ASSERT_GE(u.entries().size(), 4u);
  EXPECT_EQ(u.entries().size(), field32(u, PackageSummary::kGenerationNameCountAt));
  EXPECT_EQ(u.nameAt(0), "Dup");
  EXPECT_EQ(u.nameAt(1), "Wide");
  // Four bytes of length, five two-byte units (four letters and the terminator) and four trailing
  // bytes make 18.
  EXPECT_EQ(u.entries()[1].bytes.size(), 4u + 2 * 5 + 4);
  EXPECT_EQ(u.nameAt(2), "Dup");
  EXPECT_EQ(u.getIndex("Dup"), 0u);  // the first of the two
  EXPECT_EQ(u.getIndex("Wide"), 1u);
  // Index 2 still resolves although getIndex gives 0 for this name. Merging the repeats would
  // shift every later index and break references held elsewhere in the package.
  EXPECT_EQ(u.getName(2), "Dup");
  EXPECT_EQ(u.getIndex("Other"), 3u);
  u.build();
  EXPECT_EQ(u.data, bytes);
}

// ---------------------------------------------------------------- names and references

TEST(Uasset, GetNameSpellsNumberedReferences) {
  const UASSET u(packageWith());
  const uint64_t x = 7;
  EXPECT_EQ(u.getName(x), "X");
  EXPECT_EQ(u.getName((uint64_t{1} << 32) + x), "X_0");
  // The low 32 bits hold the table index and the high 32 bits the number plus one, with zero
  // meaning no suffix. Here 21474836487 is 5 * 2^32 + 7, so index 7 with number 4.
  EXPECT_EQ(u.getName(21474836487u), "X_4");
  EXPECT_EQ(u.getName((uint64_t{0xFFFFFFFF} << 32) + x), "X_4294967294");
  // The first index past the table already fails; there is no wrapping or placeholder name.
  EXPECT_THROW(u.getName(u.entries().size()), Error);
  EXPECT_THROW(u.getName(0xFFFFFFFFu), Error);
}

struct IndexCase {
  const char* name;
  std::optional<uint64_t> reference;  // nothing: fails
  const char* message = "";           // for failures: the exact message, when one is set
};

TEST(Uasset, GetIndexPrefersWholeNamesAndReadsNumberSuffixes) {
  const UASSET u(packageWith(
      {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"X"}, {"Y_4"}, {"Z_B"}, {""}}));
  // The whole string is looked up first, then it is split at the last underscore: "Z_B_2" becomes
  // base "Z_B" and number 2. The base is checked before the suffix, so "A_B_C" complains about
  // "A_B" and not about "C". The suffix may hold only digits, and 4294967295 is refused because
  // adding one would no longer fit in the high 32 bits.
  const IndexCase cases[] = {
      {"X", 7},
      {"X_4", 21474836487u},
      {"X_0", (uint64_t{1} << 32) + 7},
      {"X_007", (uint64_t{8} << 32) + 7},
      {"Y_4", 8},  // a whole name wins over its numbered reading
      {"Y_5", std::nullopt, "Y does not exist in this uasset"},
      {"Z_B", 9},
      {"Z_B_2", (uint64_t{3} << 32) + 9},
      {"X_4294967294", (uint64_t{0xFFFFFFFF} << 32) + 7},
      {"_3", (uint64_t{4} << 32) + 10},  // the empty name is in this table
      {"Nope_3", std::nullopt, "Nope does not exist in this uasset"},
      {"A_B_C", std::nullopt, "A_B does not exist in this uasset"},
      {"IT\n_MAT", std::nullopt, "IT\\n does not exist in this uasset"},  // shown escaped
      {"X_", std::nullopt},
      {"X_abc", std::nullopt},
      {"X_-1", std::nullopt},
      {"X_+1", std::nullopt},
      {"X_4294967295", std::nullopt},
      {"X_99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reference) {
      EXPECT_EQ(u.getIndex(c.name), *c.reference);
      // Leading zeros are lost in the number, so "X_007" comes back as "X_7"; every other
      // successful case must return its own spelling.
      EXPECT_EQ(u.getName(*c.reference), c.name == std::string("X_007") ? "X_7" : c.name);
    } else {
      try {
        u.getIndex(c.name);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        // Cases without a message only require that an Error is thrown, leaving its wording free.
        if (*c.message) {
          EXPECT_STREQ(e.what(), c.message);
        }
      }
    }
  }
}

TEST(Uasset, GetIndexOfANameWithoutUnderscoreNamesTheEmptyBase) {
  const UASSET u(packageWith());
  try {
    u.getIndex("Missing");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // With no underscore to split at, the base is empty, so the message starts with the space that
    // would follow a name.
    EXPECT_STREQ(e.what(), " does not exist in this uasset");
  }
}

TEST(Uasset, GetEntryGivesTheEntryOfTheBaseString) {
  const UASSET u(packageWith());
  const Bytes x = package::nameEntry("X");
  // The two iterators come from separate calls, so this comparison relies on getEntry exposing the
  // stored entry; with a fresh copy per call they would belong to different containers.
  EXPECT_EQ(Bytes(u.getEntry("X").begin(), u.getEntry("X").end()), x);
  EXPECT_EQ(Bytes(u.getEntry("X_3").begin(), u.getEntry("X_3").end()), x);
  EXPECT_THROW(u.getEntry("Nope"), Error);
}

// ---------------------------------------------------------------- appending names

TEST(Uasset, AddEntryMovesEveryHeaderFieldAndTheExportOffset) {
  const Bytes original = packageWith();
  UASSET u(original);
  const UASSET before(original);
  const size_t n = u.entries().size();
  const Bytes entry = package::nameEntry("ITM_AC_041");
  // Four bytes of length, ten characters with a terminator, and four trailing bytes. This 19 is
  // the shift expected everywhere below.
  ASSERT_EQ(entry.size(), 19u);

  u.addEntry(entry);
  // These offsets point at sections behind the name table, so each must grow by the size of the
  // inserted entry or it would point into the wrong bytes.
  for (size_t offset : {PackageSummary::kTotalHeaderSizeAt, PackageSummary::kExportOffsetAt,
                        PackageSummary::kImportOffsetAt, PackageSummary::kDependsOffsetAt,
                        PackageSummary::kAssetRegistryOffsetAt, PackageSummary::kPreloadOffsetAt}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(field32(u, offset), field32(before, offset) + 19);
  }
  // The name count is stored twice in the header, and both copies must grow together.
  EXPECT_EQ(field32(u, PackageSummary::kNameCountAt),
            field32(before, PackageSummary::kNameCountAt) + 1);
  EXPECT_EQ(field32(u, PackageSummary::kGenerationNameCountAt),
            field32(before, PackageSummary::kGenerationNameCountAt) + 1);
  EXPECT_EQ(u.exportDataOffset(), before.exportDataOffset() + 19);
  EXPECT_EQ(u.exportDataSize(), before.exportDataSize());
  // The new name takes the old count as its index, so existing references keep their meaning. It
  // is found as a whole name, before "041" could be read as a number.
  EXPECT_EQ(u.getIndex("ITM_AC_041"), n);
  EXPECT_EQ(u.getIndex("ITM_AC_041_2"), (uint64_t{3} << 32) + n);

  // The entry follows the last old one, and the rebuilt package reads back consistently.
  u.build();
  ASSERT_EQ(u.data.size(), original.size() + 19);
  // The name table starts right after the encoded summary, so adding up the old entry sizes gives
  // the place where the new entry must begin.
  const size_t namesEnd = PackageSummary::kEncodedSize + [&] {
    size_t total = 0;
    for (const auto& e : before.entries()) total += e.bytes.size();
    return total;
  }();
  EXPECT_EQ(Bytes(u.data.begin() + static_cast<long>(namesEnd),
                  u.data.begin() + static_cast<long>(namesEnd + 19)),
            entry);
  const UASSET reloaded(u.data);
  EXPECT_EQ(reloaded.getIndex("ITM_AC_041"), n);
  EXPECT_EQ(reloaded.footer2(), before.footer2());
  EXPECT_EQ(reloaded.exportDataOffset(), reloaded.data.size());
}

TEST(Uasset, AddEntryOfAPresentNameChangesNothing) {
  const Bytes original = packageWith();
  UASSET u(original);
  u.addEntry(package::nameEntry("X"));
  u.build();
  EXPECT_EQ(u.data, original);
}

TEST(Uasset, AddEntryTakesUtf16EntriesAndRefusesMalformedOnes) {
  UASSET u(packageWith());
  const size_t n = u.entries().size();
  // The length FD FF FF FF is -3: a negative length counts UTF-16 units, here 'h', U+2019 and the
  // terminator. The name is then looked up in UTF-8.
  u.addEntry(Bytes{0xFD, 0xFF, 0xFF, 0xFF, 'h', 0, 0x19, 0x20, 0, 0, 1, 2, 3, 4});
  EXPECT_EQ(u.getIndex("h\xE2\x80\x99"), n);

  const Bytes malformed[] = {
      {},
      {5, 0, 0, 0, 'a', 'b'},                                  // truncated
      {2, 0, 0, 0, 'a', 0, 1, 2, 3, 4, 9},                     // a byte too many
      {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0xDC, 0, 0, 1, 2, 3, 4},  // lone surrogate
  };
  // The comma makes build() run first, so the copy taken includes the UTF-16 name added above.
  const Bytes before = (u.build(), u.data);
  for (const Bytes& entry : malformed) {
    EXPECT_THROW(u.addEntry(entry), Error);
    // Rebuilding after each refusal would expose an entry or a header change left behind by a
    // half-finished addEntry.
    u.build();
    EXPECT_EQ(u.data, before);
  }
}

TEST(Uasset, AddEntryThatWouldOverflowAFieldChangesNothing) {
  Bytes bytes = packageWith();
  // 0xFFFFFFF0 plus the 19 bytes of the entry is 0x100000003, which needs more than 32 bits. The
  // package itself still loads with this value.
  le::set(bytes, PackageSummary::kAssetRegistryOffsetAt, 0xFFFFFFF0u, 4);
  UASSET u(bytes);
  EXPECT_THROW(u.addEntry(package::nameEntry("ITM_AC_041")), Error);
  // The name must be absent as well, so a field that cannot take the shift has to stop the append
  // before the table or any other field changes.
  EXPECT_THROW(u.getIndex("ITM_AC_041"), Error);
  u.build();
  EXPECT_EQ(u.data, bytes);
}

// ---------------------------------------------------------------- malformed packages

struct DamageCase {
  const char* label;
  std::function<void(Bytes&)> damage;
};

TEST(Uasset, MalformedPackagesFailToLoadWithAnError) {
  const Bytes good = packageWith();
  const size_t preload = le::getU(good, PackageSummary::kPreloadOffsetAt, 4);
  // The two name length cases overwrite the length of the first entry, which sits right after the
  // summary. 0x80000000 is the lowest signed 32-bit value, and its negation does not fit in 32
  // signed bits, so the loader has to cope with that when it turns the length into a unit count.
  const DamageCase cases[] = {
      {"negative name count",
       [](Bytes& b) { le::set(b, PackageSummary::kGenerationNameCountAt, -1, 4); }},
      {"name count past the table",
       [](Bytes& b) { le::set(b, PackageSummary::kGenerationNameCountAt, 0x7FFFFFFF, 4); }},
      {"preload offset inside the header",
       [](Bytes& b) { le::set(b, PackageSummary::kPreloadOffsetAt, 100, 4); }},
      {"preload offset past the end",
       [](Bytes& b) { le::set(b, PackageSummary::kPreloadOffsetAt, b.size() + 1, 4); }},
      {"negative preload offset",
       [](Bytes& b) { le::set(b, PackageSummary::kPreloadOffsetAt, -5, 4); }},
      {"no room for the export fields",
       [&](Bytes& b) { le::set(b, PackageSummary::kPreloadOffsetAt, preload - 200, 4); }},
      {"name length past the table",
       [](Bytes& b) { le::set(b, PackageSummary::kEncodedSize, 0x7FFFFFF0, 4); }},
      {"utf16 name length past the table",
       [](Bytes& b) { le::set(b, PackageSummary::kEncodedSize, 0x80000000u, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case damages its own copy, so a failure can only come from the one field it changed.
    Bytes bytes = good;
    c.damage(bytes);
    EXPECT_THROW(UASSET{bytes}, Error);
  }
}

TEST(Uasset, EveryTruncationBeforeThePreloadDependenciesFails) {
  const Bytes good = packageWith();
  const size_t preload = le::getU(good, PackageSummary::kPreloadOffsetAt, 4);
  for (size_t length = 0; length < good.size(); ++length) {
    const Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
    // A cut exactly at the preload offset still loads, with nothing left in the trailing section.
    // The total header size field keeps its old value in these cuts, so loading does not require
    // it to match the actual length.
    if (length < preload) {
      EXPECT_THROW(UASSET{cut}, Error) << length;
    } else {
      // Only the trailing section is shorter; it is carried over as it is.
      UASSET u(cut);
      u.build();
      EXPECT_EQ(u.data, cut);
    }
  }
}

}  // namespace
}  // namespace orvanta
