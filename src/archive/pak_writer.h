// Writing pak archives: the general writer (entries in, archive bytes out) and the patch
// archive of a ROM's replaced files. The layout is the one rom.h reads: data records (inline
// header, then the stored bytes or the zlib blocks), the index, one zero byte (index not
// encrypted), the 44-byte footer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/rom.h"
#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "support/bytes.h"

namespace orvanta {

// Files are compressed in chunks of this many bytes, each its own zlib stream.
constexpr size_t kPakBlockSize = PakEntryRecord::kBlockSize;
// Footer's first 8 bytes in the engine's layout: magic 0x5A6F12E1, then format version 4.
constexpr int64_t kPakKeptValue = PakFooter::kKeptValue;

struct PakWriteEntry {
  std::string name;  // written as is into the index
  ByteView bytes;    // the file's bytes; must outlive the call
  bool compressed = false;
};

// Archive bytes holding the entries in order, under mountPoint, with keptValue as the
// footer's first 8 bytes.
Bytes writePak(std::string_view mountPoint, int64_t keptValue,
               std::span<const PakWriteEntry> entries);

struct CompressedFile {
  Bytes bytes;                                        // every block, one after another
  std::vector<std::pair<uint64_t, uint64_t>> blocks;  // (start, end) within bytes
};
// The data cut into kPakBlockSize chunks, each deflated at the default level.
CompressedFile compressFile(ByteView data);
// UTF-8 bytes of text followed by one NUL.
Bytes pakString(std::string_view text);
// value as a little-endian signed integer of size bytes.
Bytes pakInt(int64_t value, size_t size = 4);

// (mount point to write, common directory) for the ROM's replaced files.
std::pair<std::string, std::string> getBaseDir(const ROM& rom);
// The patch archive of the ROM's replaced files, as bytes.
Bytes buildPakBytes(const ROM& rom);
// Writes the patch archive to output, creating or replacing it. The file appears whole or not
// at all: the bytes go to a temporary file beside it that is then renamed.
void buildPak(const ROM& rom, const std::filesystem::path& output);

}  // namespace orvanta
