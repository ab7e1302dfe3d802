/*
 * Runs the Hjson parser, the writer and their file wrappers through two tables of cases and a set
 * of single tests. An accepted text is paired with the same value as plain JSON, and both are
 * serialized before they are compared; a rejected text is paired with its exact error message,
 * position included. The single tests cover what a table row shows badly: the nesting limit, large
 * inputs, numbers taken as text, and round trips in which the writer's output goes back through
 * the parser. The file tests work in a temporary folder of their own and check that errors name
 * the path and that a failed write leaves the old content in place.
 */
#include "support/hjson.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>

#include "test_helpers.h"

namespace orvanta {
namespace {

using testing::errorOf;
using testing::readFile;

struct Accepted {
  // Becomes the last part of the GoogleTest name, so it must be unique within its table and hold
  // nothing but letters, digits and underscores.
  const char* name;
  std::string hjson;
  std::string json;  // the expected value as plain JSON
};
// GoogleTest finds this overload through the argument's namespace and prints the name where it
// would otherwise dump the struct's raw bytes.
void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }

class HjsonAccepts : public ::testing::TestWithParam<Accepted> {};

// Compared through dump(): member order and number kinds (5 vs 5.0) must match too.
TEST_P(HjsonAccepts, YieldsTheValue) {
  const Accepted& c = GetParam();
  // Declared outside the macro because the comparison below still needs the value after the
  // assertion's own scope has closed.
  ordered_json got;
  ASSERT_NO_THROW(got = parseHjson(c.hjson)) << c.hjson;
  EXPECT_EQ(got.dump(), ordered_json::parse(c.json).dump()) << c.hjson;
}

// A quoteless string runs to the end of its line, so commas, braces and comment marks belong to
// it; that is why "c: x" in Nested needs a line break before its brace. Numbers, true, false and
// null end at punctuation instead. Multi-line text loses as much indent as stands before its
// opening quotes: with four blanks and "a: " that is 7, so a line with 8 blanks keeps one and a
// line with 2 loses just those. The byte order mark is a separate literal because "\xBF" followed
// by "a" would read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Syntax, HjsonAccepts,
    ::testing::Values(
        Accepted{"PlainJson", R"({"b": 1, "a": [true, false, null, -2, 2.5, 1e3, "x", {}, []]})",
                 R"({"b": 1, "a": [true, false, null, -2, 2.5, 1e3, "x", {}, []]})"},
        Accepted{"MemberOrderKept", "{\"z\": 1, \"a\": 2, \"m\": {\"y\": 0, \"b\": 0}}",
                 R"({"z": 1, "a": 2, "m": {"y": 0, "b": 0}})"},
        Accepted{"RootWithoutBraces", "z: 1\na: 2\n", R"({"z": 1, "a": 2})"},
        Accepted{"Comments",
                 "# hash\n// slashes\n/* block\n   over lines */ a: 1 # after\nb: 2 // after\n"
                 "c: /* before */ 3\nd: [1, /* inside */ 2]",
                 R"({"a": 1, "b": 2, "c": 3, "d": [1, 2]})"},
        Accepted{"Keys", "key-with.dots_$: 1\n'single quoted': 2\n\"double \\\"q\\\"\": 3\na  : 4",
                 R"({"key-with.dots_$": 1, "single quoted": 2, "double \"q\"": 3, "a": 4})"},
        Accepted{"QuotelessStrings",
                 "a: hello world   \nb: Orvanta/Content/Paks\nc: 1 2\n"
                 "d: http://x.org/y # part of it\ne: a, b, c\nf: Ärger ✓\ng: x 5 }",
                 R"({"a": "hello world", "b": "Orvanta/Content/Paks", "c": "1 2",
                     "d": "http://x.org/y # part of it", "e": "a, b, c", "f": "Ärger ✓",
                     "g": "x 5 }"})"},
        Accepted{
            "LiteralsEndAtPunctuation",
            "a: {x: 1, y: true}\nc: [1,2 , 3]\nd: 5 # five\ne: null // none\nf: false /* no */",
            R"({"a": {"x": 1, "y": true}, "c": [1, 2, 3], "d": 5, "e": null, "f": false})"},
        Accepted{"NumberLookalikesAreStrings",
                 "a: 1.\nb: 01\nc: .5\nd: 1e\ne: -\ng: truex\nh: true false\ni: +1",
                 R"({"a": "1.", "b": "01", "c": ".5", "d": "1e", "e": "-",
                     "g": "truex", "h": "true false", "i": "+1"})"},
        Accepted{"Numbers",
                 "a: 0\nb: -0\nc: 18446744073709551615\nd: -9223372036854775808\n"
                 "e: 18446744073709551616\nf: 1E+2\ng: -1.5e-3\nh: 100000000",
                 R"({"a": 0, "b": -0, "c": 18446744073709551615, "d": -9223372036854775808,
                     "e": 18446744073709551616, "f": 1E+2, "g": -1.5e-3, "h": 100000000})"},
        Accepted{"QuotedStrings",
                 "a: \"q\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"\nb: 'it\\'s \"x\"'\n"
                 "c: \"\"\nd: ''\ne: \"# not a comment\"\nf: \"tab\there\"",
                 R"({"a": "q\"\\/\b\f\n\r\t\u00e9\ud83d\ude00", "b": "it's \"x\"", "c": "",
                     "d": "", "e": "# not a comment", "f": "tab\there"})"},
        Accepted{"MultilineIndentStripped", "text:\n  '''\n  first\n    indented\n  last\n  '''",
                 R"({"text": "first\n  indented\nlast"})"},
        Accepted{"MultilineSameLine", "a: '''one line'''\nb: 2", R"({"a": "one line", "b": 2})"},
        Accepted{"MultilineCrLf", "a: '''\r\n   x\r\n   y\r\n   '''\r\n", R"({"a": "x\ny"})"},
        Accepted{"MultilineQuotesInside", "a: '''it's ''ok'' '''", R"({"a": "it's ''ok'' "})"},
        Accepted{"MultilineKeepsOneTrailingBreak", "a:\n  '''\n  x\n\n  '''", R"({"a": "x\n"})"},
        Accepted{"MultilineShallowerLinesKeepText", "    a: '''\n  x\n        y\n    '''",
                 R"({"a": "x\n y"})"},
        Accepted{"OptionalAndTrailingCommas", "[\n 1\n 2,\n 3,\n]\n", "[1, 2, 3]"},
        Accepted{"ObjectTrailingComma", "{\n a: 1,\n b: 2,\n}", R"({"a": 1, "b": 2})"},
        Accepted{"Nested", "a: {\n  b: [\n    {c: x\n    }\n  ]\n}",
                 R"({"a": {"b": [{"c": "x"}]}})"},
        Accepted{"EmptyText", "", "{}"},
        Accepted{"OnlyComments", "  # nothing\n/* here */\n", "{}"},
        Accepted{"RootNumber", " 5 ", "5"}, Accepted{"RootString", "\"text\"", "\"text\""},
        Accepted{"RootArray", "[1]", "[1]"},
        Accepted{"DuplicateKeyLastWinsFirstPlace", "a: 1\nb: 2\na: 3", R"({"a": 3, "b": 2})"},
        Accepted{"ByteOrderMark",
                 "\xEF\xBB\xBF"
                 "a: 1",
                 R"({"a": 1})"},
        Accepted{"SettingsLike",
                 "{\n  release: 0.2.1\n  system: Steam\n  rom: /games/Orvanta/Content/Paks\n"
                 "  copy-pak: false\n  seed: 12345\n  support-EM: true\n"
                 "  scale-vets-cost-option: None\n}",
                 R"({"release": "0.2.1", "system": "Steam", "rom": "/games/Orvanta/Content/Paks",
                     "copy-pak": false, "seed": 12345, "support-EM": true,
                     "scale-vets-cost-option": "None"})"}),
    [](const ::testing::TestParamInfo<Accepted>& param) { return std::string(param.param.name); });

struct Rejected {
  const char* name;
  std::string hjson;
  // The whole message, compared for equality, so a change of wording or of the reported position
  // in the parser must be repeated here.
  std::string message;
};
void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }

class HjsonRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(HjsonRejects, WithLineAndColumn) {
  const Rejected& c = GetParam();
  try {
    parseHjson(c.hjson);
    // FAIL records the failure and returns from the test, so a text that parses cannot slip
    // through. An exception of a type other than Error passes the handler below, and GoogleTest
    // reports it as a failure.
    FAIL() << "accepted: " << c.hjson;
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// One bracket more than the 512 levels allowed, so the bracket at column 513 is the one refused.
const std::string kDeep513(513, '[');

// Unclosed constructs are reported where they open, and bad escapes at their backslash. Columns
// count characters, not bytes: in "Äö: \"x" the quote is character 5 although it is byte 7. In
// "{a: foo}" the quoteless string takes the brace with it, so the object stays open. Texts with a
// NUL are built with an explicit length, since a plain literal would end at the first NUL. With
// 100000 brackets the error is still at column 513, so parsing stops at the limit and does not
// recurse on.
INSTANTIATE_TEST_SUITE_P(
    Errors, HjsonRejects,
    ::testing::Values(
        Rejected{"MissingColon", "a: 1\nb 2", "line 2, column 3: expected ':' after key"},
        Rejected{"QuotelessRoot", "just words", "line 1, column 6: expected ':' after key"},
        Rejected{"UnclosedObject", "x: 0\ny: {a: 1",
                 "line 2, column 4: unterminated object: '{' without '}'"},
        Rejected{"UnclosedArray", "[1, 2", "line 1, column 1: unterminated array: '[' without ']'"},
        Rejected{"QuotelessSwallowsBrace", "{a: foo}",
                 "line 1, column 1: unterminated object: '{' without '}'"},
        Rejected{"UnterminatedString", "a: \"abc", "line 1, column 4: unterminated string"},
        Rejected{"LineBreakInString", "a: 'ab\nc'",
                 "line 1, column 4: unterminated string: line break before the closing quote"},
        Rejected{"UnterminatedMultiline", "a: 1\nb: '''\n  x",
                 "line 2, column 4: unterminated multi-line string: ''' without closing '''"},
        Rejected{"UnterminatedComment", "a: 1 /* x",
                 "line 1, column 6: unterminated comment: '/*' without '*/'"},
        Rejected{"BadEscape", "a: \"\\x\"", "line 1, column 5: invalid escape '\\x'"},
        Rejected{"ShortUnicodeEscape", "a: \"\\u12\"",
                 "line 1, column 5: invalid \\u escape: expected four hex digits"},
        Rejected{"UnicodeEscapeAtEnd", "a: \"\\u1",
                 "line 1, column 5: invalid \\u escape: expected four hex digits"},
        Rejected{"LoneHighSurrogate", "a: \"\\ud800x\"",
                 "line 1, column 5: invalid \\u escape: lone surrogate"},
        Rejected{"LoneLowSurrogate", "a: \"\\udc00\"",
                 "line 1, column 5: invalid \\u escape: lone surrogate"},
        Rejected{"MembersWithoutSeparator", R"({"a": "x" "b": "y"})",
                 "line 1, column 11: expected ',' or a line break after a member"},
        Rejected{"ElementsWithoutSeparator", R"(["x" "y"])",
                 "line 1, column 6: expected ',' or a line break after an element"},
        Rejected{"DoubleComma", "[1,,2]",
                 "line 1, column 4: unexpected ',' where a value was expected"},
        Rejected{"MissingValue",
                 "a:", "line 1, column 3: expected a value, found the end of the text"},
        Rejected{"EmptyKey", "{: 1}", "line 1, column 2: empty key: quote an empty key (\"\")"},
        Rejected{"CommaForKey", "{,}", "line 1, column 2: expected a key, found ','"},
        Rejected{"StrayBraceInRoot", "a: 1\n}", "line 2, column 1: expected a key, found '}'"},
        Rejected{"TrailingText", "{} x", "line 1, column 4: unexpected text after the root value"},
        Rejected{"ColumnsCountCharacters", "é: ü\nÄö: \"x",
                 "line 2, column 5: unterminated string"},
        Rejected{"InvalidUtf8", "a: 1\nb: \xff", "line 2, column 4: text is not valid UTF-8"},
        Rejected{"OverlongUtf8", "a: \xc0\xaf", "line 1, column 4: text is not valid UTF-8"},
        Rejected{"SurrogateUtf8", "a: \xed\xa0\x80", "line 1, column 4: text is not valid UTF-8"},
        Rejected{"TruncatedUtf8", "a: \xe2\x9c", "line 1, column 4: text is not valid UTF-8"},
        // NULs read as blanks would make a file of them an empty object, every switch off.
        Rejected{"OnlyNuls", std::string(64, '\0'),
                 "not a text file (line 1, column 1: a NUL byte)"},
        Rejected{"TextAfterANul", std::string("{\"items\": true}\0{\"garbage", 26),
                 "not a text file (line 1, column 16: a NUL byte)"},
        // A number past what a double holds is no text: the line's error names its key.
        Rejected{"NumberPastADouble", "{\"items\": true, \"seed\": 1e400}",
                 "line 1, column 25: \"seed\": the number 1e400 is out of range"},
        Rejected{"IntegerPastADouble", "x: {\n  Weapon: -" + std::string(400, '9') + "\n}",
                 "line 2, column 11: \"Weapon\": the number -" + std::string(400, '9') +
                     " is out of range"},
        Rejected{"TooDeep", kDeep513, "line 1, column 513: nesting deeper than 512 levels"},
        Rejected{"FarTooDeep", std::string(100000, '['),
                 "line 1, column 513: nesting deeper than 512 levels"},
        Rejected{"DeepObjects",
                 [] {
                   std::string s;
                   // Each round adds three characters, so the 513th brace stands after 512 * 3 =
                   // 1536 of them, at the column 1537 expected below.
                   for (int i = 0; i < 600; ++i) s += "{a:";
                   return s;
                 }(),
                 "line 1, column 1537: nesting deeper than 512 levels"}),
    [](const ::testing::TestParamInfo<Rejected>& param) { return std::string(param.param.name); });

// A settings file's reader takes numbers out of range as the text they are written as, so that
// the warning about the key shows them as written and the rest of the line still parses.
TEST(Hjson, NumbersOutOfRangeAsText) {
  // Fixes the second argument, which selects the text mode; the calls in the tables above leave it
  // out and get an error for a number like 1e400.
  const auto asText = [](std::string_view text) {
    return parseHjson(text, OutOfRangeNumbers::asText);
  };
  EXPECT_EQ(asText("{\"items\": true, \"seed\": 1e400}"),
            ordered_json({{"items", true}, {"seed", "1e400"}}));
  // The first number is one below the smallest 64-bit integer. A double could hold it roughly, yet
  // this mode keeps its digits as a string. In the expected value the inner braces make an array,
  // because the JSON library builds an object from braces just when each element is a pair that
  // starts with a string.
  EXPECT_EQ(asText("{\"seed\": -9223372036854775809, \"a\": [1e999, 2]}"),
            ordered_json({{"seed", "-9223372036854775809"}, {"a", {"1e999", 2}}}));
  // Numbers a double or a 64-bit integer holds stay numbers.
  EXPECT_EQ(asText("{\"a\": -9223372036854775808, \"b\": 1.5e300}"),
            ordered_json({{"a", INT64_MIN}, {"b", 1.5e300}}));
}

TEST(Hjson, NestingUpToTheLimit) {
  // The arrays are nested 512 deep and the innermost one is empty, which is exactly the limit.
  const std::string deepest = std::string(512, '[') + std::string(512, ']');
  ordered_json v = parseHjson(deepest);
  int depth = 0;
  // Follows the first element down through the arrays. The innermost array has no element 0, so
  // the loop has to count it and leave before the step expression indexes into it.
  for (const ordered_json* p = &v; p->is_array(); p = &(*p)[0]) {
    ++depth;
    if (p->empty()) break;
  }
  EXPECT_EQ(depth, 512);
  // A root object without braces is a level too.
  EXPECT_NO_THROW(parseHjson("a: " + std::string(511, '[') + std::string(511, ']')));
  // The implied root object takes one level, so 512 brackets inside it make 513; the 511 in the
  // check above just fit.
  EXPECT_THROW(parseHjson("a: " + std::string(512, '[') + std::string(512, ']')), Error);
}

TEST(Hjson, LargeInputsParse) {
  // Many members (duplicate detection must not scan), long lines of numbers (a quoteless
  // number must not scan to the end of its line) and a long unterminated string.
  std::string keys;
  // Yields the members k0 to k99999, each with its own number as value, so a lost or shifted
  // member shows in the lookups below.
  for (int i = 0; i < 100000; ++i)
    keys += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  keys += "k3: again\nk99999: last\n";  // duplicates met once the object is large
  const ordered_json obj = parseHjson(keys);
  // Stops the test on a wrong count, since std::next below would otherwise step through an object
  // that may be too short.
  ASSERT_EQ(obj.size(), 100000u);
  EXPECT_EQ(obj.begin().key(), "k0");
  // A repeated key replaces the value but keeps the place of its first appearance: k3 is still the
  // fourth member although "again" was written at the end of the text.
  EXPECT_EQ(std::next(obj.begin(), 3).key(), "k3");
  EXPECT_EQ(obj.at("k3"), "again");
  EXPECT_EQ(obj.at("k99999"), "last");
  EXPECT_EQ(obj.at("k99998"), 99998);

  std::string numbers = "[";
  // All the numbers share one line, and the comma after the last one is a legal trailing comma, so
  // the count is exactly 100000.
  for (int i = 0; i < 100000; ++i) numbers += "7,";
  numbers += "]";
  EXPECT_EQ(parseHjson(numbers).size(), 100000u);

  std::string multilines = "[";
  for (int i = 0; i < 20000; ++i) multilines += "'''x''',";
  multilines += "]";
  EXPECT_EQ(parseHjson(multilines).size(), 20000u);

  // About a million characters follow the opening quote. No time is measured here: a scan whose
  // cost grows with the square of the length would show as a test that hardly ends.
  EXPECT_THROW(parseHjson("a: \"" + std::string(1 << 20, 'x')), Error);
  EXPECT_THROW(parseHjson("a: '''" + std::string(1 << 20, '\'') + "x"), Error);
}

TEST(Hjson, WriterEmitsIndentedJsonInOrder) {
  const ordered_json v = ordered_json::parse(R"({"b": 1, "a": [true, "é"], "e": {}})");
  // Fixes the layout: two blanks per level, a space after the colon, an empty object on one line,
  // non-ASCII characters written as they are and a line break at the end. Member "b" stays before
  // "a", so the keys are not sorted.
  EXPECT_EQ(writeHjson(v),
            "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    \"é\"\n  ],\n  \"e\": {}\n}\n");
}

TEST(Hjson, WriterRoundTrips) {
  ordered_json v = ordered_json::object();
  // Inserted before "alpha" so that a writer or reader that sorts its keys would change the dump.
  v["zeta"] = "last key first";
  v["alpha"] = {{"nested", ordered_json::array({1, -2, 3.25, nullptr, false})}};
  v[""] = "empty key";
  // Strings that would read as a number, a literal, a comment or a multi-line quote if they were
  // written bare, along with control characters and characters outside ASCII. The one with a NUL
  // needs its length of 8, or it would end after "nul".
  v["strings"] = ordered_json::array({"123", "true", "null", "  spaced  ", "a, b # c", "'''",
                                      "line\nbreak", "tab\t", std::string("nul\0byte", 8),
                                      "\x01\x1f", "quote\"back\\slash", "日本語 ✓", "😀", ""});
  // Holds the extremes of both 64-bit integer types and the smallest positive double, 5e-324. The
  // values -0.0 and 2.0 must come back as doubles and not as integers.
  v["numbers"] = ordered_json::array({0, -0.0, 0.1, 1e300, 5e-324, -1.5e-3,
                                      std::numeric_limits<int64_t>::min(),
                                      std::numeric_limits<uint64_t>::max(), 100000000, 2.0});
  v["seed"] = 12345;
  v["copy-pak"] = true;
  const std::string text = writeHjson(v);
  const ordered_json back = parseHjson(text);
  EXPECT_EQ(back, v);
  // Needed besides the comparison above, because == on JSON numbers goes by value and takes 2 and
  // 2.0 as equal, while the dump tells them apart.
  EXPECT_EQ(back.dump(), v.dump());
  // Plain JSON that a strict JSON parser reads too.
  EXPECT_EQ(ordered_json::parse(text), v);

  // A parsed Hjson text survives writing and reading.
  const ordered_json parsed = parseHjson("b: x\na: '''\n  two\n  lines\n  '''\nc: [1, 2.5]\n");
  // Comments and quoting styles do not outlive parsing, so the values are compared and not the
  // texts. The multi-line string here comes back as an ordinary string with an escaped line break.
  EXPECT_EQ(parseHjson(writeHjson(parsed)).dump(), parsed.dump());
}

TEST(Hjson, WriterRejectsWhatJsonCannotHold) {
  // JSON has no form for NaN, infinity or binary data. The two strings are invalid UTF-8, once as
  // a value and once as a key: the byte 0xff does not occur in UTF-8 at all, and 0xc3 needs a byte
  // to follow it.
  const ordered_json bad[] = {
      ordered_json{{"a", std::numeric_limits<double>::quiet_NaN()}},
      ordered_json::array({1, std::numeric_limits<double>::infinity()}),
      ordered_json{{"a", "\xff"}},
      ordered_json{{"\xc3", 1}},
      ordered_json::binary({1, 2, 3}),
  };
  for (const ordered_json& v : bad) EXPECT_THROW(writeHjson(v), Error);
}

class HjsonFiles : public ::testing::Test {
 protected:
  static void write(const std::filesystem::path& p, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and the test can read it at once. Binary mode keeps the bytes as given, which the NUL and
    // size-limit tests count on.
    std::ofstream(p, std::ios::binary) << text;
  }

  // Must stay declared before dir_: members are initialized in the order of declaration, and dir_
  // refers to the path held in here.
  const testing::TempDir temp_{"orvanta-hjson"};
  const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(HjsonFiles, WriteThenRead) {
  const auto file = dir_ / "settings.json";
  const ordered_json v = ordered_json::parse(R"({"release": "0.2.1", "seed": 7, "items": true})");
  writeHjsonFile(file, v);
  EXPECT_EQ(readFile(file), writeHjson(v));
  EXPECT_EQ(readHjsonFile(file), v);
  // Overwrites an existing file whole.
  writeHjsonFile(file, ordered_json::array());
  // The new text is shorter than the old one, so anything left over from the old content would
  // show after it.
  EXPECT_EQ(readFile(file), "[]\n");
}

TEST_F(HjsonFiles, ErrorsNameTheFile) {
  const auto missing = dir_ / "missing.json";
  EXPECT_EQ(errorOf([&] { readHjsonFile(missing); }), "cannot open " + missing.string());
  EXPECT_EQ(errorOf([&] { readHjsonFile(dir_); }),
            "cannot read " + dir_.string() + ": it is a folder");

  const auto broken = dir_ / "broken.hjson";
  write(broken, "a: 1\nb 2\n");
  // The parser's own message follows the path and a colon unchanged, so the position still refers
  // to the text of the file.
  EXPECT_EQ(errorOf([&] { readHjsonFile(broken); }),
            broken.string() + ": line 2, column 3: expected ':' after key");

  const auto nuls = dir_ / "nuls.json";
  write(nuls, std::string(4096, '\0'));
  EXPECT_EQ(errorOf([&] { readSettingsFile(nuls); }),
            nuls.string() + ": not a text file (line 1, column 1: a NUL byte)");

  const auto nowhere = dir_ / "no-such-folder" / "settings.json";
  // The folder is missing and is not created on the way; the system's reason closes the message.
  EXPECT_EQ(errorOf([&] { writeHjsonFile(nowhere, ordered_json::object()); }),
            "cannot write " + nowhere.string() + ": No such file or directory");

  // Past the size limit: refused before parsing, whether the file ends (a file one byte too
  // long) or never does (/dev/zero reads on for ever).
  const auto big = dir_ / "big.json";
  write(big, "{\"a\": 12}");
  // The text is exactly 9 bytes long, so a limit of 9 still admits it and the limit of 8 below is
  // the first to refuse it.
  EXPECT_EQ(readHjsonFile(big, 9), ordered_json({{"a", 12}}));  // 9 bytes
  EXPECT_EQ(errorOf([&] { readHjsonFile(big, 8); }),
            big.string() +
                " is larger than 8 bytes, far more than any settings, reference data "
                "or GUI file");
  // Only regular files are read: a device that never ends, and a FIFO, which would wait for a
  // writer for ever, are refused before they are opened.
  EXPECT_EQ(errorOf([&] { readHjsonFile("/dev/zero"); }),
            "cannot read /dev/zero: not a regular file");
  const auto fifo = dir_ / "fifo.json";
  // Asserted, because without the FIFO the next check would get a different error, the one for a
  // file that cannot be opened.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { readHjsonFile(fifo); }),
            "cannot read " + fifo.string() + ": not a regular file");

  // A value that cannot be written leaves the existing file as it was.
  const auto kept = dir_ / "kept.json";
  write(kept, "{\"a\": 1}\n");
  // The value has to be turned into text before the target is opened for writing, or the NaN would
  // be found when the old content was already gone.
  EXPECT_THROW(writeHjsonFile(kept, ordered_json{{"x", std::nan("")}}), Error);
  EXPECT_EQ(readFile(kept), "{\"a\": 1}\n");
}

}  // namespace
}  // namespace orvanta
