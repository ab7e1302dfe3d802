// A pak archive moved past a given position: the same entries with every byte of the data
// area, the index and the footer placed shift bytes further into the file, whose start is left
// a hole (a sparse file, so that a game larger than 4 GiB costs no disk space). Every recorded
// position, in the index and in the inline headers, is moved with it, and the index digest
// follows; reading the moved archive must give exactly what the original gives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/counted_string.h"
#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "support/bytes.h"
#include "support/error.h"
#include "support/sha1.h"

namespace orvanta::testing {

inline void writeFarArchive(ByteView archive, uint64_t shift, const std::filesystem::path& path) {
  const PakFooter footer = PakFooter::ofArchive(archive);
  const auto indexAt = static_cast<size_t>(footer.indexOffset);
  Bytes data(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(indexAt));
  const auto moved = [shift](PakEntryRecord record) {
    for (BlockRange& block : record.blocks) {
      block.start += static_cast<int64_t>(shift);
      block.end += static_cast<int64_t>(shift);
    }
    return record;
  };

  Cursor index(archive.subspan(indexAt, static_cast<size_t>(footer.indexSize)));
  Bytes newIndex;
  const size_t mountStart = index.pos();
  (void)CountedString::read(index, "mount point");
  (void)index.readS(4, "entry count");
  appendBytes(newIndex, archive.subspan(indexAt + mountStart, index.pos() - mountStart));
  while (!index.atEnd()) {
    const size_t nameStart = index.pos();
    (void)CountedString::read(index, "entry name");
    appendBytes(newIndex, archive.subspan(indexAt + nameStart, index.pos() - nameStart));
    PakEntryRecord record = moved(PakEntryRecord::read(index));
    // The inline header in front of the entry's bytes, rewritten in place (same length).
    Cursor inlineAt(data, static_cast<size_t>(record.offset));
    Bytes header;
    moved(PakEntryRecord::read(inlineAt)).write(header, PakEntryRecord::Location::Inline);
    std::copy(header.begin(), header.end(), data.begin() + record.offset);
    record.offset += static_cast<int64_t>(shift);
    record.write(newIndex, PakEntryRecord::Location::Index);
  }

  PakFooter far = footer;
  far.indexOffset = static_cast<int64_t>(shift + data.size());
  far.indexSize = static_cast<int64_t>(newIndex.size());
  far.indexDigest = getSHA(newIndex);
  Bytes tail = newIndex;
  tail.push_back(PakFooter::kIndexNotEncrypted);
  far.write(tail);

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.seekp(static_cast<std::streamoff>(shift));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  require(out.good(), "cannot write ", path.string());
}

}  // namespace orvanta::testing
