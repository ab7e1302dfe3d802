/*
 * Turns a list of files into pak archive bytes, and builds such a list from the files replaced in
 * a ROM. buildPak gets its bytes from buildPakBytes, which takes the shared directory from
 * getBaseDir, strips it from each path and hands the rest to writePak. That grows the data area
 * and the index side by side, so that each record's offset is the data area's length at that
 * moment, then joins them and appends the footer.
 */
#include "archive/pak_writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

#include "formats/counted_string.h"
#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "support/files.h"
#include "support/paths.h"

namespace orvanta {

Bytes pakString(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes pakInt(int64_t value, size_t size) { return le::encode(static_cast<uint64_t>(value), size); }

CompressedFile compressFile(ByteView data) {
  // The buffer grows with what the blocks take, not by the bound of every block: that bound
  // is more than the file itself.
  CompressedFile out;
  // Empty data gives no blocks; otherwise only the last block can be shorter than kPakBlockSize.
  for (size_t at = 0; at < data.size(); at += kPakBlockSize) {
    const size_t length = std::min(kPakBlockSize, data.size() - at);
    const size_t start = out.bytes.size();
    uLongf room = compressBound(static_cast<uLong>(length));
    out.bytes.resize(start + room);
    const int rc = compress2(out.bytes.data() + start, &room, data.data() + at,
                             static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
    require(rc == Z_OK, "zlib failed to compress a block");
    // compress2 has set room to the bytes it really wrote, so this drops the unused part of the
    // bound and the next block follows directly.
    out.bytes.resize(start + room);
    out.blocks.emplace_back(start, out.bytes.size());
  }
  return out;
}

Bytes writePak(std::string_view mountPoint, int64_t keptValue,
               std::span<const PakWriteEntry> entries) {
  Bytes dataArea;
  Bytes index;
  CountedString::write(index, mountPoint);
  le::append(index, entries.size(), 4);
  for (const PakWriteEntry& entry : entries) {
    PakEntryRecord record;
    record.offset = static_cast<int64_t>(dataArea.size());
    record.decompSize = static_cast<int64_t>(entry.bytes.size());
    CompressedFile compressed;
    if (entry.compressed) {
      compressed = compressFile(entry.bytes);
      record.size = static_cast<int64_t>(compressed.bytes.size());
      record.compression = PakEntryRecord::kZlib;
      record.sha1 = getSHA(compressed.bytes);
      // Block ranges count from the archive's start, past the inline header, whose length depends
      // on the block count. With offset 1000 and a 100-byte header, a block at (0, 50) becomes
      // (1100, 1150).
      const uint64_t blockBase = static_cast<uint64_t>(record.offset) +
                                 PakEntryRecord::encodedSize(true, compressed.blocks.size());
      for (const auto& [start, end] : compressed.blocks) {
        record.blocks.push_back(
            {static_cast<int64_t>(blockBase + start), static_cast<int64_t>(blockBase + end)});
      }
      record.blockSize = static_cast<uint32_t>(std::min<size_t>(entry.bytes.size(), kPakBlockSize));
    } else {
      record.size = record.decompSize;
      record.sha1 = getSHA(entry.bytes);
    }
    CountedString::write(index, entry.name);
    // Both copies need the finished record: size, digest and blocks must be set before this.
    record.write(index, PakEntryRecord::Location::Index);
    record.write(dataArea, PakEntryRecord::Location::Inline);
    appendBytes(dataArea, entry.compressed ? ByteView(compressed.bytes) : entry.bytes);
  }
  PakFooter footer;
  footer.keptValue = keptValue;
  // Taken before dataArea is moved from below: the index starts where the data ends.
  footer.indexOffset = static_cast<int64_t>(dataArea.size());
  footer.indexSize = static_cast<int64_t>(index.size());
  footer.indexDigest = getSHA(index);
  Bytes out = std::move(dataArea);
  out.reserve(out.size() + index.size() + 1 + PakFooter::kEncodedSize);
  appendBytes(out, index);
  out.push_back(PakFooter::kIndexNotEncrypted);
  footer.write(out);
  return out;
}

// Cuts the longest common prefix back to a whole directory: Game/Maps/a and Game/Music/b share
// "Game/M", which gives "Game/". A single file gives its own directory, and no replaced file gives
// an empty one.
std::pair<std::string, std::string> getBaseDir(const ROM& rom) {
  std::string prefix;
  bool first = true;
  for (const CachedFile& file : rom.data()) {
    if (!file.isPatched) continue;
    if (first) {
      prefix = file.path;
      first = false;
      continue;
    }
    size_t n = 0;
    while (n < prefix.size() && n < file.path.size() && prefix[n] == file.path[n]) ++n;
    prefix.resize(n);
  }
  std::string common;
  const size_t cut = prefix.find_last_of("/\\");
  if (cut != std::string::npos) {
    common = prefix.substr(0, cut);
    // Separators standing together at the cut are dropped with it.
    while (!common.empty() && (common.back() == '/' || common.back() == '\\')) common.pop_back();
    if (!common.empty() && common.back() != '/') common += '/';
  }
  return {rom.baseDir + common, common};
}

Bytes buildPakBytes(const ROM& rom) {
  const auto [mountPoint, common] = getBaseDir(rom);
  std::vector<PakWriteEntry> entries;
  for (const CachedFile& file : rom.data()) {
    if (!file.isPatched) continue;
    // Looked up only to keep the compression choice of the base archive's entry.
    const PakEntry* entry = rom.findEntry(file.path);
    require(entry != nullptr, file.path, " is not in the base archive");
    entries.push_back(
        PakWriteEntry{file.path.substr(common.size()), file.bytes, entry->isComp != 0});
  }
  return writePak(mountPoint, rom.footer().keptValue, entries);
}

void buildPak(const ROM& rom, const std::filesystem::path& output) {
  // The bytes are complete before writing starts, so a failure while building leaves output
  // untouched.
  writeFileAtomically(output, buildPakBytes(rom));
}

}  // namespace orvanta
