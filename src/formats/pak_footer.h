// The pak footer, the last 44 bytes of an archive (little-endian):
//
//   0   8   kept value: in the engine's layout the magic number and the format version, 4
//           bytes each; read as one value and written back unchanged into patch archives
//   8   8   index offset, the absolute position of the archive index
//   16  8   index size in bytes
//   24  20  SHA-1 of the index's bytes
//
// A writer puts one zero byte (the index is not encrypted) between the index and the footer;
// readers never look at it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/bytes.h"
#include "support/sha1.h"

namespace orvanta {

struct PakFooter {
  static constexpr size_t kEncodedSize = 44;
  // Magic 0x5A6F12E1, then format version 4.
  static constexpr int64_t kKeptValue = 0x00000004'5A6F12E1;
  // The byte between the index and the footer.
  static constexpr uint8_t kIndexNotEncrypted = 0;
  static constexpr size_t kKeptValueAt = 0;
  static constexpr size_t kIndexOffsetAt = 8;
  static constexpr size_t kIndexSizeAt = 16;
  static constexpr size_t kDigestAt = 24;

  int64_t keptValue = 0;
  int64_t indexOffset = 0;
  int64_t indexSize = 0;
  Sha1 indexDigest{};

  // The footer in bytes, which must hold exactly kEncodedSize of them.
  static PakFooter read(ByteView bytes);
  // The footer at the end of a whole archive; throws when it is shorter than the footer.
  static PakFooter ofArchive(ByteView archive) {
    require(archive.size() >= kEncodedSize, "archive of ", archive.size(),
            " bytes is shorter than its ", kEncodedSize, "-byte footer");
    return read(archive.last(kEncodedSize));
  }
  void write(Bytes& out) const;
};

}  // namespace orvanta
