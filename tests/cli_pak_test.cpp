// orvanta-cli pak list | check | extract, run as a program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "archive/pak_tools.h"
#include "cli_runner.h"
#include "pak_fixtures.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

using testing::CliResult;

// The argument string reaches the shell unquoted, so a path put into it must hold no spaces or
// shell characters. The result's text holds both output streams, which is why the tests look for
// messages in `out`.
CliResult cli(const std::string& args) { return testing::runCli(args); }

// Gives each test a scratch folder of its own, named by process id and test name, so tests run in
// parallel processes do not meet in one folder. Archives, extraction targets and link targets all
// lie below it, and it goes away with the test.
class CliPak : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("orvanta-cli-" + std::to_string(::getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that died leaves its folder behind, and a process id can come round again, so
    // leftovers are cleared before the folder is made.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the program is started on the returned path.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  fs::path dir;
};

// A list line holds name, stored size, full size and method, parted by tabs. The stored entry
// shows 3 and 3, while the packed one shows its smaller stored size beside 70000.
TEST_F(CliPak, ListAndCheckASoundArchive) {
  const auto pak =
      write("good.pak", testing::makePak({{"G/A.uexp", testing::patternBytes(70000), true},
                                          {"G/B.uasset", Bytes{1, 2, 3}, false}}));
  const CliResult list = cli("pak list " + pak.string());
  EXPECT_EQ(list.status, 0);
  // The packed size depends on the zlib in use, so it is read from the archive's own entry rather
  // than written down here.
  ROM rom(pak);
  const auto& e = *rom.findEntry("G/A.uexp");
  EXPECT_EQ(list.out,
            "G/A.uexp\t" + std::to_string(e.size) + "\t70000\tzlib\nG/B.uasset\t3\t3\tstored\n");
  const CliResult check = cli("pak check " + pak.string());
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("2 entries, no fault"), std::string::npos);
}

// A FIFO is refused like a folder, at once: opening it must not wait for a writer. (timeout
// ends a program that would hang.)
TEST_F(CliPak, AFifoIsNoArchive) {
  const fs::path fifo = dir / "fifo.pak";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& command :
       {"pak list " + fifo.string(), "pak check " + fifo.string(),
        "pak extract " + fifo.string() + " --out " + (dir / "out").string()}) {
    SCOPED_TRACE(command);
    // Run through runCommand because `timeout` has to stand before the program's name. A program
    // that hangs ends with timeout's own status 124, which the check for 2 tells apart from a
    // refusal.
    const CliResult result =
        testing::runCommand("timeout 20 " + std::string(ORVANTA_CLI_PATH) + " " + command);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find("not a regular file"), std::string::npos) << result.out;
  }
}

// One flipped spot in the data and one in the index must each fail the check, with something
// printed to say why.
TEST_F(CliPak, CheckFailsOnDamage) {
  Bytes good = testing::makePak({{"G/A.uexp", testing::patternBytes(70000), true}});
  Bytes blockDamaged = good;
  blockDamaged[100] ^= 0x55;  // inside the first block
  Bytes indexDamaged = good;
  // A single changed bit in the index leaves the entry's data whole, so this copy fails on the
  // index alone.
  indexDamaged[static_cast<size_t>(testing::indexOffset(good)) + 3] ^= 1;
  for (const auto& [name, bytes] :
       {std::pair{"block.pak", blockDamaged}, std::pair{"index.pak", indexDamaged}}) {
    const CliResult check = cli("pak check " + write(name, bytes).string());
    EXPECT_NE(check.status, 0) << name;
    EXPECT_FALSE(check.out.empty());
    // The entry is named once, by the tool: "G/A.uexp: block 0 ...".
    EXPECT_EQ(check.out.find("G/A.uexp: G/A.uexp"), std::string::npos) << check.out;
  }
  // The block's message ends in a line break, which pins the whole line rather than its beginning.
  EXPECT_NE(cli("pak check " + write("block.pak", blockDamaged).string())
                .out.find("G/A.uexp: block 0 is not a complete zlib stream\n"),
            std::string::npos);
  EXPECT_NE(cli("pak check " + (dir / "missing.pak").string()).status, 0);
}

// Of five entries, two are written and three refused. "./G/./B.bin" loses its dots and lands at
// G/B.bin, whereas a name with ".." or a leading slash is turned down, and one refusal is enough
// for exit status 1.
TEST_F(CliPak, ExtractWritesEntriesAndRefusesEscapes) {
  const auto pak = write("mixed.pak", testing::makePak({{"G/Sub/A.uexp", Bytes{'a'}, true},
                                                        {"../escape.txt", Bytes{'x'}, false},
                                                        {"G/../../up.txt", Bytes{'y'}, false},
                                                        {"/abs.txt", Bytes{'z'}, false},
                                                        {"./G/./B.bin", Bytes{'b'}, false}}));
  const fs::path out = dir / "out";
  const CliResult run = cli("pak extract " + pak.string() + " --out " + out.string());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("refused ../escape.txt"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("refused /abs.txt"), std::string::npos);
  EXPECT_NE(run.out.find("2 files written"), std::string::npos);
  std::ifstream a(out / "G/Sub/A.uexp");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "a");
  EXPECT_TRUE(fs::exists(out / "G/B.bin"));
  // These are the places the refused names would reach: from out, "../escape.txt" is one folder
  // up, and "G/../../up.txt" goes into G and then up twice, to the same folder.
  EXPECT_FALSE(fs::exists(dir / "escape.txt"));
  EXPECT_FALSE(fs::exists(dir / "up.txt"));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

// The entry's name is harmless text; it is the link already standing at out/G that would carry the
// file into elsewhere. Checking names alone would therefore not stop it.
TEST_F(CliPak, ExtractDoesNotFollowALinkOutOfTheTarget) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", out / "G");
  const auto pak = write("link.pak", testing::makePak({{"G/A.uexp", Bytes{'a'}, false}}));
  const CliResult run = cli("pak extract " + pak.string() + " --out " + out.string());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_FALSE(fs::exists(dir / "elsewhere/A.uexp"));
}

// The link check comes before any folder is made: creating the parents of
// link/sub/deeper/x.txt would already have followed the link.
TEST_F(CliPak, ExtractMakesNoFolderThroughALink) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", out / "link");
  const auto pak = write("deep.pak", testing::makePak({{"link/sub/deeper/x.txt", Bytes{'x'}, false},
                                                       {"fine/y.txt", Bytes{'y'}, false}}));
  const CliResult run = cli("pak extract " + pak.string() + " --out " + out.string());
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("refused link/sub/deeper/x.txt: a link"), std::string::npos) << run.out;
  // An empty folder shows that neither the file nor its parents sub/deeper were made there. The
  // entry after the refused one is still written.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  EXPECT_TRUE(fs::exists(out / "fine/y.txt"));
}

// An entry that cannot be created is named with the system's reason; the others are written.
TEST_F(CliPak, ExtractWritesEveryEntryItCanCreate) {
  const std::string tooLong = "Orvanta/" + std::string(300, 'A') + ".bin";
  const auto pak = write("uncreatable.pak", testing::makePak({{tooLong, Bytes{'l'}, false},
                                                              {"G/file", Bytes{'f'}, false},
                                                              {"G/file/x", Bytes{'x'}, false},
                                                              {"G/ok.bin", Bytes{'o'}, false}}));
  const fs::path out = dir / "out";
  for (const char* force : {"", " --force"}) {
    SCOPED_TRACE(force);
    // The second round must meet the same empty target as the first, or files left from it would
    // hide a failure to write.
    fs::remove_all(out);
    const CliResult run =
        cli("pak extract " + pak.string() + " --out " + out.string() + std::string(force));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("not written " + tooLong + ": File name too long\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("not written G/file/x: "), std::string::npos) << run.out;
    // The reason is given in the tool's own line for the entry; the text of a filesystem exception
    // must not show through.
    EXPECT_EQ(run.out.find("filesystem error"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 files written"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(out / "G/ok.bin"));
    EXPECT_TRUE(fs::is_regular_file(out / "G/file"));
  }
}

// A damaged archive is checked whole before anything is written; --force writes what can be
// read and reports the rest.
TEST_F(CliPak, ExtractRefusesADamagedArchiveUnlessForced) {
  Bytes digestWrong = testing::makePak(
      {{"G/A.bin", Bytes{'a'}, false}, {"G/B.bin", testing::patternBytes(5000), true}});
  Bytes unreadable = digestWrong;
  // Opened while the bytes are still whole, to find the offsets to damage; both copies share one
  // layout, so the offsets hold for each.
  ROM rom(digestWrong);
  const PakEntry& b = *rom.findEntry("G/B.bin");
  const auto firstBlock = static_cast<size_t>(rom.blocks(b).front().start);
  digestWrong[static_cast<size_t>(b.base) - 1] ^= 1;  // last byte of A's stored bytes
  // Inverts the two header bytes of B's first zlib stream. The low half of the first byte names
  // the method, so 8 for deflate turns into 7 and the block cannot be inflated.
  unreadable[firstBlock] ^= 0xFF, unreadable[firstBlock + 1] ^= 0xFF;

  // `pak` is a reference, so the damaged buffers must outlive the table. A wrong digest leaves the
  // bytes readable and both files are written under force; an unreadable block costs its own entry
  // only.
  const struct {
    const char* name;
    const Bytes& pak;
    const char* fault;
    std::vector<const char*> writtenWhenForced;
  } cases[] = {
      {"digest.pak", digestWrong, "G/A.bin: digest does not match", {"G/A.bin", "G/B.bin"}},
      {"block.pak", unreadable, "G/B.bin: block 0 is not a complete zlib stream", {"G/A.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pak = write(c.name, c.pak);
    const fs::path out = dir / (std::string(c.name) + ".out");
    const CliResult refused = cli("pak extract " + pak.string() + " --out " + out.string());
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find(c.fault), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find("nothing written"), std::string::npos) << refused.out;
    EXPECT_FALSE(fs::exists(out));

    const CliResult forced =
        cli("pak extract " + pak.string() + " --out " + out.string() + " --force");
    // Force changes what is written, not the verdict: the fault is still reported and the status
    // stays 1.
    EXPECT_EQ(forced.status, 1) << forced.out;
    EXPECT_NE(forced.out.find(c.fault), std::string::npos) << forced.out;
    size_t files = 0;
    // Adds 1 for a regular file and 0 for a folder. The count together with the names below proves
    // that exactly the expected files exist, with no partial file for B.
    for (const auto& entry : fs::recursive_directory_iterator(out))
      files += entry.is_regular_file();
    EXPECT_EQ(files, c.writtenWhenForced.size());
    for (const char* name : c.writtenWhenForced) EXPECT_TRUE(fs::exists(out / name)) << name;
  }
}

// Names that could forge lines or reach the terminal as escapes are printed escaped.
TEST(ShownName, EscapesControlsAndTheBackslash) {
  // Printable text, Japanese included, stays as it is. The literal with \xC2\x9B is split before
  // "2J" because a hex escape takes in every hex digit that follows, and would swallow the 2.
  // Those two bytes are the UTF-8 form of U+009B, a control character that terminals may read as
  // the start of a sequence.
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"G/plain ゲーム.uexp", "G/plain ゲーム.uexp"},
      {"G/Row_01 (plain~).uexp", "G/Row_01 (plain~).uexp"},
      {"G/del\x7f", "G/del\\x7f"},
      {"G/a\nb\tc\rd", "G/a\\nb\\tc\\rd"},
      {"G/\x1b[31mred\x7f", "G/\\x1b[31mred\\x7f"},
      {"G/csi\xC2\x9B"
       "2J",
       "G/csi\\u009b2J"},
      {"G/back\\slash", "G/back\\\\slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

// Printed raw, the first name would end its line early and show a second, made-up row with its own
// sizes and method. Escaped, two entries give exactly two lines.
TEST_F(CliPak, ListPrintsOneLinePerEntryWhateverItsName) {
  const auto pak =
      write("names.pak", testing::makePak({{"G/a\nforged\t1\t1\tzlib", Bytes{1}, false},
                                           {"G/\x1b]0;title\x07", Bytes{2}, false}}));
  const CliResult list = cli("pak list " + pak.string());
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(list.out,
            "G/a\\nforged\\t1\\t1\\tzlib\t1\t1\tstored\nG/\\x1b]0;title\\x07\t1\t1\tstored\n");
}

// Backslashes count as separators, so "\\x" is as absolute as "/x". "a/../b" is refused although
// it would stay inside, since any ".." part is enough, and "" and "./" are refused because no file
// name remains.
TEST(EntryPath, RejectsNamesThatLeaveTheFolder) {
  const struct {
    const char* name;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"a/b.txt", "d/a/b.txt"}, {"a\\b.txt", "d/a/b.txt"}, {"./a//b", "d/a/b"},
      {"a/../b", nullptr},      {"..", nullptr},           {"/etc/x", nullptr},
      {"\\x", nullptr},         {"C:/x", nullptr},         {"", nullptr},
      {"./", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = entryPathBelow("d", c.name);
    if (c.expected == nullptr) {
      EXPECT_FALSE(path.has_value()) << c.name;
    } else {
      ASSERT_TRUE(path.has_value()) << c.name;
      EXPECT_EQ(path->generic_string(), c.expected);
    }
  }
}

}  // namespace
}  // namespace orvanta
