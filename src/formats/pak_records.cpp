/*
 * Turns pak footers and entry records into little-endian bytes and back. The footer is read at
 * fixed offsets, the entry through a cursor that moves on field by field, so its reads must keep
 * the order in which write appends. Both writers append to the end of out, then compare the length
 * added with the layout's size; a mismatch throws with the bytes already in out.
 */
#include <algorithm>

#include "formats/pak_entry.h"
#include "formats/pak_footer.h"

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
  PakEntryRecord r;
  r.offset = cursor.readS(8, "entry offset");
  r.size = cursor.readS(8, "entry size");
  r.decompSize = cursor.readS(8, "entry uncompressed size");
  r.compression = static_cast<int32_t>(cursor.readS(4, "entry compression"));
  const ByteView sha = cursor.readBytes(r.sha1.size(), "entry digest");
  std::copy(sha.begin(), sha.end(), r.sha1.begin());
  const int64_t count = cursor.readS(4, "entry block count");
  // A stored entry still carries the count field, as 0, but neither block ranges nor a block size,
  // so it ends with the encryption byte.
  if (!r.compressed()) {
    require(count == 0, "stored entry has a block count of ", count);
    cursor.skip(kEncryptedSize, "entry tail");
    return r;
  }
  // Checked before the resize, so that a corrupt count cannot ask for a huge allocation. Each
  // range takes 16 bytes: 3 blocks need 48, plus the tail after them.
  require(count >= 0 &&
              static_cast<uint64_t>(count) * kBlockRangeSize + tailSize(true) <= cursor.remaining(),
          "entry lists ", count, " blocks, more than the bytes hold");
  r.blocks.resize(static_cast<size_t>(count));
  for (BlockRange& b : r.blocks) {
    b.start = cursor.readS(8, "block start");
    b.end = cursor.readS(8, "block end");
  }
  cursor.skip(kEncryptedSize, "entry tail");
  r.blockSize = static_cast<uint32_t>(cursor.readU(kBlockSizeSize, "entry block size"));
  return r;
}

void PakEntryRecord::write(Bytes& out, Location location) const {
  const size_t start = out.size();
  // Outside the index the offset is written as 0; the other fields are the same in both places.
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
  require(out.size() - start == encodedSize(), "pak entry record layout");
}

}  // namespace orvanta
