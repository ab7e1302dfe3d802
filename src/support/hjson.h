// Hjson text: a reader of the whole relaxed syntax and a writer of plain JSON, both over
// nlohmann::ordered_json so that the order of object members is kept.
//
// The reader accepts:
//  - comments: '#' and '//' to the end of the line, '/* ... */' anywhere whitespace may stand;
//  - keys without quotes (any run of characters other than whitespace and {}[],:), or
//    single- or double-quoted;
//  - quoteless string values running to the end of the line, trailing whitespace trimmed. A
//    quoteless value that reads as true, false, null or a JSON number is that value; it may
//    then be followed on the same line by ',', '}', ']' or a comment. Any other quoteless value
//    takes the whole rest of the line, commas and '#' included;
//  - single- and double-quoted strings with the JSON escapes (plus \'); a line break inside
//    them is an error;
//  - ''' multi-line strings: on each line after the first, as many leading whitespace
//    characters are dropped as the column of the opening ''' (at most); a first line holding
//    only whitespace is skipped, '\r' is dropped and the last line break before the closing '''
//    is removed;
//  - commas between members and elements, optional where a line break separates them, and
//    allowed after the last one;
//  - a root object without braces; an empty (or comment-only) text is an empty object. A root
//    that is a single value must be bracketed, quoted, a literal or a number (a quoteless
//    string is not accepted as a whole text, so a broken one-line object is an error);
//  - plain JSON.
// Numbers follow the JSON grammar: integers become unsigned when non-negative and signed when
// negative (as nlohmann's own parser does), falling back to double past 64 bits. A number that
// overflows a double (1e400, a 400-digit integer) is an error naming its key, unless the caller
// asks for such numbers as text (OutOfRangeNumbers::asText, which takes whole numbers past 64
// bits as text too): a settings file's reader then warns about the key, showing the number as
// written. When a key occurs twice in
// one object, the last value wins and the member keeps the place of the first.
//
// Limits, so that hostile text costs linear time and bounded stack: objects and arrays nest at
// most kMaxHjsonDepth levels deep (the root counts as one), the text must be valid UTF-8, and
// duplicate keys are found through a hash index, not by scanning the members.
//
// Errors are orvanta::Error with a message "line L, column C: what", lines and columns counted
// from 1, columns in characters. A text holding a NUL byte anywhere is refused as "not a text
// file (line L, column C: a NUL byte)": no settings, reference or GUI file holds one, and a
// file of NULs is what a crash often leaves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/error.h"

namespace orvanta {

using ordered_json = nlohmann::ordered_json;

inline constexpr int kMaxHjsonDepth = 512;

enum class OutOfRangeNumbers { refused, asText };

// Parses Hjson (or JSON) text.
ordered_json parseHjson(std::string_view text,
                        OutOfRangeNumbers numbers = OutOfRangeNumbers::refused);

// Reads and parses a whole file. Errors name the file: "<path>: line L, column C: what", or
// "cannot open <path>" / "cannot read <path>". Anything but a regular file (a folder, a FIFO, a
// device) is refused before it is opened.
// Files larger than limit (kMaxTextFileSize unless given) are refused before they are parsed.
inline constexpr uint64_t kMaxTextFileSize = 64ull << 20;
ordered_json readHjsonFile(const std::filesystem::path& path, uint64_t limit = kMaxTextFileSize,
                           OutOfRangeNumbers numbers = OutOfRangeNumbers::refused);

// The text of a file named name (as its errors name it) that a front end already holds, read
// as readHjsonFile reads the file's bytes: refused when larger than limit, else parsed with
// every error naming the file. checkTextSize is the first step alone, for a front end that can
// refuse a file by its size before it reads it.
void checkTextSize(std::string_view name, uint64_t size, uint64_t limit = kMaxTextFileSize);
ordered_json parseHjsonText(std::string_view name, std::string_view bytes,
                            uint64_t limit = kMaxTextFileSize,
                            OutOfRangeNumbers numbers = OutOfRangeNumbers::refused);

// A settings file, read as readHjsonFile reads it, numbers out of range as text.
inline ordered_json readSettingsFile(const std::filesystem::path& path) {
  return readHjsonFile(path, kMaxTextFileSize, OutOfRangeNumbers::asText);
}

// Plain JSON: UTF-8 (no \u escapes but for control characters), two-space indentation, members
// in their order, ending with a line break. parseHjson reads it back to an equal value. Throws
// Error for what JSON cannot hold: NaN or infinite numbers, strings that are not valid UTF-8,
// binary values.
std::string writeHjson(const ordered_json& value);

// Writes writeHjson(value) as the whole content of the file. The text is made before the file
// is opened, so a value that cannot be written leaves an existing file untouched. Errors name
// the file.
void writeHjsonFile(const std::filesystem::path& path, const ordered_json& value);

}  // namespace orvanta
