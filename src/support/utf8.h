// UTF-8 checks and conversions shared by the archive index and the text tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace orvanta {

// A byte that continues a character rather than starting one.
constexpr bool isUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }
constexpr bool isUtf8Continuation(char byte) {
  return isUtf8Continuation(static_cast<uint8_t>(byte));
}

// Where the first byte lies that does not start a well-formed character (no overlong forms,
// surrogates or values past U+10FFFF), or npos when every byte is part of one.
size_t firstInvalidUtf8(ByteView bytes);
inline size_t firstInvalidUtf8(std::string_view text) { return firstInvalidUtf8(bytesOf(text)); }
inline bool validUtf8(ByteView bytes) { return firstInvalidUtf8(bytes) == std::string_view::npos; }
inline bool validUtf8(std::string_view text) {
  return firstInvalidUtf8(text) == std::string_view::npos;
}

// The number of characters (code points) of UTF-8 text: the width the logs and messages count.
size_t utf8Characters(std::string_view text);
// The start of the character holding byte at (at itself when it starts one); 0 for at = 0.
// at may equal the size, which is a character boundary.
size_t utf8CharacterStart(std::string_view text, size_t at);
inline size_t utf8CharacterStart(ByteView bytes, size_t at) {
  return utf8CharacterStart(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), at);
}
// Appends the UTF-8 form of the code point.
void appendUtf8(std::string& out, uint32_t codePoint);
// A name from a game file (an archive entry, a table's name or row) or another outside text as
// every message prints it: control characters (C0, DEL and C1) escaped as \n, \t, \r, \xHH or
// \u00HH, each byte that is no part of a well-formed character as \xHH, and the backslash
// doubled, so that a name can neither forge lines nor reach the terminal as an escape
// sequence. Other text is printed as it is.
std::string shownName(std::string_view name);
// Every occurrence of from replaced by to, left to right, without overlaps.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace orvanta
