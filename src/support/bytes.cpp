/*
 * Codes integers as little-endian bytes at fixed offsets, at the end of a growing buffer, or
 * through a cursor that moves forward. Reads, overwrites and seeks check their range before
 * touching data or position, so a thrown Error leaves both as they were.
 */
#include "support/bytes.h"

#include <string>

namespace orvanta {
namespace le {

uint64_t getU(ByteView data, size_t offset, size_t width) {
  require(width >= 1 && width <= 8, "integer width must be 1 to 8 bytes");
  require(inBounds(data.size(), offset, width), "read of ", width, " bytes at offset ", offset,
          " passes the end of ", data.size(), " bytes");
  return load(data.data() + offset, width);
}

int64_t getS(ByteView data, size_t offset, size_t width) {
  uint64_t value = getU(data, offset, width);
  if (width < 8) {
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    // Sets all bits above the sign bit: for width 1, 0xFE has sign 0x80, is ORed with ~0xFF and
    // becomes -2.
    if (value & sign) value |= ~((sign << 1) - 1);
  }
  return static_cast<int64_t>(value);
}

void append(Bytes& out, uint64_t value, size_t width) {
  // Lowest byte first: 0x1234 at width 2 appends 34 12. width is unchecked here and must not
  // exceed 8, as wider shifts are undefined.
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void set(std::span<uint8_t> data, size_t offset, uint64_t value, size_t width) {
  require(width >= 1 && width <= 8, "integer width must be 1 to 8 bytes");
  require(inBounds(data.size(), offset, width), "write of ", width, " bytes at offset ", offset,
          " passes the end of ", data.size(), " bytes");
  for (size_t i = 0; i < width; ++i) data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

Bytes encode(uint64_t value, size_t width) {
  Bytes out;
  out.reserve(width);
  append(out, value, width);
  return out;
}

}  // namespace le

void Cursor::fail(uint64_t n, const char* what) const {
  throw Error(message("truncated ", what, " at offset ", pos_, ": ", n, " bytes wanted, ",
                      remaining(), " left"));
}

ByteView Cursor::readBytes(uint64_t n, const char* what) {
  // Compares the full 64-bit n before it is narrowed to size_t below.
  if (!inBounds(data_.size(), pos_, n)) [[unlikely]]
    fail(n, what);
  ByteView view = data_.subspan(pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  return view;
}

void Cursor::seek(uint64_t pos) {
  // The end itself is a valid position, with nothing remaining.
  require(pos <= data_.size(), "seek to ", pos, " past the end of ", data_.size(), " bytes");
  pos_ = static_cast<size_t>(pos);
}

std::string toHex(ByteView bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High nibble first, so 0x3A gives "3a".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace orvanta
