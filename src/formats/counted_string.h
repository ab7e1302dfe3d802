// The counted string, as pak indexes, name tables and text values store text:
//
//   0  4          signed length n
//   4  n          n > 0: UTF-8 bytes, the last of them a NUL
//   4  2 * -n     n < 0: little-endian UTF-16 units, the last a NUL unit (a leading byte-order
//                 mark selects the order and is dropped)
//                 n = 0: nothing follows; the empty text
//
// Readers drop the last character, whatever it is; writers end the text with a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace orvanta {

struct CountedString {
  static constexpr size_t kLengthSize = 4;

  // Bytes of the body that the length field announces.
  static constexpr uint64_t bodySize(int64_t length) {
    return length >= 0 ? static_cast<uint64_t>(length) : 2 * static_cast<uint64_t>(-length);
  }
  // Bytes that write() stores for text: the length, the text and its NUL.
  static constexpr size_t encodedSize(std::string_view text) {
    return kLengthSize + text.size() + 1;
  }

  // Reads the length and the body at the cursor and decodes them.
  static std::string read(Cursor& cursor, const char* what = "counted string");
  // Decodes the body whose length field has already been read (UTF-8 for length >= 0, UTF-16
  // for length < 0), dropping the last character. Throws when the bytes do not decode.
  static std::string readBody(Cursor& cursor, int32_t length);
  // The text of a non-empty UTF-8 body without its last character, as a view into body. The
  // body is not checked.
  static std::string_view utf8Text(ByteView body);

  // Writes text as UTF-8 with its NUL: the length is at least 1, also for the empty text.
  static void write(Bytes& out, std::string_view text);
  // Writes text as UTF-16 with a NUL unit, under a negative length.
  static void writeUtf16(Bytes& out, std::u16string_view text);
  // Writes the empty text as a length of 0 and no body.
  static void writeEmpty(Bytes& out);
};

}  // namespace orvanta
