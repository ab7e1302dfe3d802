// The pak entry record. The archive index holds one per file, after the file's name (a counted
// string); the data area repeats it without the name in front of the file's bytes, as the
// inline header, with the offset written as 0. Little-endian:
//
//   0        8     offset: absolute position of the inline header (0 in the inline header)
//   8        8     size stored (the compressed length for a compressed entry)
//   16       8     uncompressed size
//   24       4     compression: 0 stored, anything else zlib blocks (writers use 1)
//   28       20    SHA-1 of the stored bytes
//   48       4     block count, 0 for a stored entry
//   52       16n   compressed only: each block's start and end, absolute, end exclusive
//   52+16n   1     encryption flag, 0
//   53+16n   4     compressed only: block size, the smaller of the size and 65536
//
// A stored entry's record is 53 bytes and its bytes follow it; a compressed entry's is
// 57 + 16n bytes, and its blocks follow it one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/bytes.h"
#include "support/sha1.h"

namespace orvanta {

struct BlockRange {
  int64_t start = 0;  // absolute, inclusive
  int64_t end = 0;    // absolute, exclusive
};

struct PakEntryRecord {
  // Where the record stands: the index writes the offset, the inline header writes 0.
  enum class Location { Index, Inline };

  static constexpr size_t kOffsetAt = 0;
  static constexpr size_t kSizeAt = 8;
  static constexpr size_t kDecompSizeAt = 16;
  static constexpr size_t kCompressionAt = 24;
  static constexpr size_t kDigestAt = 28;
  static constexpr size_t kBlockCountAt = 48;
  static constexpr size_t kBlocksAt = 52;
  static constexpr size_t kBlockRangeSize = 16;
  static constexpr size_t kEncryptedSize = 1;
  static constexpr size_t kBlockSizeSize = 4;
  // A stored record: the block count and the encryption flag end it.
  static constexpr size_t kStoredSize = kBlocksAt + kEncryptedSize;
  // Files are compressed in chunks of this many bytes, each its own zlib stream.
  static constexpr size_t kBlockSize = 65536;
  // Written into the compression field of a compressed entry.
  static constexpr int32_t kZlib = 1;

  // The encoded length of a record with blockCount blocks.
  static constexpr uint64_t encodedSize(bool compressed, uint64_t blockCount) {
    return compressed ? kBlocksAt + kBlockRangeSize * blockCount + kEncryptedSize + kBlockSizeSize
                      : kStoredSize;
  }
  // What follows the blocks of a compressed record, and the block count of a stored one.
  static constexpr size_t tailSize(bool compressed) {
    return compressed ? kEncryptedSize + kBlockSizeSize : kEncryptedSize;
  }

  int64_t offset = 0;
  int64_t size = 0;
  int64_t decompSize = 0;
  int32_t compression = 0;
  Sha1 sha1{};
  std::vector<BlockRange> blocks;  // compressed entries only
  uint32_t blockSize = 0;          // compressed entries only

  bool compressed() const { return compression != 0; }
  uint64_t encodedSize() const { return encodedSize(compressed(), blocks.size()); }
  // Reads a record (without the name) at the cursor. Throws when it is cut off, or when a
  // stored record has a block count other than 0.
  static PakEntryRecord read(Cursor& cursor);

  // The same in steps, for a reader of many records (the archive index) that keeps their
  // blocks in one list of its own and leaves the digest where it lies.
  // The fields before the blocks, with where the digest lies instead of its bytes.
  struct Head {
    int64_t offset = 0;
    int64_t size = 0;
    int64_t decompSize = 0;
    int32_t compression = 0;
    int32_t blockCount = 0;
    size_t digestAt = 0;  // a position of the cursor's bytes
    bool compressed() const { return compression != 0; }
  };
  // Reads the fields up to the blocks: in place when the cursor holds them all (the common
  // case, taken for every record of a large index), else field by field, so that the error
  // names the field that is cut off.
  static Head readHead(Cursor& cursor) {
    Head h;
    h.digestAt = cursor.pos() + kDigestAt;
    if (cursor.remaining() >= kBlocksAt) {
      const uint8_t* p = cursor.data().data() + cursor.pos();
      h.offset = static_cast<int64_t>(le::load(p + kOffsetAt, 8));
      h.size = static_cast<int64_t>(le::load(p + kSizeAt, 8));
      h.decompSize = static_cast<int64_t>(le::load(p + kDecompSizeAt, 8));
      h.compression = static_cast<int32_t>(static_cast<uint32_t>(le::load(p + kCompressionAt, 4)));
      h.blockCount = static_cast<int32_t>(static_cast<uint32_t>(le::load(p + kBlockCountAt, 4)));
      cursor.skip(kBlocksAt);
      return h;
    }
    h.offset = cursor.readS(8, "entry offset");
    h.size = cursor.readS(8, "entry size");
    h.decompSize = cursor.readS(8, "entry uncompressed size");
    h.compression = static_cast<int32_t>(cursor.readS(4, "entry compression"));
    cursor.skip(Sha1().size(), "entry digest");
    h.blockCount = static_cast<int32_t>(cursor.readS(4, "entry block count"));
    return h;
  }
  // Reads the rest of the record whose head was read: appends a compressed record's blocks to
  // blocks and returns its block size; checks that a stored record counts no blocks and
  // returns 0. Errors name the record as "entry", followed by name (as messages show a name)
  // when there is one; a block list too long for the bytes left is "more than <holds>" ("the
  // index holds").
  static uint32_t readRest(Cursor& cursor, const Head& head, std::vector<BlockRange>& blocks,
                           std::optional<std::string_view> name, std::string_view holds);
  // Where a stored entry's bytes lie: after its inline header at offset. Empty when a bound
  // overflows.
  static std::optional<BlockRange> storedBytes(int64_t offset, int64_t size);
  // Appends the record (without the name) as it stands at location.
  void write(Bytes& out, Location location) const;
};

}  // namespace orvanta
