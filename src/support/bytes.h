// Little-endian byte coding over bounds-checked buffers. Every format reader and writer in
// the system goes through these helpers; nothing reads native-endian integers or casts a
// struct onto a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace orvanta {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

namespace le {

// The little-endian value of the width bytes at p (1 to 8), unchecked. The common widths are
// spelled out so that compilers turn them into single loads.
inline uint64_t load(const uint8_t* p, size_t width) {
  const auto b = [p](size_t i) { return uint64_t{p[i]} << (8 * i); };
  switch (width) {
    case 8:
      return b(0) | b(1) | b(2) | b(3) | b(4) | b(5) | b(6) | b(7);
    case 4:
      return b(0) | b(1) | b(2) | b(3);
    case 1:
      return b(0);
    default: {
      uint64_t value = 0;
      for (size_t i = 0; i < width; ++i) value |= b(i);
      return value;
    }
  }
}

// The width low bytes of the value at data[offset], unsigned. Throws when the range does
// not lie inside data. width is 1 to 8.
uint64_t getU(ByteView data, size_t offset, size_t width);
// The same, sign-extended from width bytes.
int64_t getS(ByteView data, size_t offset, size_t width);
// Appends the width low bytes of value (two's complement for negative values).
void append(Bytes& out, uint64_t value, size_t width);
// Overwrites width bytes at data[offset]; throws when the range does not lie inside data.
void set(std::span<uint8_t> data, size_t offset, uint64_t value, size_t width);
// The width-byte little-endian form of value.
Bytes encode(uint64_t value, size_t width);

}  // namespace le

// The bytes of a text, without a copy: valid while the text is.
inline ByteView bytesOf(std::string_view text) {
  return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Appends raw bytes.
inline void appendBytes(Bytes& out, ByteView bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void appendBytes(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// True when [offset, offset + length) lies inside a buffer of the given size, without
// overflowing.
constexpr bool inBounds(uint64_t size, uint64_t offset, uint64_t length) {
  return offset <= size && length <= size - offset;
}

// A read position over a byte view. Every read checks the remaining length first and throws
// Error naming what was being read when the buffer is too short.
class Cursor {
 public:
  explicit Cursor(ByteView data, size_t pos = 0) : data_(data), pos_(pos) {}

  uint64_t readU(size_t width, const char* what = "integer") {
    if (!inBounds(data_.size(), pos_, width) || width == 0 || width > 8) [[unlikely]]
      fail(width, what);
    const uint64_t value = le::load(data_.data() + pos_, width);
    pos_ += width;
    return value;
  }
  int64_t readS(size_t width, const char* what = "integer") {
    uint64_t value = readU(width, what);
    if (width < 8) {
      const uint64_t sign = uint64_t{1} << (8 * width - 1);
      if (value & sign) value |= ~((sign << 1) - 1);
    }
    return static_cast<int64_t>(value);
  }
  // A view of the next n bytes; the cursor moves past them.
  ByteView readBytes(uint64_t n, const char* what = "bytes");
  void skip(uint64_t n, const char* what = "bytes") { (void)readBytes(n, what); }
  void seek(uint64_t pos);

  size_t pos() const { return pos_; }
  size_t size() const { return data_.size(); }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ >= data_.size(); }
  ByteView data() const { return data_; }

 private:
  [[noreturn]] void fail(uint64_t n, const char* what) const;

  ByteView data_;
  size_t pos_;
};

// Lower-case hexadecimal form of bytes, for messages and logs.
std::string toHex(ByteView bytes);

}  // namespace orvanta
