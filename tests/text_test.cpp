// UTF-8 helpers, rounding, and the spoiler logs' layout: the rules every log and message
// shares.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "randomizers/spoiler_log.h"
#include "support/error.h"
#include "support/numbers.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// Checks the text helpers that logs and messages share, working from literal inputs to exact
// outputs. The UTF-8 tests go through byte positions, the rounding test through ties and their
// neighbours, and the layout test through padded strings whose byte and character counts differ.
// The last test writes real files below the temporary directory. In the UTF-8 cases npos stands
// for text with no invalid byte.
constexpr size_t npos = std::string_view::npos;

// The expected index is where the bad sequence starts, not where decoding gives up: "abc" followed
// by the first two bytes of a three-byte character gives 3, although the text ends at 5.
TEST(Utf8, FirstInvalidByte) {
  struct Case {
    const char* name;
    std::string text;
    size_t expected;
  };
  for (const Case& c : {
           Case{"empty", "", npos},
           Case{"ASCII past the eight-byte step", "abcdefghijk", npos},
           Case{"two, three and four bytes", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80", npos},
           Case{"highest code point", "\xF4\x8F\xBF\xBF", npos},
           Case{"stray continuation after ASCII", "abcdefgh\x80", 8},
           Case{"overlong two bytes", "a\xC1\xBF", 1},
           Case{"overlong three bytes", "ab\xE0\x9F\xBF", 2},
           Case{"surrogate", "\xED\xA0\x80", 0},
           Case{"past U+10FFFF", "\xF4\x90\x80\x80", 0},
           Case{"cut short", "abc\xE2\x80", 3},
           Case{"bad third byte",
                "\xE2\x80"
                "a",
                0},
           Case{"0xFF", "\xFF", 0},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstInvalidUtf8(c.text), c.expected);
    EXPECT_EQ(validUtf8(c.text), c.expected == npos);
  }
}

TEST(Utf8, CharactersAndTheirStarts) {
  const std::string text = "a\xC3\xA9\xE2\x80\xA6z";  // a, e acute, ellipsis, z
  EXPECT_EQ(utf8Characters(text), 4u);
  EXPECT_EQ(utf8Characters(""), 0u);
  // Byte index -> start of the character holding it.
  const size_t starts[] = {0, 1, 1, 3, 3, 3, 6, 7};
  // Index 7 equals the text's length of 7 bytes (1 + 2 + 3 + 1), so the last entry checks the
  // position just past the end, which is its own start.
  for (size_t at = 0; at < std::size(starts); ++at) {
    EXPECT_EQ(utf8CharacterStart(text, at), starts[at]) << "byte " << at;
  }
  EXPECT_EQ(utf8CharacterStart(text, 100), text.size());
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double x, expected;
  };
  // -0.5 may come out as negative zero, which compares equal to 0. Near 1e17 neighbouring doubles
  // are 16 apart, so such a value has no fraction and must come back as it went in.
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{2.4999, 2},
                        Case{2.5001, 3}, Case{-0.5, 0}, Case{-1.5, -2}, Case{-2.5, -2},
                        Case{-2.6, -3}, Case{7, 7}, Case{1e17 + 1, 1e17 + 1}}) {
    EXPECT_EQ(roundHalfToEven(c.x), c.expected) << c.x;
  }
  // NaN is unequal even to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(roundHalfToEven(NAN)));
}

// Every log pads by characters: a name with accents takes as many columns as an ASCII name
// of the same length, so the columns after it line up.
TEST(SpoilerLog, ColumnsCountCharactersNotBytes) {
  struct Case {
    std::string got, expected;
  };
  for (const Case& c : {
           Case{leftJustified("Sorcerer", 10), "Sorcerer  "},
           Case{leftJustified("S\xC3\xB6rc\xC3\xA9rer", 10), "S\xC3\xB6rc\xC3\xA9rer  "},
           Case{rightJustified("\xC3\x9Cr\xC3\xBCn", 6), "  \xC3\x9Cr\xC3\xBCn"},
           Case{leftJustified("longer than the width", 4), "longer than the width"},
           Case{rightJustified("\xE2\x80\xA6\xE2\x80\xA6", 1), "\xE2\x80\xA6\xE2\x80\xA6"},
           Case{banner(" \xC3\x89T\xC3\x89 "), "=====\n \xC3\x89T\xC3\x89 \n=====\n"},
           Case{underlined("Caf\xC3\xA9"), "Caf\xC3\xA9\n----\n"},
       }) {
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(SpoilerLog, WritesTheWholeFileOrSaysWhy) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("orvanta-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The longer text goes first: a second write that did not cut the file down would leave its tail
  // behind "new".
  writeLog(dir / "a.log", "old text that is longer\n");
  writeLog(dir / "a.log", "new\n");
  std::ifstream in(dir / "a.log", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  EXPECT_EQ(whole.str(), "new\n");
  try {
    writeLog(dir / "missing" / "a.log", "x");
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const Error& e) {
    // The message must hold both the full path and the system's reason.
    EXPECT_EQ(std::string(e.what()), "cannot write " + (dir / "missing" / "a.log").string() +
                                         ": No such file or directory");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvanta
