// Archive fixtures built in code with the project's own writer, and damage helpers.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/pak_writer.h"
#include "archive/rom.h"
#include "formats/counted_string.h"
#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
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

inline int64_t indexOffset(const Bytes& pak) { return PakFooter::ofArchive(pak).indexOffset; }
inline int64_t indexSize(const Bytes& pak) { return PakFooter::ofArchive(pak).indexSize; }

// Recomputes the footer's index digest, so that a damaged index passes the digest check and
// the damage itself is what the reader meets.
inline void reseal(Bytes& pak) {
  PakFooter footer = PakFooter::ofArchive(pak);
  footer.indexDigest = getSHA(ByteView(pak).subspan(static_cast<size_t>(footer.indexOffset),
                                                    static_cast<size_t>(footer.indexSize)));
  Bytes encoded;
  footer.write(encoded);
  std::copy(encoded.begin(), encoded.end(), pak.end() - PakFooter::kEncodedSize);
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
  PakEntryRecord record;
  record.size = static_cast<int64_t>(block.size());
  record.decompSize = decompSize;
  record.compression = PakEntryRecord::kZlib;
  record.sha1 = getSHA(block);
  const auto headerSize = static_cast<int64_t>(PakEntryRecord::encodedSize(true, 1));
  record.blocks = {{headerSize, headerSize + static_cast<int64_t>(block.size())}};
  record.blockSize = PakEntryRecord::kBlockSize;
  Bytes data;
  record.write(data, PakEntryRecord::Location::Inline);
  appendBytes(data, block);

  Bytes index;
  CountedString::write(index, "../../../");
  le::append(index, n, 4);
  for (size_t i = 0; i < n; ++i) {
    CountedString::write(index, "G/" + std::to_string(i));
    record.write(index, PakEntryRecord::Location::Index);
  }
  Bytes out = std::move(data);
  const PakFooter footer{PakFooter::kKeptValue, static_cast<int64_t>(out.size()),
                         static_cast<int64_t>(index.size()), getSHA(index)};
  appendBytes(out, index);
  out.push_back(PakFooter::kIndexNotEncrypted);
  footer.write(out);
  return out;
}

}  // namespace orvanta::testing
