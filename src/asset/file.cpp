/*
 * Reads build a temporary Cursor at addr and store its position back once the read has succeeded,
 * so a read that throws leaves addr unchanged. Patches encode their value first and then go
 * through writeAt, which overwrites bytes in place and keeps the length of data.
 */
#include "asset/file.h"

#include <algorithm>
#include <string>

namespace orvanta {

int64_t FILE::readInt(size_t size) {
  Cursor cursor(data, addr);
  const int64_t value = cursor.readS(size);
  addr = cursor.pos();
  return value;
}

std::string FILE::readString(int64_t size) {
  require(size >= 0, "string length ", size, " at offset ", addr, " is negative");
  if (size == 0) return {};
  Cursor cursor(data, addr);
  const ByteView bytes = cursor.readBytes(static_cast<uint64_t>(size), "string");
  addr = cursor.pos();
  // The counted size includes the NUL, so size 5 gives 4 characters. Size 0 has already returned,
  // which keeps end() - 1 inside the range.
  return std::string(bytes.begin(), bytes.end() - 1);
}

Bytes FILE::getInt(int64_t value, size_t size) {
  require(size >= 1 && size <= 8, "integer width must be 1 to 8 bytes");
  if (size < 8) {
    // Size 2 gives 1 << 15 = 32768, so -32768 to 32767 pass. Size 8 skips this.
    const int64_t limit = int64_t{1} << (8 * size - 1);
    require(value >= -limit && value < limit, value, " does not fit in ", size, " signed bytes");
  }
  return le::encode(static_cast<uint64_t>(value), size);
}

Bytes FILE::getString(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

void FILE::patchInt(int64_t value, size_t offset, size_t size) {
  writeAt(getInt(value, size), offset);
}

void FILE::patchString(std::string_view text, size_t offset) { writeAt(getString(text), offset); }

void FILE::writeAt(ByteView bytes, size_t offset) {
  require(inBounds(data.size(), offset, bytes.size()), "write of ", bytes.size(),
          " bytes at offset ", offset, " passes the end of ", data.size(), " bytes");
  std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace orvanta
