// Archive fixtures built in code with the project's own writer, and damage helpers.
#pragma once

#include <zlib.h>

#include <algorithm>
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

// One zlib stream of n zero bytes, compressed a piece at a time: n may be far larger than
// what the test should hold in memory.
inline Bytes zlibOfZeros(uint64_t n, int level = Z_BEST_COMPRESSION) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) throw Error("zlib cannot start deflating");
  const Bytes zeros(1 << 20, 0);
  Bytes out;
  Bytes buffer(1 << 16);
  uint64_t left = n;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(piece);
    left -= piece;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), buffer.begin(), buffer.end() - z.avail_out);
    } while (z.avail_out == 0 || (left == 0 && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  return out;
}

// An archive of n compressed entries, G/0 to G/<n-1>, that all point at one zlib block and
// record decompSize as their size. Each has an inline header matching its record (they all
// share one), so the archive is sound in every other way.
inline Bytes sharedBlockPak(const Bytes& block, int64_t decompSize, size_t n) {
  const uint64_t headerSize = 57 + 16;  // one block
  Bytes tail;
  le::append(tail, block.size(), 8);
  le::append(tail, static_cast<uint64_t>(decompSize), 8);
  le::append(tail, 1, 4);
  appendBytes(tail, getSHA(block));
  le::append(tail, 1, 4);
  le::append(tail, headerSize, 8);
  le::append(tail, headerSize + block.size(), 8);
  tail.push_back(0);
  le::append(tail, kPakBlockSize, 4);
  Bytes data(8, 0);
  appendBytes(data, tail);
  appendBytes(data, block);

  Bytes index;
  const auto counted = [&](const std::string& text) {
    const Bytes body = pakString(text);
    le::append(index, body.size(), 4);
    appendBytes(index, body);
  };
  counted("../../../");
  le::append(index, n, 4);
  for (size_t i = 0; i < n; ++i) {
    counted("G/" + std::to_string(i));
    le::append(index, 0, 8);
    appendBytes(index, tail);
  }
  Bytes out = std::move(data);
  const uint64_t indexAt = out.size();
  appendBytes(out, index);
  out.push_back(0);
  le::append(out, static_cast<uint64_t>(kPakKeptValue), 8);
  le::append(out, indexAt, 8);
  le::append(out, index.size(), 8);
  appendBytes(out, getSHA(index));
  return out;
}

}  // namespace orvanta::testing
