/*
 * Converts pak footers and entry records between their little-endian bytes and structs. Reading an
 * entry takes two steps on one cursor: readHead consumes the fixed 52 bytes, then readRest
 * continues from exactly there, using the head's compression and block count to decide what
 * follows. Both writers append to a buffer that may already hold data, and end by checking how
 * much they added against the declared layout.
 */
#include <algorithm>

#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "support/utf8.h"

namespace orvanta {

PakFooter PakFooter::read(ByteView bytes) {
  require(bytes.size() == kEncodedSize, "a footer is ", kEncodedSize, " bytes, not ", bytes.size());
  PakFooter footer;
  footer.keptValue = le::getS(bytes, kKeptValueAt, 8);
  footer.indexOffset = le::getS(bytes, kIndexOffsetAt, 8);
  footer.indexSize = le::getS(bytes, kIndexSizeAt, 8);
  std::copy_n(bytes.begin() + kDigestAt, footer.indexDigest.size(), footer.indexDigest.begin());
  return footer;
}

void PakFooter::write(Bytes& out) const {
  const size_t start = out.size();
  le::append(out, static_cast<uint64_t>(keptValue), 8);
  le::append(out, static_cast<uint64_t>(indexOffset), 8);
  le::append(out, static_cast<uint64_t>(indexSize), 8);
  appendBytes(out, indexDigest);
  require(out.size() - start == kEncodedSize, "pak footer layout");
}

PakEntryRecord PakEntryRecord::read(Cursor& cursor) {
  const Head head = readHead(cursor);
  PakEntryRecord r;
  r.offset = head.offset;
  r.size = head.size;
  r.decompSize = head.decompSize;
  r.compression = head.compression;
  // The cursor is already past the digest, so it is copied by its absolute position. readHead has
  // consumed those bytes by then, which keeps the range within the data.
  std::copy_n(cursor.data().begin() + static_cast<ptrdiff_t>(head.digestAt), r.sha1.size(),
              r.sha1.begin());
  r.blockSize = readRest(cursor, head, r.blocks, std::nullopt, "the bytes hold");
  return r;
}

uint32_t PakEntryRecord::readRest(Cursor& cursor, const Head& head, std::vector<BlockRange>& blocks,
                                  std::optional<std::string_view> name, std::string_view holds) {
  // The name is escaped only for a message: a large index reads a record for every file.
  const auto entry = [&] { return name ? "entry " + shownName(*name) : std::string("entry"); };
  const int32_t count = head.blockCount;
  if (!head.compressed()) {
    if (count != 0) throw Error(message("stored ", entry(), " has a block count of ", count));
    cursor.skip(tailSize(false), "entry tail");
    return 0;
  }
  // Checked before anything is appended, so a huge count cannot grow the list. The 5 tail bytes
  // count too: 2 blocks need 2 * 16 + 5 = 37 bytes left. The sign test comes first because the
  // cast would turn a negative count into a huge one.
  if (count < 0 ||
      static_cast<uint64_t>(count) * kBlockRangeSize + tailSize(true) > cursor.remaining()) {
    throw Error(message(entry(), " lists ", count, " blocks, more than ", holds));
  }
  for (int32_t i = 0; i < count; ++i) {
    BlockRange& b = blocks.emplace_back();
    b.start = cursor.readS(8, "block start");
    b.end = cursor.readS(8, "block end");
  }
  cursor.skip(kEncryptedSize, "entry tail");
  return static_cast<uint32_t>(cursor.readU(kBlockSizeSize, "entry block size"));
}

std::optional<BlockRange> PakEntryRecord::storedBytes(int64_t offset, int64_t size) {
  BlockRange range;
  // For offset 100 and size 10 the range is 153 to 163. Only overflow is caught here; negative
  // arguments are not refused.
  if (__builtin_add_overflow(offset, static_cast<int64_t>(kStoredSize), &range.start) ||
      __builtin_add_overflow(range.start, size, &range.end)) {
    return std::nullopt;
  }
  return range;
}

void PakEntryRecord::write(Bytes& out, Location location) const {
  const size_t start = out.size();
  le::append(out, location == Location::Index ? static_cast<uint64_t>(offset) : 0, 8);
  le::append(out, static_cast<uint64_t>(size), 8);
  le::append(out, static_cast<uint64_t>(decompSize), 8);
  le::append(out, static_cast<uint32_t>(compression), 4);
  appendBytes(out, sha1);
  le::append(out, compressed() ? blocks.size() : 0, 4);
  if (compressed()) {
    for (const BlockRange& b : blocks) {
      le::append(out, static_cast<uint64_t>(b.start), 8);
      le::append(out, static_cast<uint64_t>(b.end), 8);
    }
  }
  out.push_back(0);  // not encrypted
  if (compressed()) le::append(out, blockSize, kBlockSizeSize);
  // With 2 blocks a compressed record takes 52 + 32 + 1 + 4 = 89 bytes.
  require(out.size() - start == encodedSize(), "pak entry record layout");
}

}  // namespace orvanta
