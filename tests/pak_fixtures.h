// Archive fixtures built in code with the project's own writer, and damage helpers.
#pragma once

#include <string>
#include <vector>

#include "archive/pak_writer.h"
#include "archive/rom.h"
#include "support/bytes.h"
#include "support/sha1.h"

namespace orvanta::testing {

struct FixtureFile {
  std::string name;
  Bytes bytes;
  bool compressed = false;
};

inline Bytes makePak(const std::vector<FixtureFile>& files,
                     const std::string& mountPoint = "../../../") {
  std::vector<PakWriteEntry> entries;
  for (const auto& f : files) entries.push_back({f.name, f.bytes, f.compressed});
  return writePak(mountPoint, kPakKeptValue, entries);
}

// Bytes that compress but not to nothing: a repeating pattern with a counter in it.
inline Bytes patternBytes(size_t n, uint32_t salt = 0) {
  Bytes out(n);
  uint32_t x = 2463534242u ^ salt;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    out[i] = static_cast<uint8_t>((i % 7 == 0) ? (x & 0xFF) : ('a' + i % 23));
  }
  return out;
}

inline int64_t indexOffset(const Bytes& pak) { return le::getS(pak, pak.size() - 36, 8); }
inline int64_t indexSize(const Bytes& pak) { return le::getS(pak, pak.size() - 28, 8); }

// Recomputes the footer's index digest, so that a damaged index passes the digest check and
// the damage itself is what the reader meets.
inline void reseal(Bytes& pak) {
  const auto off = static_cast<size_t>(indexOffset(pak));
  const auto size = static_cast<size_t>(indexSize(pak));
  const Sha1 digest = getSHA(ByteView(pak).subspan(off, size));
  std::copy(digest.begin(), digest.end(), pak.end() - 20);
}

}  // namespace orvanta::testing
