// UTF-8 checks and conversions shared by the archive index and the text tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace orvanta {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool validUtf8(ByteView bytes);
inline bool validUtf8(std::string_view text) {
  return validUtf8(ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
// Appends the UTF-8 form of the code point.
void appendUtf8(std::string& out, uint32_t codePoint);
// Every occurrence of from replaced by to, left to right, without overlaps.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace orvanta
