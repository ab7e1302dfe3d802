/*
 * Turns UTF-16 bytes into UTF-8 by picking a byte order, reading two-byte units in it, joining
 * surrogate pairs and handing each code point to appendUtf8.
 */
#include "support/utf16.h"

#include "support/utf8.h"

namespace orvanta {

std::string decodeUtf16(ByteView s) {
  bool little = true;
  size_t i = 0;
  if (s.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    i = 2;
  } else if (s.size() >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
    little = false, i = 2;
  }
  auto unit = [&](size_t at) -> uint32_t {
    return little ? (s[at] | (uint32_t{s[at + 1]} << 8)) : ((uint32_t{s[at]} << 8) | s[at + 1]);
  };
  std::string out;
  out.reserve(s.size() / 2);
  for (; i + 1 < s.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      require(i + 3 < s.size(), "UTF-16 text ends inside a surrogate pair");
      const uint32_t low = unit(i + 2);
      require(low >= 0xDC00 && low <= 0xDFFF, "UTF-16 text holds an unpaired surrogate");
      // For the units D83D DE00, 0x3D shifted left by 10 is 0xF400; with 0x200 and 0x10000 added
      // that gives 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Skips one half of the pair; the loop's own step skips the other.
      i += 2;
    } else {
      require(cp < 0xDC00 || cp > 0xDFFF, "UTF-16 text holds an unpaired surrogate");
    }
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace orvanta
