#include "archive/pak_writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "support/paths.h"
#include "support/platform.h"

namespace orvanta {
namespace {

// Widths of the inline header's fields; the reader in rom.cpp skips the same layout.
constexpr size_t kOffsetWidth = 8;

void appendCountedString(Bytes& out, std::string_view text) {
  const Bytes body = pakString(text);
  le::append(out, body.size(), 4);
  appendBytes(out, body);
}

// The inline header of one data record from its size field on (everything but the 8-byte
// offset), as the index repeats it; blockBase is the absolute position of the first block.
Bytes inlineHeaderTail(ByteView bytes, const CompressedFile* compressed, uint64_t blockBase) {
  Bytes h;
  if (compressed == nullptr) {
    le::append(h, bytes.size(), 8);
    le::append(h, bytes.size(), 8);
    le::append(h, 0, 4);
    const Sha1 digest = getSHA(bytes);
    appendBytes(h, digest);
    h.insert(h.end(), 5, 0);
    return h;
  }
  le::append(h, compressed->bytes.size(), 8);
  le::append(h, bytes.size(), 8);
  le::append(h, 1, 4);
  const Sha1 digest = getSHA(compressed->bytes);
  appendBytes(h, digest);
  le::append(h, compressed->blocks.size(), 4);
  for (const auto& [start, end] : compressed->blocks) {
    le::append(h, blockBase + start, 8);
    le::append(h, blockBase + end, 8);
  }
  h.push_back(0);
  le::append(h, std::min<size_t>(bytes.size(), kPakBlockSize), 4);
  return h;
}

// Size of a compressed record's inline header with n blocks.
constexpr uint64_t compressedHeaderSize(size_t n) { return 57 + 16 * uint64_t{n}; }

}  // namespace

Bytes pakString(std::string_view text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes pakInt(int64_t value, size_t size) { return le::encode(static_cast<uint64_t>(value), size); }

CompressedFile compressFile(ByteView data) {
  CompressedFile out;
  const size_t chunks = (data.size() + kPakBlockSize - 1) / kPakBlockSize;
  out.bytes.reserve(
      static_cast<size_t>(compressBound(static_cast<uLong>(std::min(data.size(), kPakBlockSize)))) *
      chunks);
  for (size_t at = 0; at < data.size(); at += kPakBlockSize) {
    const size_t length = std::min(kPakBlockSize, data.size() - at);
    const size_t start = out.bytes.size();
    uLongf room = compressBound(static_cast<uLong>(length));
    out.bytes.resize(start + room);
    const int rc = compress2(out.bytes.data() + start, &room, data.data() + at,
                             static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
    require(rc == Z_OK, "zlib failed to compress a block");
    out.bytes.resize(start + room);
    out.blocks.emplace_back(start, out.bytes.size());
  }
  return out;
}

Bytes writePak(std::string_view mountPoint, int64_t keptValue,
               std::span<const PakWriteEntry> entries) {
  Bytes dataArea;
  Bytes index;
  appendCountedString(index, mountPoint);
  le::append(index, entries.size(), 4);
  for (const PakWriteEntry& entry : entries) {
    const uint64_t start = dataArea.size();
    appendCountedString(index, entry.name);
    le::append(index, start, kOffsetWidth);
    dataArea.insert(dataArea.end(), kOffsetWidth, 0);
    if (entry.compressed) {
      const CompressedFile compressed = compressFile(entry.bytes);
      const uint64_t blockBase = start + compressedHeaderSize(compressed.blocks.size());
      const Bytes tail = inlineHeaderTail(entry.bytes, &compressed, blockBase);
      appendBytes(index, tail);
      appendBytes(dataArea, tail);
      appendBytes(dataArea, compressed.bytes);
    } else {
      const Bytes tail = inlineHeaderTail(entry.bytes, nullptr, 0);
      appendBytes(index, tail);
      appendBytes(dataArea, tail);
      appendBytes(dataArea, entry.bytes);
    }
  }
  const Sha1 digest = getSHA(index);
  Bytes out = std::move(dataArea);
  const uint64_t indexOffset = out.size();
  out.reserve(out.size() + index.size() + 1 + ROM::kFooterSize);
  appendBytes(out, index);
  out.push_back(0);  // the index is not encrypted
  le::append(out, static_cast<uint64_t>(keptValue), 8);
  le::append(out, indexOffset, 8);
  le::append(out, index.size(), 8);
  appendBytes(out, digest);
  return out;
}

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
    const PakEntry* entry = rom.findEntry(file.path);
    require(entry != nullptr, file.path, " is not in the base archive");
    entries.push_back(
        PakWriteEntry{file.path.substr(common.size()), file.bytes, entry->isComp != 0});
  }
  return writePak(mountPoint, rom.unknown, entries);
}

void buildPak(const ROM& rom, const std::filesystem::path& output) {
  writeFileAtomically(output, buildPakBytes(rom));
}

void ROM::buildPak(const std::filesystem::path& output) const { orvanta::buildPak(*this, output); }

std::pair<std::string, std::string> ROM::getBaseDir() const { return orvanta::getBaseDir(*this); }

void writeFileAtomically(const std::filesystem::path& path, ByteView bytes) {
  std::filesystem::path temp = path;
  temp += ".partial-" + std::to_string(std::random_device{}() & 0xFFFFFF);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw Error("cannot create " + utf8Of(temp));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw Error("cannot write " + utf8Of(path));
    }
  }
  try {
    platform::replaceFile(temp, path);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace orvanta
