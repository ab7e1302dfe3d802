#include "support/utf8.h"

#include <algorithm>
#include <cstring>

namespace orvanta {

size_t firstInvalidUtf8(ByteView s) {
  size_t i = 0;
  const size_t n = s.size();
  // Names and texts are nearly always ASCII: test eight bytes at a time first.
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) break;
  }
  while (i < n) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The length from the first byte, and the range its second byte must fall in: that
    // range is what rules out overlong forms, surrogates and values past U+10FFFF.
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (n - i < len || s[i + 1] < lo || s[i + 1] > hi) return i;
    for (size_t k = 2; k < len; ++k) {
      if (!isUtf8Continuation(s[i + k])) return i;
    }
    i += len;
  }
  return std::string_view::npos;
}

size_t utf8Characters(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += !isUtf8Continuation(c);
  return n;
}

size_t utf8CharacterStart(std::string_view text, size_t at) {
  at = std::min(at, text.size());
  while (at > 0 && at < text.size() && isUtf8Continuation(text[at])) --at;
  return at;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace orvanta

namespace orvanta {

std::string shownName(std::string_view name) {
  // Most names (every row and property name of the game's tables) are printable ASCII with no
  // backslash and come back unchanged: one copy, no walk character by character. Lookups build
  // the names of their messages up front, so this is on the tables' hot paths.
  if (std::all_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x7F && c != '\\';
      })) {
    return std::string(name);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex = [&](std::string& out, const char* prefix, unsigned char c) {
    out.append(prefix).push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  };
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (c == '\\') {
        out += "\\\\";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        hex(out, "\\x", c);
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const std::string_view character = name.substr(i, length);
    if (character.size() < length || firstInvalidUtf8(character) != std::string_view::npos) {
      hex(out, "\\x", c);  // no character starts here
      ++i;
    } else if (c == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F) {
      // U+0080 to U+009F: the C1 controls, which terminals take as escapes too.
      hex(out, "\\u00", static_cast<unsigned char>(character[1]));
      i += length;
    } else {
      out.append(character);
      i += length;
    }
  }
  return out;
}

}  // namespace orvanta
