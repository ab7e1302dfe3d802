// The pak archive: reading (index, names, extraction, cache) and writing (patch archives).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "archive/pak_tools.h"
#include "archive/pak_writer.h"
#include "archive/rom.h"
#include "formats/counted_string.h"
#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "pak_fixtures.h"
#include "randomizers/spoiler_log.h"
#include "support/files.h"
#include "support/hjson.h"
#include "support/paths.h"
#include "support/platform.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

using testing::FixtureFile;
using testing::makePak;
using testing::patternBytes;
using testing::reseal;
using testing::sharedBlockPak;
using testing::zlibOfZeros;

// Adds no terminator. A plain literal also stops at its first NUL when it becomes a string_view,
// so callers that need an embedded NUL pass std::string with an explicit length, as in
// std::string("abc\0", 4).
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---------------------------------------------------------------- counted strings

struct CountedCase {
  const char* label;
  // The sign selects the encoding: a positive length counts UTF-8 bytes, a negative one counts
  // UTF-16 units of two bytes each. The dropped last character is included, so "abc" has length 4
  // and "hi" in UTF-16 has length -3.
  int32_t length;
  Bytes body;
  std::optional<std::string> expected;  // nothing: decoding fails
};

TEST(CountedString, DecodesBothEncodingsAndDropsTheLastCharacter) {
  // The last character is dropped by code point, not by byte: {'a', C3, A9} gives "a", not "a"
  // plus half a sequence. A byte order mark takes one of the counted units, so FF FE 'h' 0 0 0 at
  // length -3 yields just "h". The malformed cases must throw instead of returning a shortened
  // string, and INT32_MIN must not break the length arithmetic, since its negation does not fit in
  // 32 bits.
  const CountedCase cases[] = {
      {"empty", 0, {}, ""},
      {"utf8", 4, text(std::string("abc\0", 4)), "abc"},
      {"utf8 last char unchecked", 3, text("abX"), "ab"},
      {"utf8 multibyte last char", 4, Bytes{'a', 0xC3, 0xA9, 'b'}, "a\xC3\xA9"},
      {"utf8 multibyte dropped", 3, Bytes{'a', 0xC3, 0xA9}, "a"},
      {"utf16 little endian", -3, Bytes{'h', 0, 'i', 0, 0, 0}, "hi"},
      {"utf16 bom little", -3, Bytes{0xFF, 0xFE, 'h', 0, 0, 0}, "h"},
      {"utf16 bom big", -3, Bytes{0xFE, 0xFF, 0, 'h', 0, 0}, "h"},
      {"utf16 surrogate pair", -3, Bytes{0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "\xF0\x9F\x98\x80"},
      {"utf16 non-ascii", -2, Bytes{0x19, 0x20, 0, 0}, "\xE2\x80\x99"},
      {"invalid utf8", 3, Bytes{'a', 0xFF, 0}, std::nullopt},
      {"overlong utf8", 3, Bytes{0xC0, 0x80, 0}, std::nullopt},
      {"lone low surrogate", -2, Bytes{0x00, 0xDC, 0, 0}, std::nullopt},
      {"high surrogate at end", -1, Bytes{0x00, 0xD8}, std::nullopt},
      {"truncated utf8", 9, text("abc"), std::nullopt},
      {"truncated utf16", -9, text("abcd"), std::nullopt},
      {"huge positive", INT32_MAX, text("abc"), std::nullopt},
      {"huge negative", INT32_MIN, text("abc"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Cursor cursor(c.body);
    if (c.expected) {
      EXPECT_EQ(CountedString::readBody(cursor, c.length), *c.expected);
      // The cursor must also pass the dropped terminator. Otherwise the next field in a record
      // would be read from the wrong position.
      EXPECT_EQ(cursor.pos(), c.body.size());
    } else {
      EXPECT_THROW(CountedString::readBody(cursor, c.length), Error);
    }
  }
}

// ---------------------------------------------------------------- round trips

TEST(PakRoundTrip, EveryKindOfFileReadsBackByteForByte) {
  const std::vector<FixtureFile> files = {
      {"Game/Content/A.bin", patternBytes(1000, 1), true},
      {"Game/Content/B.bin", patternBytes(70000, 2), false},
      {"Game/Content/Empty.stored", {}, false},
      {"Game/Content/Empty.packed", {}, true},
      {"Game/Content/Exact.bin", patternBytes(65536, 3), true},
      {"Game/Content/OneMore.bin", patternBytes(65537, 4), true},
      {"Game/Content/Big.bin", patternBytes(300000, 5), true},
  };
  ROM rom(makePak(files));
  EXPECT_EQ(rom.baseDir, "../../../");
  EXPECT_EQ(rom.footer().keptValue, kPakKeptValue);
  ASSERT_EQ(rom.entries().size(), files.size());
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::optional<Bytes> bytes = rom.extractFile(f.name);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, f.bytes);
    EXPECT_EQ(rom.findEntry(f.name)->isComp != 0, f.compressed);
  }
  EXPECT_TRUE(checkPak(rom).empty());
}

TEST(PakRoundTrip, BlockCountAndBlockSizeFollowTheFileLength) {
  struct Case {
    size_t length;
    int32_t blocks;
    uint32_t blockSize;
  };
  // The recorded block size is the file length for a file that fits in one block and 65536 for
  // anything longer. An empty file records 0 for both values.
  const Case cases[] = {{0, 0, 0}, {100, 1, 100}, {65536, 1, 65536}, {65537, 2, 65536}};
  std::vector<FixtureFile> files;
  for (const auto& c : cases) {
    files.push_back({"F" + std::to_string(c.length), patternBytes(c.length), true});
  }
  ROM rom(makePak(files));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const PakEntry* e = rom.findEntry("F" + std::to_string(c.length));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->blockCount, static_cast<uint32_t>(c.blocks));
    // The header grows by 16 bytes for each block range: 57 bytes with no blocks, 73 with one and
    // 89 with two.
    const auto headerSize =
        static_cast<int64_t>(PakEntryRecord::encodedSize(true, static_cast<uint64_t>(c.blocks)));
    Bytes field(PakEntryRecord::kBlockSizeSize);
    // The block size is the last field of the inline header, so its position is found by stepping
    // back from the header's end. This works whatever the number of block ranges before it.
    rom.source().read(static_cast<uint64_t>(e->base + headerSize) - field.size(), field);
    EXPECT_EQ(le::getU(field, 0, field.size()), c.blockSize);
    // Blocks sit directly after the inline header, one after another.
    int64_t at = e->base + headerSize;
    // Ranges are absolute archive positions, not offsets from the entry. For an empty file the
    // loop does not run, as there are no ranges.
    for (const BlockRange& b : rom.blocks(*e)) {
      EXPECT_EQ(b.start, at);
      at = b.end;
    }
  }
}

// The writer's layout, assembled here field by field from the format's tables.
TEST(PakWriter, WritesTheDocumentedLayoutByteForByte) {
  // One stored and one compressed file cover both header shapes. The compressed one is 300 bytes,
  // so it has exactly one block and one range.
  const Bytes stored = text("hello");
  const Bytes packed = patternBytes(300);
  const Bytes actual = makePak({{"a/s.txt", stored, false}, {"a/p.bin", packed, true}}, "M/");

  // compressBound gives the worst-case size, so compress2 cannot run out of room; the buffer is
  // then cut to the real length. The level has to equal the writer's, because the result is
  // compared byte for byte.
  Bytes deflated(compressBound(300));
  uLongf deflatedSize = deflated.size();
  ASSERT_EQ(compress2(deflated.data(), &deflatedSize, packed.data(), 300, Z_DEFAULT_COMPRESSION),
            Z_OK);
  deflated.resize(deflatedSize);

  Bytes data, storedHeader, packedHeader;
  // A stored file has equal packed and unpacked sizes and compression 0. It carries no block count
  // or ranges, so after the digest come just the 5 tail bytes, all zero.
  le::append(storedHeader, 5, 8);
  le::append(storedHeader, 5, 8);
  le::append(storedHeader, 0, 4);
  appendBytes(storedHeader, getSHA(stored));
  storedHeader.insert(storedHeader.end(), 5, 0);
  // The inline copy of a header begins with offset 0, wherever the entry lies; the real offset is
  // written in the index alone. That is why both header buffers leave the offset out and can be
  // reused below.
  le::append(data, 0, 8);
  appendBytes(data, storedHeader);
  appendBytes(data, stored);
  // Here this is 58: 8 offset bytes, a 45-byte header and the 5 bytes of "hello".
  const uint64_t packedStart = data.size();
  le::append(packedHeader, deflated.size(), 8);
  le::append(packedHeader, 300, 8);
  le::append(packedHeader, 1, 4);
  // The digest covers the bytes as they lie in the archive, so for a compressed entry it is taken
  // over the deflated data, not over the 300 original bytes.
  appendBytes(packedHeader, getSHA(deflated));
  le::append(packedHeader, 1, 4);
  // The data starts after the 57 fixed header bytes and one 16-byte range. With packedStart at 58
  // the block starts at 131 and ends at 131 plus the deflated size.
  le::append(packedHeader, packedStart + 57 + 16, 8);
  le::append(packedHeader, packedStart + 57 + 16 + deflated.size(), 8);
  packedHeader.push_back(0);
  le::append(packedHeader, 300, 4);
  le::append(data, 0, 8);
  appendBytes(data, packedHeader);
  appendBytes(data, deflated);

  Bytes index;
  // String lengths in the index count the terminating NUL: "M/" is written as 3, and each
  // seven-letter name below as 8.
  le::append(index, 3, 4);
  appendBytes(index, text(std::string("M/\0", 3)));
  le::append(index, 2, 4);
  le::append(index, 8, 4);
  appendBytes(index, text(std::string("a/s.txt\0", 8)));
  le::append(index, 0, 8);
  appendBytes(index, storedHeader);
  le::append(index, 8, 4);
  appendBytes(index, text(std::string("a/p.bin\0", 8)));
  // The index gives the entry's real position, where its inline header begins, and then repeats
  // the rest of that header unchanged.
  le::append(index, packedStart, 8);
  appendBytes(index, packedHeader);

  Bytes expected = data;
  appendBytes(expected, index);
  // A single byte stands between the index and the 44-byte footer. It counts towards neither the
  // index size nor the index digest.
  expected.push_back(0);
  le::append(expected, 0x5A6F12E1, 4);
  le::append(expected, 4, 4);
  // The index follows the file data directly, so its offset equals the length of that data.
  le::append(expected, data.size(), 8);
  le::append(expected, index.size(), 8);
  appendBytes(expected, getSHA(index));
  EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------- names

class NameResolution : public ::testing::Test {
 protected:
  // JobData.uasset exists in two directories and GameTextEN.uasset in one, which gives the tests
  // an ambiguous name and a unique one.
  NameResolution()
      : rom(makePak({{"A/Database/JobData.uasset", text("a"), false},
                     {"B/JobData.uasset", text("b"), true},
                     {"X/GameTextEN.uasset", text("x"), false}})) {
    rom.setOutput(printed);
  }
  // Declared before rom so that it is destroyed after it: the ROM writes its candidate lists to
  // this stream.
  std::ostringstream printed;
  ROM rom;
};

TEST_F(NameResolution, ResolvesAsDocumented) {
  struct Case {
    const char* request;
    std::optional<std::string> path;
  };
  // When a file name is listed more than once, the directory part of the request decides, and a
  // trailing part of the path is enough: "Database/JobData.uasset" selects the entry under A. A
  // name that is not listed at all gives no path and no error.
  const Case cases[] = {
      {"Other/GameTextEN.uasset", "X/GameTextEN.uasset"},  // a lone listing wins outright
      {"GameTextEN.uasset", "X/GameTextEN.uasset"},
      {"Database/JobData.uasset", "A/Database/JobData.uasset"},
      {"B/JobData.uasset", "B/JobData.uasset"},
      {"Missing.uasset", std::nullopt},
      {"gametexten.uasset", std::nullopt},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(rom.getFullPath(c.request), c.path);
  }
  // Neither a resolved name nor an unknown one may print a candidate list.
  EXPECT_EQ(printed.str(), "");
}

TEST_F(NameResolution, AmbiguousOrUnmatchedNamesPrintTheCandidatesAndFail) {
  // The first request has no directory to choose by. The second names a directory that neither
  // candidate is in, so two listings remain and the lookup must throw instead of picking one.
  for (const char* request : {"JobData.uasset", "C/JobData.uasset"}) {
    SCOPED_TRACE(request);
    // Emptied for each request, so the comparison below also proves that the list is printed once
    // per failed lookup.
    printed.str("");
    try {
      rom.getFullPath(request);
      FAIL() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Full file path cannot be uniquely determined from ") + request + "!");
    }
    EXPECT_EQ(printed.str(), "['A/Database/JobData.uasset', 'B/JobData.uasset']\n");
  }
}

// Names from an archive reach the terminal escaped, in the candidate list and in the error:
// an entry cannot set a terminal title or forge a line.
TEST(PakNames, CandidatesAndErrorsShowNamesEscaped) {
  ROM rom(makePak(
      {{"G/DataTable/Item/ItemDB.uasset", text("a"), false},
       {"Evil\x1b]0;pwned\x07\nFAKE LINE\r/DataTable/Item/ItemDB.uasset", text("b"), false}}));
  std::ostringstream printed;
  rom.setOutput(printed);
  try {
    // The newline makes the requested directory match neither entry, although both files lie in a
    // directory named Item. The lookup therefore fails, and the request itself has to appear
    // escaped in the error.
    rom.getFullPath("Item\n/ItemDB.uasset");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Full file path cannot be uniquely determined from Item\\n/ItemDB.uasset!");
  }
  // Newline and carriage return come out as \n and \r, other control characters in hexadecimal as
  // \x1b and \x07. The doubled backslashes in this literal stand for single ones in the output.
  EXPECT_EQ(printed.str(),
            "['G/DataTable/Item/ItemDB.uasset', "
            "'Evil\\x1b]0;pwned\\x07\\nFAKE LINE\\r/DataTable/Item/ItemDB.uasset']\n");
}

// Serves an archive by reads only, as a file read by ranges does (the web page's): the ROM
// cannot point into it and holds what it needs of the index itself.
class ReadsOnly final : public ArchiveSource {
 public:
  explicit ReadsOnly(Bytes bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  void read(uint64_t pos, std::span<uint8_t> out) override {
    require(inBounds(bytes_.size(), pos, out.size()), "read past the end");
    require(inBounds(end_, pos, out.size()), "cut short");
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(pos), out.size(), out.begin());
  }
  // Reads past end fail from now on, as when another program cuts the file short.
  void cutAt(uint64_t end) { end_ = end; }

 private:
  Bytes bytes_;
  uint64_t end_ = UINT64_MAX;
};

// Cut short before its index, an archive read by ranges still has whole inline headers, but not
// the digests they are compared with: check reports the failed read, not a header that differs.
TEST(PakReader, CheckReportsADigestThatCannotBeReadAsTheReadsError) {
  auto source = std::make_unique<ReadsOnly>(makePak({{"x/A.bin", patternBytes(3000), true}}));
  ReadsOnly& reads = *source;
  ROM rom(std::move(source), {}, "read by ranges");
  reads.cutAt(static_cast<uint64_t>(rom.footer().indexOffset));
  EXPECT_EQ(checkPak(rom), std::vector<std::string>{"x/A.bin: cut short"});
}

TEST(PakReader, NamesStoredAsUtf16AreFound) {
  // A hand-made archive whose one entry name is stored as UTF-16.
  const Bytes payload = text("utf16 named");
  PakEntryRecord record;
  record.size = record.decompSize = static_cast<int64_t>(payload.size());
  record.sha1 = getSHA(payload);
  Bytes pak;
  // The entry begins at archive position 0: its inline header first, then the payload with no gap.
  record.write(pak, PakEntryRecord::Location::Inline);
  appendBytes(pak, payload);
  Bytes index;
  CountedString::write(index, "");
  le::append(index, 1, 4);
  // The name is "D/é". Lookups use UTF-8, so the reader has to convert it before extractFile can
  // find it as "D/\xC3\xA9".
  CountedString::writeUtf16(index, u"D/\u00E9");
  record.write(index, PakEntryRecord::Location::Index);
  // Built before the index is appended, because pak.size() is the index offset at this moment
  // only.
  PakFooter footer{PakFooter::kKeptValue, static_cast<int64_t>(pak.size()),
                   static_cast<int64_t>(index.size()), getSHA(index)};
  appendBytes(pak, index);
  pak.push_back(PakFooter::kIndexNotEncrypted);
  footer.write(pak);

  // Also through a source that lends no views, where the name is kept apart from the index.
  ROM mapped(pak);
  // The empty braces mean no update archives; the last argument is the description that
  // SCOPED_TRACE prints for this ROM.
  ROM read(std::make_unique<ReadsOnly>(pak), {}, "read by ranges");
  for (ROM* rom : {&mapped, &read}) {
    SCOPED_TRACE(rom->description());
    EXPECT_EQ(rom->baseDir, "");
    const std::optional<Bytes> bytes = rom->extractFile("D/\xC3\xA9");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, payload);
    EXPECT_TRUE(rom->storedDigestMatches(rom->entries().front()));
  }
}

TEST(PakReader, ASourceWithoutViewsKeepsEveryNameAndDigest) {
  // Names of several lengths, stored and compressed files.
  std::vector<FixtureFile> files = {
      {"G/A.bin", patternBytes(1000, 1), true},
      {"G/Deeper/Folder/B.bin", patternBytes(70000, 2), false},
      {"G/Empty.stored", {}, false},
      {"G/C/Big.bin", patternBytes(300000, 5), true},
  };
  // Enough of them that the index spans several 4 KiB chunks (digests are read by such chunks),
  // one of the digests lying across two of them.
  for (int i = 0; i < 120; ++i) {
    // The run of up to 49 x's varies the record lengths, so digests fall at many different
    // positions relative to the chunk boundaries. Every second file is compressed, which varies
    // the records further.
    files.push_back(
        {"G/Many/" + std::string(static_cast<size_t>(i % 50), 'x') + std::to_string(i) + ".bin",
         patternBytes(static_cast<size_t>(100 + i), static_cast<uint8_t>(i)), i % 2 == 0});
  }
  const Bytes pak = makePak(files);
  ROM mapped(pak);
  ROM read(std::make_unique<ReadsOnly>(pak), {}, "read by ranges");
  ASSERT_EQ(read.entries().size(), mapped.entries().size());
  // Guards the test's own premise. A digest takes 20 bytes, so one at 4090 ends at 4109 and
  // touches chunks 0 and 1. If a change to the fixture removed every such case, the comparisons
  // below would pass without trying a split read.
  ASSERT_TRUE(std::any_of(mapped.entries().begin(), mapped.entries().end(), [](const PakEntry& e) {
    return e.digestAt / 4096 != (e.digestAt + 19) / 4096;
  }));
  for (size_t i = 0; i < mapped.entries().size(); ++i) {
    const PakEntry& m = mapped.entries()[i];
    const PakEntry& r = read.entries()[i];
    SCOPED_TRACE(m.name);
    EXPECT_EQ(r.name, m.name);
    EXPECT_EQ(read.digest(r), mapped.digest(m));
    EXPECT_TRUE(read.storedDigestMatches(r));
    // Compares addresses: the lookup must return this ROM's own entry, not just one with an equal
    // name.
    EXPECT_EQ(read.findEntry(m.name), &r);
  }
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(read.extractFile(f.name), f.bytes);
  }
  EXPECT_EQ(read.fileNames("B.bin"), std::vector<std::string_view>{"G/Deeper/Folder/B.bin"});
  EXPECT_TRUE(checkPak(read).empty());
}

// ---------------------------------------------------------------- cache and update archives

TEST(PakCache, UpdateArchivesSupplyTheFilesTheyHold) {
  // Text is in both updates, Items in the second only, Jobs in neither, and Only is missing from
  // the base. Together they cover the lookup order and each way of falling through it.
  const Bytes base = makePak({{"G/Text.uasset", text("old text"), true},
                              {"G/Items.uasset", text("old items"), false},
                              {"G/Jobs.uasset", text("jobs"), false}});
  const Bytes first = makePak({{"G/Text.uasset", text("new text"), false},
                               {"G/Only.uasset", text("only in update"), false}});
  const Bytes second = makePak(
      {{"G/Text.uasset", text("newer text"), false}, {"G/Items.uasset", text("new items"), false}});
  ROM rom(base, {first, second});
  EXPECT_EQ(*rom.extractFile("Text.uasset"), text("new text"));  // first update wins
  EXPECT_EQ(*rom.extractFile("Items.uasset"), text("new items"));
  EXPECT_EQ(*rom.extractFile("Jobs.uasset"), text("jobs"));
  // The base archive's index decides which files exist. An update can replace the bytes of a
  // listed file but cannot add a new one.
  EXPECT_EQ(rom.extractFile("Only.uasset"), std::nullopt);
  // The supplying update archive records the file too; the later one was not consulted.
  EXPECT_NE(rom.patches()[0]->cached("G/Text.uasset"), nullptr);
  EXPECT_EQ(rom.patches()[1]->cached("G/Text.uasset"), nullptr);
  // Cleaning the base also has to empty the caches of its update archives, which recorded the
  // files they supplied.
  rom.clean();
  EXPECT_TRUE(rom.data().empty());
  EXPECT_TRUE(rom.patches()[0]->data().empty());
  EXPECT_TRUE(rom.patches()[1]->data().empty());
}

TEST(PakCache, PatchMarksOnlyRealChangesAndKeepsTheMark) {
  ROM rom(makePak({{"D/T.uexp", text("original"), true}, {"D/U.uexp", text("u"), false}}));
  // Bytes handed back after extracting are compared with the size and digest of those
  // extracted; the ROM keeps them only when they differ.
  const std::pair<Bytes, bool> handedBack[] = {
      {text("original"), false}, {text("originaX"), true}, {text("origin"), true}, {{}, true}};
  for (const auto& [bytes, changed] : handedBack) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // Extracting at the start of each round clears the mark left by the round before. Without it
    // the mark would stay set once any round had changed the file.
    ASSERT_EQ(rom.extractFile("T.uexp"), text("original"));
    EXPECT_TRUE(rom.cached("D/T.uexp")->bytes.empty());  // the caller holds the only copy
    rom.patchFile(bytes, "T.uexp");
    EXPECT_EQ(rom.isPatched("D/T.uexp"), changed);
    EXPECT_EQ(rom.cached("D/T.uexp")->bytes, changed ? bytes : Bytes{});
  }
  // T is extracted before U, which puts it first in the cache. This call also clears the mark that
  // the loop's last round left on it.
  rom.extractFile("T.uexp");
  rom.extractFile("U.uexp");
  rom.patchFile(text("changed"), "T.uexp");
  EXPECT_TRUE(rom.isPatched("D/T.uexp"));
  rom.patchFile(text("original"), "T.uexp");  // restoring keeps the mark
  EXPECT_TRUE(rom.isPatched("D/T.uexp"));
  EXPECT_EQ(rom.cached("D/T.uexp")->bytes, text("original"));
  // Extracting again reads the archive and clears the mark; the cache keeps its order.
  rom.patchFile(text("changed again"), "T.uexp");
  EXPECT_EQ(*rom.extractFile("T.uexp"), text("original"));
  EXPECT_FALSE(rom.isPatched("D/T.uexp"));
  ASSERT_EQ(rom.data().size(), 2u);
  // T was extracted most recently yet remains first with no second record, so repeated extraction
  // reuses the existing place.
  EXPECT_EQ(rom.data()[0].path, "D/T.uexp");
  rom.clean();
  // patchFile compares against what extraction recorded. After clean there is nothing to compare
  // with, so it must fail instead of guessing whether the file changed.
  EXPECT_THROW(rom.patchFile(text("x"), "T.uexp"), Error);  // not extracted since clean
  EXPECT_THROW(rom.patchFile(text("x"), "Nope.uexp"), Error);
}

TEST(PakReader, IndexWithoutRecordsAndMiscountedIndexes) {
  ROM empty(makePak({}));
  EXPECT_TRUE(empty.entries().empty());
  EXPECT_EQ(empty.extractFile("Anything.uasset"), std::nullopt);

  // The entry count is ignored: records are read by position.
  Bytes pak = makePak({{"a", text("1"), false}, {"b", text("2"), true}});
  // The count follows the mount point, which takes 4 length bytes and 10 for "../../../" with its
  // NUL, so it lies 14 bytes into the index. It is set to 7 although two records follow, and
  // reseal then makes the digest match the altered index.
  le::set(pak, static_cast<size_t>(testing::indexOffset(pak)) + 4 + 10, 7, 4);
  reseal(pak);
  ROM miscounted(pak);
  EXPECT_EQ(miscounted.entries().size(), 2u);
  EXPECT_EQ(*miscounted.extractFile("b"), text("2"));
}

// ---------------------------------------------------------------- damaged and hostile archives

// Offsets into an archive made by damageFixture(): the index starts with the mount point
// "../../../" and the count; the first record is for "A.bin", its fields after its name.
constexpr size_t kFirstRecord = CountedString::encodedSize("../../../") + 4;
// This and the offsets below count from the start of a record; field() and secondRecord() turn
// them into archive positions.
constexpr size_t kName = 0;
// The name takes 10 bytes: 4 for the length, 5 letters and a NUL. "S.bin" is equally long, so the
// same offsets hold for the second record.
constexpr size_t kFields = kName + CountedString::encodedSize("A.bin");
constexpr size_t kOffset = kFields + PakEntryRecord::kOffsetAt;
constexpr size_t kSize = kFields + PakEntryRecord::kSizeAt;
constexpr size_t kComp = kFields + PakEntryRecord::kCompressionAt;
constexpr size_t kCount = kFields + PakEntryRecord::kBlockCountAt;
constexpr size_t kBlocks = kFields + PakEntryRecord::kBlocksAt;
// Where the footer's index offset and index size lie, counted back from the archive's end.
constexpr size_t kIndexOffsetFromEnd = PakFooter::kEncodedSize - PakFooter::kIndexOffsetAt;
// In the 44-byte footer the index size is followed only by the 20-byte digest, so this is 28, and
// the index offset lies 8 bytes further back at 36.
constexpr size_t kIndexSizeFromEnd = PakFooter::kEncodedSize - PakFooter::kIndexSizeAt;

Bytes damageFixture() {
  // 150000 bytes make three blocks, two of 65536 and one of 18928. secondRecord() relies on that
  // count, so another size here has to be matched there.
  return makePak({{"A.bin", patternBytes(150000, 9), true}, {"S.bin", text("stored"), false}});
}
size_t field(const Bytes& pak, size_t at) {
  return static_cast<size_t>(testing::indexOffset(pak)) + kFirstRecord + at;
}
// The second record ("S.bin", stored) starts after the first's 3 blocks and its tail.
size_t secondRecord(const Bytes& pak) {
  // Valid only while the first record still has its original shape. It steps over three ranges of
  // 16 bytes and the tail that closes a compressed record.
  return field(pak, kBlocks + 3 * PakEntryRecord::kBlockRangeSize + PakEntryRecord::tailSize(true));
}

// One way to damage an archive. A change inside the index needs reseal, or the digest check
// reports it before the intended check is reached. Changes to the footer's offset and size fields
// or to file data lie outside the index and need none.
struct Damage {
  const char* label;
  std::function<void(Bytes&)> apply;
  const char* message;  // part of the error expected
};

TEST(PakDamage, OpeningFailsWithAClearError) {
  // Offsets that start with kName, kCount or the like go through field() or secondRecord(), and
  // adding 4 to a name's offset skips its length to reach the first letter. Turning the S of
  // "S.bin" into an A thus makes a second "A.bin". The stored offset is 15 below the largest
  // signed 64-bit value, so adding even a header's length to it would overflow.
  const Damage cases[] = {
      {"shorter than the footer", [](Bytes& p) { p.resize(43); }, "shorter than its 44-byte"},
      {"index byte flipped", [](Bytes& p) { p[field(p, kSize)] ^= 1; }, "digest"},
      {"index offset past the end",
       [](Bytes& p) { le::set(p, p.size() - kIndexOffsetFromEnd, p.size(), 8); },
       "outside the archive"},
      {"negative index size",
       [](Bytes& p) { le::set(p, p.size() - kIndexSizeFromEnd, static_cast<uint64_t>(-5), 8); },
       "outside the archive"},
      {"mount point length 2^31-1",
       [](Bytes& p) { le::set(p, field(p, 0) - kFirstRecord, 0x7FFFFFFF, 4), reseal(p); },
       "truncated counted string"},
      {"name length -2^31",
       [](Bytes& p) { le::set(p, field(p, kName), 0x80000000u, 4), reseal(p); }, "truncated"},
      {"name not utf-8", [](Bytes& p) { p[field(p, kName) + 4] = 0xFF, reseal(p); }, "UTF-8"},
      {"block count 2^31-1",
       [](Bytes& p) { le::set(p, field(p, kCount), 0x7FFFFFFF, 4), reseal(p); },
       "more than the index holds"},
      {"negative block count",
       [](Bytes& p) { le::set(p, field(p, kCount), 0xFFFFFFFFu, 4), reseal(p); },
       "more than the index holds"},
      {"stored entry with a block count",
       [](Bytes& p) { le::set(p, secondRecord(p) + kCount, 1, 4), reseal(p); }, "block count of 1"},
      {"name twice", [](Bytes& p) { p[secondRecord(p) + 4] = 'A', reseal(p); },
       "names A.bin twice"},
      {"stored offset overflows",
       [](Bytes& p) { le::set(p, secondRecord(p) + kOffset, 0x7FFFFFFFFFFFFFF0, 8), reseal(p); },
       "out of range"},
      {"record cut by the index end",
       [](Bytes& p) {
         // The size has to shrink before reseal, so that the new digest covers the shortened
         // index. The last record then lacks its final 3 bytes while the digest still matches.
         le::set(p, p.size() - kIndexSizeFromEnd, static_cast<uint64_t>(testing::indexSize(p) - 3),
                 8),
             reseal(p);
       },
       "truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a fresh archive, so one kind of damage cannot hide another.
    Bytes pak = damageFixture();
    c.apply(pak);
    try {
      ROM rom(pak);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// An index large enough that opening hashes it on a second thread while it reads the
// records: the outcome, and which error wins, must be those of checking the digest first.
class LargeIndex : public ::testing::Test {
 protected:
  static constexpr int kEntries = 4000;
  static constexpr const char* kMismatch = "index digest does not match the index";
  static std::string nameOf(int i) {
    // Three entries far apart in the index share one file name, for the lookup by bare name.
    if (i == 100 || i == 2100 || i == 3900)
      return "G/Content/S" + std::to_string(i) + "/Same.uasset";
    // Padding to five digits gives all of these names the same length, which rename() depends on.
    // The padding length would wrap around for a number with more than five digits.
    std::string digits = std::to_string(i);
    return "G/Content/D/F" + std::string(5 - digits.size(), '0') + digits + ".uexp";
  }
  LargeIndex() {
    std::vector<FixtureFile> files;
    for (int i = 0; i < kEntries; ++i) {
      // Each file holds one byte, the low eight bits of its number, so the archive consists mostly
      // of index. Every 500th entry is compressed.
      files.push_back({nameOf(i), Bytes{static_cast<uint8_t>(i)}, i % 500 == 0});
    }
    pak = makePak(files);
  }
  // Where the bytes of a name lie in the archive.
  size_t nameAt(const std::string& name) const {
    // Finds the first occurrence. Inline headers hold no names, so the match lies in the index,
    // and the 4 bytes before it are the name's length field.
    const auto it = std::search(pak.begin(), pak.end(), name.begin(), name.end());
    EXPECT_NE(it, pak.end()) << name;
    return static_cast<size_t>(it - pak.begin());
  }
  void rename(int from, int to) {
    const std::string was = nameOf(from), now = nameOf(to);
    // Overwrites the name in place without touching its length field, so both names must be
    // equally long. The index digest is left stale, and the test decides when to reseal.
    std::copy(now.begin(), now.end(), pak.begin() + static_cast<long>(nameAt(was)));
  }
  std::string openingError() const {
    try {
      ROM rom(pak);
    } catch (const Error& e) {
      return e.what();
    }
    // Returned only when nothing was thrown, so a test that expects an error message fails with
    // readable text.
    return "opened";
  }
  Bytes pak;
};

TEST_F(LargeIndex, OpensWithEveryNameResolved) {
  // Makes sure that the fixture really reaches the size from which the digest is computed beside
  // the reading. With a smaller index these tests would exercise the plain path alone.
  ASSERT_GE(static_cast<size_t>(testing::indexSize(pak)), ROM::kDigestBesideFrom);
  ROM rom(pak);
  ASSERT_EQ(rom.entries().size(), static_cast<size_t>(kEntries));
  for (int i = 0; i < kEntries; i += 333) {
    SCOPED_TRACE(i);
    ASSERT_NE(rom.findEntry(nameOf(i)), nullptr);
    // Entries keep index order, so entry i must be the one at position i. Steps of 333 sample the
    // whole range and miss the three Same.uasset entries, which are checked at the end.
    EXPECT_EQ(rom.findEntry(nameOf(i)), &rom.entries()[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(*rom.extractFile(nameOf(kEntries - 1)), Bytes{static_cast<uint8_t>(kEntries - 1)});
  const std::vector<std::string> same = {nameOf(100), nameOf(2100), nameOf(3900)};
  const std::vector<std::string_view> listed = rom.fileNames("Same.uasset");
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), same);
}

TEST_F(LargeIndex, TheDigestIsCheckedBeforeWhatTheRecordsSay) {
  // The digest alone.
  pak[nameAt(nameOf(1234)) + 3] ^= 1;
  // The flipped bit turns an 'o' into an 'n', so the name remains valid text and the digest is the
  // only thing that can reveal the change.
  EXPECT_EQ(openingError(), kMismatch);
  // A record that cannot be read, in an index whose digest does not match.
  le::set(pak, nameAt(nameOf(2000)) - 4, 0x7FFFFFFF, 4);
  // Two things are wrong now. The reader may meet the unreadable name before the hash is finished,
  // yet the digest error has to win.
  EXPECT_EQ(openingError(), kMismatch);
  // The same record once the digest matches.
  reseal(pak);
  EXPECT_NE(openingError().find("truncated entry name"), std::string::npos) << openingError();
}

TEST_F(LargeIndex, TheFirstRepeatedNameInIndexOrderIsReported) {
  // The later repeat is made first. Entry 3000 now repeats name 10 and entry 2000 repeats name 5;
  // entry 2000 comes earlier in the index, so name 5 is the one to report.
  rename(3000, 10);
  rename(2000, 5);
  // Without a reseal the mismatch must hide the repeated names.
  EXPECT_EQ(openingError(), kMismatch);
  reseal(pak);
  EXPECT_EQ(openingError(), "the index names " + nameOf(5) + " twice");
}

TEST(PakDamage, ExtractionFailsWithAClearErrorAndCheckReportsIt) {
  // Adding 8 to kBlocks reaches the end field of the first block's range; kBlocks itself is its
  // start. All but the flipped data bytes are changes to the index and need a reseal to get past
  // opening.
  const Damage cases[] = {
      {"block end past the file",
       [](Bytes& p) { le::set(p, field(p, kBlocks + 8), p.size() + 1, 8), reseal(p); },
       "lies outside the archive"},
      {"block start after its end",
       [](Bytes& p) { le::set(p, field(p, kBlocks), 1u << 20, 8), reseal(p); },
       "lies outside the archive"},
      {"negative block start",
       [](Bytes& p) { le::set(p, field(p, kBlocks), static_cast<uint64_t>(-1), 8), reseal(p); },
       "lies outside the archive"},
      {"block bytes damaged",
       [](Bytes& p) {
         const auto start = le::getU(p, field(p, kBlocks), 8);
         // These two bytes are the header of the zlib stream, so inflating fails at once. They are
         // file data, which the index digest does not cover.
         p[start] ^= 0xFF, p[start + 1] ^= 0xFF;
       },
       "not a complete zlib stream"},
      {"block cut short",
       [](Bytes& p) {
         // A zlib stream ends with a 4-byte checksum, so taking 9 bytes off removes that and the
         // last 5 bytes of deflated data.
         le::set(p, field(p, kBlocks + 8), le::getU(p, field(p, kBlocks + 8), 8) - 9, 8);
         reseal(p);
       },
       "not a complete zlib stream"},
      {"stored size past the file",
       [](Bytes& p) { le::set(p, secondRecord(p) + kSize, 1u << 30, 8), reseal(p); },
       "outside the archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes pak = damageFixture();
    c.apply(pak);
    // Outside the try block on purpose: these archives must open without an error and fail only
    // when the file is read.
    ROM rom(pak);
    const std::string name = std::string(c.label).starts_with("stored") ? "S.bin" : "A.bin";
    try {
      rom.extractFile(name);
      ADD_FAILURE() << "extracted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // A failed extraction must leave no cache record, or a later patchFile would accept a file
    // that was never read.
    EXPECT_EQ(rom.cached(name), nullptr);
    // checkPak has to return the fault as a message instead of letting the read error escape.
    EXPECT_FALSE(checkPak(rom).empty());
  }
}

TEST(PakDamage, CheckFindsFaultsThatExtractionDoesNotSee) {
  // The digest begins 4 bytes after the compression field, hence kComp + 4. The inline cases alter
  // the header copy in front of the file data, whose position comes from the record's offset
  // field. That copy is outside the index, so they need no reseal.
  const Damage cases[] = {
      {"entry digest", [](Bytes& p) { p[field(p, kComp + 4)] ^= 1, reseal(p); }, "digest"},
      {"inline header", [](Bytes& p) { p[le::getU(p, field(p, kOffset), 8) + 9] ^= 1; },
       "inline header"},
      {"inline block count",
       [](Bytes& p) {
         // The index says 3 blocks, so an inline count of 5 contradicts it. Extraction goes by the
         // index and does not notice.
         le::set(p, le::getU(p, field(p, kOffset), 8) + PakEntryRecord::kBlockCountAt, 5, 4);
       },
       "inline header"},
      {"inline block end",
       [](Bytes& p) { p[le::getU(p, field(p, kOffset), 8) + PakEntryRecord::kBlocksAt + 8] ^= 1; },
       "inline header"},
      {"inline compression of a stored entry",
       [](Bytes& p) {
         le::set(p, le::getU(p, secondRecord(p) + kOffset, 8) + PakEntryRecord::kCompressionAt, 1,
                 4);
       },
       "inline header"},
      {"recorded size", [](Bytes& p) { le::set(p, field(p, kSize + 8), 5, 8), reseal(p); },
       "the index says 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes pak = damageFixture();
    c.apply(pak);
    ROM rom(pak);
    // Shows that extraction alone accepts the archive, so the message below can come only from the
    // checker's extra comparisons.
    ASSERT_TRUE(rom.extractFile("A.bin").has_value());
    const auto faults = checkPak(rom);
    // Other messages may accompany the expected one, since one piece of damage can break several
    // comparisons.
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
      return f.find(c.message) != f.npos;
    })) << ::testing::PrintToString(faults);
  }
}

TEST(PakDamage, EveryTruncationFailsToOpen) {
  const Bytes pak = makePak({{"x/A", patternBytes(3000), true}, {"x/B", text("b"), false}});
  // The footer is located from the end, so cutting off even one byte makes other bytes stand in
  // its place. Below 44 bytes there is no room for a footer at all. The full length is left out
  // because that archive is valid.
  for (size_t length = 0; length < pak.size(); ++length) {
    EXPECT_THROW(ROM(Bytes(pak.begin(), pak.begin() + static_cast<long>(length))), Error) << length;
  }
}

// Another program (a launcher updating the game) cuts an opened archive short: every read
// past the file's new end, the index's names, a file's blocks or stored bytes, fails naming the
// archive, and nothing stops the program.
TEST(PakFile, AnArchiveCutShortWhileItIsOpenFailsEachReadNamingIt) {
  const testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "cut.pak";
  // Where the archive is cut: before the entry's bytes, or before the index after them all.
  const auto atBytes = [](const ROM& rom, const PakEntry& e) {
    return static_cast<uint64_t>(rom.blocks(e)[0].start);
  };
  const auto atIndex = [](const ROM& rom, const PakEntry&) {
    return static_cast<uint64_t>(rom.footer().indexOffset);
  };
  struct Case {
    const char* label;
    const char* file;
    std::function<uint64_t(const ROM&, const PakEntry&)> keep;
    std::function<void(ROM&, const PakEntry&)> read;
  };
  const Case cases[] = {
      {"compressed blocks", "x/A.bin", atBytes,
       [](ROM& rom, const PakEntry& e) { rom.readEntry(e); }},
      {"stored bytes", "x/S.bin", atBytes, [](ROM& rom, const PakEntry& e) { rom.readEntry(e); }},
      {"stored bytes hashed", "x/S.bin", atBytes,
       [](ROM& rom, const PakEntry& e) { rom.storedDigestMatches(e); }},
      {"names looked up", "x/A.bin", [](const ROM&, const PakEntry&) { return uint64_t{0}; },
       [](ROM& rom, const PakEntry&) { rom.extractFile("A.bin"); }},
      {"a digest", "x/S.bin", atIndex, [](ROM& rom, const PakEntry& e) { rom.digest(e); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    writeWholeFile(path, makePak({{"x/A.bin", patternBytes(300000), true},
                                  {"x/S.bin", patternBytes(20000, 7), false}}));
    ROM rom(path);
    const PakEntry& entry = *rom.findEntry(c.file);
    std::filesystem::resize_file(path, c.keep(rom, entry));
    const std::string error = testing::errorOf([&] { c.read(rom, entry); });
    EXPECT_NE(error.find(utf8Of(path) + " changed or cut short while it was read"), error.npos)
        << error;
  }
}

// A file read by ranges (the web's and Windows' way, and Linux's once more files are mapped than
// the fault handler keeps) fails a read past its new end in the same words.
TEST(PakFile, AFileReadByRangesCutShortFailsTheReadNamingIt) {
  const testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "cut.bin";
  const Bytes whole = patternBytes(100000);
  writeWholeFile(path, whole);
  std::vector<std::unique_ptr<platform::ReadOnlyFile>> open;
  while (open.size() < 1000 && (open.empty() || open.back()->data() != nullptr)) {
    open.push_back(std::make_unique<platform::ReadOnlyFile>(path));
  }
  const platform::ReadOnlyFile& file = *open.back();
  ASSERT_EQ(file.data(), nullptr);
  std::filesystem::resize_file(path, 50000);
  Bytes bytes(1000);
  file.read(49000, bytes);
  EXPECT_EQ(bytes, Bytes(whole.begin() + 49000, whole.begin() + 50000));
  EXPECT_EQ(testing::errorOf([&] { file.read(49500, bytes); }),
            utf8Of(path) + " changed or cut short while it was read");
}

TEST(PakDamage, ABlockThatInflatesPastTheLimitIsRefused) {
  // 1 MiB of zeros is written as 16 blocks of 65536 bytes, so a limit of 100000 is crossed within
  // the second block.
  const Bytes zeros(1 << 20, 0);
  ROM rom(makePak({{"bomb", zeros, true}}));
  rom.setExtractLimit(100000);
  try {
    rom.extractFile("bomb");
    FAIL() << "extracted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("inflates past 100000 bytes"), std::string::npos)
        << e.what();
  }
  rom.setExtractLimit(1 << 20);  // exactly the file's size is fine
  EXPECT_EQ(rom.extractFile("bomb")->size(), size_t{1} << 20);
}

// The memory f adds to its process at its peak, in KiB, measured in a child process so that
// nothing else the test process did counts.
long addedPeakKiB(const std::function<void()>& f) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  // In the child. It inherits a copy of everything f refers to, so whatever f changes there, such
  // as an extract limit, does not reach the parent's objects.
  if (pid == 0) {
    close(fds[0]);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is a high-water mark that never falls, and Linux reports it in KiB. The difference
    // is therefore the growth at the peak, even if f has released the memory by the second
    // reading.
    const long before = usage.ru_maxrss;
    try {
      f();
    } catch (const Error&) {
    }
    getrusage(RUSAGE_SELF, &usage);
    const long added = usage.ru_maxrss - before;
    const bool sent = write(fds[1], &added, sizeof added) == sizeof added;
    // _exit skips the exit handlers and stream buffers inherited from the test process, which
    // would otherwise run or be flushed a second time.
    _exit(sent ? 0 : 1);
  }
  // The parent has to close its copy of the write end. Otherwise read would wait forever if the
  // child ended without sending a value.
  close(fds[1]);
  long added = -1;
  // A child that ends early leaves the pipe empty, and the result is then -1 instead of a number
  // that looks like a measurement.
  if (read(fds[0], &added, sizeof added) != sizeof added) added = -1;
  close(fds[0]);
  // Collects the ended child so that no zombie process remains.
  waitpid(pid, nullptr, 0);
  return added;
}

// A block inflating to 257 MiB under an entry that records 512 MiB: refusing it at a limit of
// 128 MiB holds no more than the limit, and checking it counts through a small window.
TEST(PakDamage, RefusingAFilePastTheLimitCostsNoMoreThanTheLimit) {
  const uint64_t mib = 1 << 20;
  ROM rom(sharedBlockPak(zlibOfZeros(257 * mib, Z_BEST_SPEED), 512 * mib, 1));
  const long refusing = addedPeakKiB([&] {
    rom.setExtractLimit(128 * mib);
    rom.readEntry(rom.entries()[0]);
    ADD_FAILURE() << "read past the limit";
  });
  // The limit and the sanitizers' eighth on top of it; growing the buffer past the limit, as
  // the reader once did, held twice the limit.
  EXPECT_GT(refusing, 0);
  // In KiB, so the bound is 192 MiB. The limit plus an eighth is 144 MiB and passes; holding twice
  // the limit would be 256 MiB and fail.
  EXPECT_LT(refusing, 192 << 10);
  const long checking = addedPeakKiB([&] {
    // One fault is expected, as the entry records 512 MiB but inflates to 257. Any other count
    // ends the child before it sends its figure, so the parent gets -1 and the check on the next
    // line fails.
    if (checkPak(rom).size() != 1) _exit(1);
  });
  EXPECT_GE(checking, 0);
  // 16 MiB, far less than the 257 MiB that the block inflates to, so the checker cannot be holding
  // the whole file.
  EXPECT_LT(checking, 16 << 10);
}

// Entries may share a block, but the work of reading them is bounded by the archive's size.
TEST(PakWork, EntriesSharingABlockCannotMultiplyTheWork) {
  const Bytes block = zlibOfZeros(2 << 20);
  // Three entries sharing a block are within the budget, so sharing in itself is not reported as a
  // fault.
  ROM few(sharedBlockPak(block, 2 << 20, 3));
  EXPECT_TRUE(checkPak(few).empty());

  // 40 entries: 80 MiB of inflating from an archive of a few KiB.
  ROM rom(sharedBlockPak(block, 2 << 20, 40));
  const auto faults = checkPak(rom);
  // Exactly one message: once the budget is spent the check stops, instead of repeating the
  // complaint for each remaining entry.
  ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("more work than an archive of its size can need"), std::string::npos)
      << faults[0];

  rom.clean();  // each run gets the whole budget again
  size_t read = 0;
  try {
    // The comparison adds 1 for each entry that came out whole. The entry that exhausts the budget
    // throws before the addition, so it is not counted.
    for (const PakEntry& e : rom.entries()) read += rom.readEntry(e).size() == (2u << 20);
    ADD_FAILURE() << "every entry was read";
  } catch (const TooMuchWork&) {
  }
  // The bounds are loose because the exact budget is not what is tested: several reads must
  // succeed, and not all 40 may.
  EXPECT_GT(read, 4u);
  EXPECT_LT(read, 40u);
}

// A size recorded too small makes the reader count the file before it holds it; the bytes
// come out whole, and past the limit the file is refused.
TEST(PakDamage, ARecordedSizeTooSmallIsOnlyAHint) {
  const Bytes block = zlibOfZeros(300000);
  // Covers no size at all, a size far too small, one short by a single byte, and the exact size.
  for (const int64_t recorded : {int64_t{0}, int64_t{1000}, int64_t{299999}, int64_t{300000}}) {
    ROM rom(sharedBlockPak(block, recorded, 1));
    EXPECT_EQ(rom.readEntry(rom.entries()[0]), Bytes(300000, 0)) << recorded;
    EXPECT_EQ(rom.inflatedSize(rom.entries()[0]), 300000u);
    // One byte below the real size. Both reading and counting must refuse the file, whatever size
    // was recorded, even one that is itself under the limit.
    rom.setExtractLimit(299999);
    EXPECT_THROW(rom.readEntry(rom.entries()[0]), Error);
    EXPECT_THROW(rom.inflatedSize(rom.entries()[0]), Error);
  }
}

// ---------------------------------------------------------------- patch archives

TEST(PatchArchive, CommonDirectory) {
  struct Case {
    std::vector<std::string> paths;
    std::string common;
  };
  // The common part ends at a whole directory: Job.uasset and JobX.uexp share "A/B/Job", but the
  // result is "A/B/". Backslashes also separate directories and are kept inside the result, which
  // still closes with a slash, while a doubled slash at its end shrinks to one.
  const Case cases[] = {
      {{}, ""},
      {{"A/B/X.uasset", "A/C/Y.uexp"}, "A/"},
      {{"A/B/Job.uasset", "A/B/JobX.uexp"}, "A/B/"},
      {{"A/B/One.uasset"}, "A/B/"},
      {{"Top.uasset"}, ""},
      {{"A/X", "B/Y"}, ""},
      {{"A\\B\\X", "A\\B\\Y"}, "A\\B/"},
      {{"A//B/X", "A//C/Y"}, "A/"},
  };
  for (const auto& c : cases) {
    std::vector<FixtureFile> files;
    for (const auto& p : c.paths) files.push_back({p, text("old"), false});
    ROM rom(makePak(files, "../../../"));
    for (const auto& p : c.paths) {
      // Extraction has to come first, because patchFile accepts only files that the ROM has
      // already extracted.
      rom.extractFile(p);
      rom.patchFile(text("new"), p);
    }
    // The pair is the patch archive's mount point and the prefix to strip from each entry name.
    // With no replaced files the prefix is empty and the mount point stays that of the base.
    EXPECT_EQ(rom.getBaseDir(), std::make_pair("../../../" + c.common, c.common))
        << ::testing::PrintToString(c.paths);
  }
}

TEST(PatchArchive, HoldsExactlyTheReplacedFilesAndReadsBack) {
  const std::string dir = "Orvanta/Content/";
  const std::vector<FixtureFile> files = {
      {dir + "Data/A.uasset", patternBytes(500, 1), true},
      {dir + "Data/A.uexp", patternBytes(140000, 2), true},
      {dir + "Local/B.uasset", patternBytes(300, 3), false},
      {dir + "Local/Unchanged.uexp", patternBytes(300, 4), true},
      {dir + "Local/Same.uexp", patternBytes(300, 5), true},
      {dir + "Data/Empty.uexp", patternBytes(10, 6), true},
      {dir + "Data/Exact.uexp", patternBytes(10, 7), true},
      {dir + "Data/OneMore.uexp", patternBytes(10, 8), false},
  };
  const Bytes update = makePak({{dir + "Data/A.uexp", patternBytes(1000, 9), false}});
  ROM rom(makePak(files), {update});
  for (const auto& f : files) rom.extractFile(f.name);
  const std::vector<std::pair<std::string, Bytes>> replaced = {
      {"A.uasset", patternBytes(600, 11)},     {"A.uexp", patternBytes(150000, 12)},
      {"B.uasset", patternBytes(30, 13)},      {"Empty.uexp", {}},
      {"Exact.uexp", patternBytes(65536, 14)}, {"OneMore.uexp", patternBytes(65537, 15)},
  };
  for (const auto& [name, bytes] : replaced) rom.patchFile(bytes, name);
  rom.patchFile(patternBytes(300, 5), "Same.uexp");  // equal bytes: not a change

  const auto out = std::filesystem::temp_directory_path() /
                   ("orvanta-patch-test-" + std::to_string(::getpid()) + ".pak");
  rom.buildPak(out);
  ROM patch(out);
  std::filesystem::remove(out);

  EXPECT_EQ(patch.baseDir, "../../../" + dir);
  EXPECT_EQ(patch.footer().keptValue, rom.footer().keptValue);
  std::vector<std::string> names;
  for (const auto& e : patch.entries()) names.emplace_back(e.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Data/A.uasset", "Data/A.uexp", "Local/B.uasset",
                                      "Data/Empty.uexp", "Data/Exact.uexp", "Data/OneMore.uexp"}));
  for (const auto& [name, bytes] : replaced) {
    SCOPED_TRACE(name);
    const auto full = *rom.getFullPath(name);
    EXPECT_EQ(*patch.extractFile(full.substr(dir.size())), bytes);
    // Compression follows the base archive's entry, also for bytes from an update archive.
    EXPECT_EQ(patch.findEntry(full.substr(dir.size()))->isComp, rom.findEntry(full)->isComp);
  }
  EXPECT_TRUE(checkPak(patch).empty());
  // Building does not change the ROM: a second build gives the same bytes.
  EXPECT_EQ(buildPakBytes(rom), buildPakBytes(rom));
  EXPECT_TRUE(rom.isPatched(dir + "Data/A.uexp"));
}

TEST(PatchArchive, WithNothingReplacedHoldsOnlyTheIndexAndFooter) {
  ROM rom(makePak({{"M/A", text("a"), true}}, "../x/"));
  // Extracted but not replaced, so the cache has a record while the patch still has nothing to
  // hold.
  rom.extractFile("A");
  const Bytes pak = buildPakBytes(rom);
  EXPECT_EQ(testing::indexOffset(pak), 0);
  ROM back(pak);
  EXPECT_EQ(back.baseDir, "../x/");
  EXPECT_TRUE(back.entries().empty());
  // No file data comes first, so the archive is just the index, the single byte after it and the
  // footer.
  EXPECT_EQ(pak.size(), static_cast<size_t>(testing::indexSize(pak)) + 1 + PakFooter::kEncodedSize);
  // The index starts at 0 here. The mount point "../x/" takes 4 length bytes and 6 for its text
  // with the NUL, which puts the count at position 10.
  EXPECT_EQ(le::getU(pak, 4 + 6, 4), 0u);  // entry count
}

TEST(PatchArchive, AFailedWriteLeavesNoFile) {
  ROM rom(makePak({{"M/A", text("a"), true}}));
  const auto missing = std::filesystem::temp_directory_path() / "orvanta-no-such-dir" / "p.pak";
  EXPECT_THROW(rom.buildPak(missing), Error);
  // The writer must report the missing directory and not create it.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// Every writer's error names the file the player knows (not a temporary one) and the system's
// reason.
TEST(FileWriters, NameTheFileAndTheReason) {
  const auto missing = std::filesystem::temp_directory_path() / "orvanta-no-such-dir";
  const Bytes bytes = text("x");
  // Each case uses a different writer. Linux lets /dev/full be opened but fails writes to it for
  // lack of space, so that case checks that errors after a successful open are reported too. The
  // other two fail because their directory does not exist.
  const struct {
    std::string name;
    std::function<void()> write;
    std::string says;
  } cases[] = {
      {"patch archive", [&] { writeFileAtomically(missing / "rando_P.pak", bytes); },
       "cannot write " + (missing / "rando_P.pak").string() + ": No such file or directory"},
      {"log, disk full", [] { writeLog("/dev/full", "a line\n"); },
       "cannot write /dev/full: No space left on device"},
      {"settings file", [&] { writeHjsonFile(missing / "settings.json", ordered_json::object()); },
       "cannot write " + (missing / "settings.json").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.write();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // The whole text is compared, so a different path or a missing system reason fails the case.
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
}

}  // namespace
}  // namespace orvanta
