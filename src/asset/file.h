// FILE: a whole game file held as bytes, with a read cursor and the little-endian integer and
// counted-string helpers that both files of a package pair are decoded with.
//
// The type lives in namespace orvanta, so it never meets C's FILE; code outside the namespace
// names it orvanta::FILE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/bytes.h"

namespace orvanta {

class FILE {
 public:
  explicit FILE(Bytes bytes = {}) : data(std::move(bytes)) {}

  // The whole file. Owned; callers may change it in place.
  Bytes data;
  // The read cursor: a byte offset into data.
  size_t addr = 0;

  // The size bytes at the cursor as a signed integer (size 1 to 8); the cursor moves past them.
  // Throws when they pass the end of data.
  int64_t readInt(size_t size = 4);
  // The size - 1 bytes at the cursor as text (a counted string without its NUL); the cursor
  // moves size bytes. Size 0 gives the empty text and leaves the cursor where it is. Throws
  // for a negative size and when the bytes pass the end of data.
  std::string readString(int64_t size);

  // value as size signed little-endian bytes; throws when it does not fit in them.
  static Bytes getInt(int64_t value, size_t size = 4);
  // The bytes of text followed by one NUL.
  static Bytes getString(std::string_view text);
  // Writes getInt(value, size) over data at offset; the cursor does not move.
  void patchInt(int64_t value, size_t offset, size_t size = 4);
  // Writes getString(text) over data at offset.
  void patchString(std::string_view text, size_t offset);

 private:
  void writeAt(ByteView bytes, size_t offset);
};

}  // namespace orvanta
