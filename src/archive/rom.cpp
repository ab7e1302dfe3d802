#include "archive/rom.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>

#include "archive/pak_writer.h"
#include "formats/counted_string.h"
#include "formats/pak_footer.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/uninitialized.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// A vector's elements from the last back, with its size. (Spelled out: the reverse view of
// the standard library does not compile with clang 14, which builds the fuzz targets.)
template <typename T>
struct Backwards {
  const std::vector<T>& items;
  auto begin() const { return items.rbegin(); }
  auto end() const { return items.rend(); }
  size_t size() const { return items.size(); }
};

// An archive file kept open for the ROM's life. Where the platform maps it, the index is read
// in place and blocks are copied out of the mapping; on the web each range is read from the
// file.
class FileSource final : public ArchiveSource {
 public:
  explicit FileSource(const std::filesystem::path& path) : path_(utf8Of(path)), file_(path) {}

  uint64_t size() const override { return file_.size(); }
  void read(uint64_t pos, std::span<uint8_t> out) override {
    require(inBounds(file_.size(), pos, out.size()), "read of ", out.size(), " bytes at ", pos,
            " passes the end of ", path_);
    file_.read(pos, out);
  }
  void readAlone(uint64_t pos, std::span<uint8_t> out) override {
    require(inBounds(file_.size(), pos, out.size()), "read of ", out.size(), " bytes at ", pos,
            " passes the end of ", path_);
    file_.readAlone(pos, out);
  }
  std::optional<ByteView> view(uint64_t pos, uint64_t n) const override {
    if (file_.data() == nullptr) return std::nullopt;
    require(inBounds(file_.size(), pos, n), "view of ", n, " bytes at ", pos, " passes the end of ",
            path_);
    return ByteView(file_.data() + pos, static_cast<size_t>(n));
  }
  void release(uint64_t pos, uint64_t n) const override { file_.release(pos, n); }
  void checkUnchanged() const override { file_.checkUnchanged(); }

 private:
  const std::string path_;
  const platform::ReadOnlyFile file_;
};

class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  void read(uint64_t pos, std::span<uint8_t> out) override {
    const ByteView bytes = *view(pos, out.size());
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size());
  }
  std::optional<ByteView> view(uint64_t pos, uint64_t n) const override {
    require(inBounds(bytes_.size(), pos, n), "read of ", n, " bytes at ", pos,
            " passes the end of the archive");
    return ByteView(bytes_.data() + pos, static_cast<size_t>(n));
  }

 private:
  Bytes bytes_;
};

constexpr const char* kDigestMismatch = "index digest does not match the index";

// A range of the archive as the length of a buffer that holds it. Where memory is addressed in
// 32 bits (WebAssembly), an archive, and so a range a damaged index names, can be longer than
// any buffer.
size_t bufferLength(uint64_t n, const char* what) {
  const auto length = static_cast<size_t>(n);
  require(length == n, what, " of ", n, " bytes is larger than this system's memory");
  return length;
}

// Thrown by inflateBlock when a block would pass the limit it was given, which readEntry
// tells apart from a damaged stream.
class PastLimit : public Error {
 public:
  using Error::Error;
};

// Output is handed to zlib this many bytes at a time: the work is charged and the limit
// checked after each step, so neither is passed by more than one step.
constexpr size_t kInflateStep = 256 * 1024;

constexpr const char* kTooMuchWork =
    "reading the archive takes more work than an archive of its size can need: its entries "
    "share or overlap their blocks";

// Inflates one block, a complete zlib stream, as part of a file of which `had` bytes came
// before it. Bytes after the stream's end are ignored. They pass through window (kInflateStep
// bytes) and are appended to out, when given (which then holds the `had` bytes and has room for
// limit + 1, so that it never moves), or else only counted. Returns the file's size so far. Fails
// when the stream is damaged or incomplete, when the file would pass limit (PastLimit), or when the
// bytes produced would pass the work left, from which they are taken.
uint64_t inflateBlock(ByteView in, Bytes* out, uint8_t* window, uint64_t had, uint64_t limit,
                      size_t blockNumber, uint64_t& work) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw Error("zlib cannot start inflating");
  struct Guard {
    z_stream* z;
    ~Guard() { inflateEnd(z); }
  } guard{&z};
  z.next_in = const_cast<Bytef*>(in.data());
  require(in.size() <= UINT32_MAX, "block ", blockNumber, " is too large");
  z.avail_in = static_cast<uInt>(in.size());
  uint64_t size = had;
  for (;;) {
    // One byte of room past the limit tells a stream that ends at it from one that goes on.
    const size_t room = static_cast<size_t>(std::min<uint64_t>(limit + 1 - size, kInflateStep));
    // Through the window, not straight into out: out's room would have to be zeroed first, a
    // whole step of it for a block that mostly fills a quarter.
    z.next_out = window;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = room - z.avail_out;
    if (out != nullptr) out->insert(out->end(), window, window + got);
    size += got;
    if (got > work) throw TooMuchWork(kTooMuchWork);
    work -= got;
    if (size > limit) {
      throw PastLimit("block " + std::to_string(blockNumber) + " inflates past " +
                      std::to_string(limit) + " bytes");
    }
    if (rc == Z_STREAM_END) return size;
    if (rc != Z_OK) {
      throw Error("block " + std::to_string(blockNumber) + " is not a complete zlib stream");
    }
  }
}

}  // namespace

std::string_view baseName(std::string_view path) {
  // Eight bytes at a time from the end: each byte that is a separator sets its top bit in the
  // mask, and the highest one is the last separator of the word.
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  const auto zeroBytes = [](uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  const auto* bytes = reinterpret_cast<const uint8_t*>(path.data());
  size_t i = path.size();
  for (; i >= 8; i -= 8) {
    const uint64_t word = le::load(bytes + i - 8, 8);
    const uint64_t separators = zeroBytes(word ^ 0x2f2f2f2f2f2f2f2full) |  // '/'
                                zeroBytes(word ^ 0x5c5c5c5c5c5c5c5cull);   // backslash
    if (separators != 0) {
      return path.substr(i - 8 + static_cast<size_t>(63 - std::countl_zero(separators)) / 8 + 1);
    }
  }
  while (i > 0 && path[i - 1] != '/' && path[i - 1] != '\\') --i;
  return path.substr(i);
}

ROM::ROM(const std::filesystem::path& fileName, const std::vector<std::filesystem::path>& patches)
    : out_(&std::cout) {
  description_ = utf8Of(fileName);
  try {
    source_ = std::make_unique<FileSource>(fileName);
    load();
  } catch (const Error& e) {
    // An error that names the archive already (it changed while it was read) is not prefixed
    // with its name again.
    if (std::string_view(e.what()).starts_with(description_)) throw;
    throw Error(description_ + ": " + e.what());
  }
  for (const auto& patch : patches) patches_.push_back(std::make_unique<ROM>(patch));
}

ROM::ROM(Bytes archive, std::vector<Bytes> patches) : out_(&std::cout) {
  description_ = "archive in memory";
  source_ = std::make_unique<MemorySource>(std::move(archive));
  load();
  for (auto& patch : patches) patches_.push_back(std::make_unique<ROM>(std::move(patch)));
}

ROM::ROM(std::unique_ptr<ArchiveSource> source, std::vector<std::unique_ptr<ROM>> patches,
         std::string description)
    : source_(std::move(source)),
      patches_(std::move(patches)),
      description_(std::move(description)),
      out_(&std::cout) {
  load();
}

ROM::~ROM() = default;

void ROM::load() {
  unchanged([this] {
    readFooterAndIndex();
    return true;
  });
  if (!indexCopy_.empty()) keepNames();
  // Everything is taken out of the index now; its names are read again only to tell apart
  // paths that hash alike.
  source_->release(static_cast<uint64_t>(footer_.indexOffset),
                   static_cast<uint64_t>(footer_.indexSize));
}

void ROM::readFooterAndIndex() {
  const uint64_t fileSize = source_->size();
  workLeft_ = workBudget();
  constexpr size_t kFooterSize = PakFooter::kEncodedSize;
  require(fileSize >= kFooterSize, "archive of ", fileSize, " bytes is shorter than its ",
          kFooterSize, "-byte footer");
  Bytes footerBytes(kFooterSize);
  source_->read(fileSize - kFooterSize, footerBytes);
  footer_ = PakFooter::read(footerBytes);
  require(footer_.indexOffset >= 0 && footer_.indexSize >= 0 &&
              inBounds(fileSize, static_cast<uint64_t>(footer_.indexOffset),
                       static_cast<uint64_t>(footer_.indexSize)),
          "index at ", footer_.indexOffset, " of ", footer_.indexSize,
          " bytes lies outside the archive");
  const auto indexAt = static_cast<uint64_t>(footer_.indexOffset);
  const auto indexSize = static_cast<uint64_t>(footer_.indexSize);
  if (auto view = source_->view(indexAt, indexSize)) {
    index_ = *view;
  } else {
    indexCopy_.resize(bufferLength(indexSize, "index"));
    source_->read(indexAt, indexCopy_);
    index_ = indexCopy_;
  }
  // A large index is hashed on a second thread while this one reads it. The records count
  // only once the digest matches, and a mismatch is reported whatever the reading found, as
  // when the digest is checked first.
  std::optional<Sha1> digest;
  std::exception_ptr digestFailure;
  std::thread worker;
  if (index_.size() >= kDigestBesideFrom) {
    try {
      worker = std::thread([&] {
        try {
          digest = getSHA(index_);
        } catch (...) {
          digestFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: check the digest first, below.
    }
  }
  if (!worker.joinable()) {
    require(getSHA(index_) == footer_.indexDigest, kDigestMismatch);
    readIndex();
    return;
  }
  std::exception_ptr readFailure;
  try {
    readIndex();
  } catch (...) {
    readFailure = std::current_exception();
  }
  worker.join();
  if (digestFailure) std::rethrow_exception(digestFailure);
  require(digest == footer_.indexDigest, kDigestMismatch);
  if (readFailure) std::rethrow_exception(readFailure);
}

void ROM::readIndex() {
  Cursor index(index_);
  baseDir = CountedString::read(index, "mount point");
  // The count is not trusted: records are read by position. It only sizes the tables, and
  // no more than the index can hold, at a name length and a stored record or more a record.
  constexpr size_t kSmallestRecord = CountedString::kLengthSize + PakEntryRecord::kStoredSize;
  const int64_t declared = index.readS(4, "entry count");
  const auto expected = static_cast<size_t>(
      std::clamp<int64_t>(declared, 0, static_cast<int64_t>(index.remaining() / kSmallestRecord)));
  entries_.reserve(expected);
  blocks_.reserve(expected);
  NameKeys keys;
  keys.paths.reserve(expected);
  keys.bases.reserve(expected);
  while (!index.atEnd()) readFileEntry(index, keys);
  indexNames(keys);
}

std::string_view ROM::keepName(std::string text) {
  convertedNames_.push_back(std::make_unique<std::string>(std::move(text)));
  return *convertedNames_.back();
}

void ROM::readFileEntry(Cursor& index, NameKeys& keys) {
  // The name: plain UTF-8 names stay views into the index; others are decoded and kept.
  const auto length =
      static_cast<int32_t>(index.readS(CountedString::kLengthSize, "entry name length"));
  std::string_view name;
  if (length > 0) {
    ByteView bytes = index.readBytes(static_cast<uint64_t>(length), "entry name");
    require(validUtf8(bytes), "entry name is not valid UTF-8");
    name = CountedString::utf8Text(bytes);
  } else {
    Cursor copy = index;
    name = keepName(CountedString::readBody(copy, length));
    index = copy;
  }
  // Hashed now, while the name's bytes are in the cache.
  const auto position = static_cast<uint32_t>(entries_.size());
  keys.paths.push_back({PositionTable::hashOf(name), position});
  keys.bases.push_back({PositionTable::hashOf(baseName(name)), position});

  // Built in place: the vector's memory is written once.
  PakEntry& entry = entries_.emplace_back();
  entry.name = name;
  const PakEntryRecord::Head head = PakEntryRecord::readHead(index);
  entry.base = head.offset;
  entry.size = head.size;
  entry.decompSize = head.decompSize;
  entry.isComp = head.compression;
  entry.digestAt = head.digestAt;
  entry.firstBlock = static_cast<uint32_t>(blocks_.size());
  PakEntryRecord::readRest(index, head, blocks_, name, "the index holds");
  if (head.compressed()) {
    entry.blockCount = static_cast<uint32_t>(head.blockCount);
  } else {
    const std::optional<BlockRange> stored = PakEntryRecord::storedBytes(entry.base, entry.size);
    if (!stored)
      throw Error(message("entry ", shownName(name), " has an offset or size out of range"));
    blocks_.push_back(*stored);
    entry.blockCount = 1;
  }
}

void ROM::indexNames(const NameKeys& keys) {
  const size_t n = entries_.size();
  // Full paths. The table is filled in groups, not in index order, so the repeated name
  // reported is found afterwards: the first entry, in index order, whose path came before.
  // The table serves only this check.
  size_t firstRepeat = n;
  PositionTable files;
  files.insertGrouped(keys.paths, fullPathOf(),
                      [&](uint32_t position, PositionTable::Slot&, bool inserted) {
                        if (!inserted) firstRepeat = std::min<size_t>(firstRepeat, position);
                      });
  if (firstRepeat != n)
    throw Error(message("the index names ", shownName(entries_[firstRepeat].name), " twice"));
  // Base names from the last entry back: each entry goes in front of its chain, which so
  // lists its entries in index order, and the slot needs to know only the chain's head.
  baseNames_.insertGrouped(Backwards<PositionTable::Keyed>{keys.bases}, baseNameOf(),
                           [&](uint32_t position, PositionTable::Slot& chain, bool inserted) {
                             if (inserted) return;
                             entries_[position].nextSameBase = chain.value();
                             chain.set(position);
                           });
}

void ROM::keepNames() {
  // Names decoded from UTF-16 are kept apart (keepName); the rest point into the index.
  const auto inIndex = [this](std::string_view name) {
    const auto at = reinterpret_cast<uintptr_t>(name.data());
    const auto begin = reinterpret_cast<uintptr_t>(index_.data());
    return !name.empty() && at >= begin && at - begin < index_.size();
  };
  uint64_t kept = 0;
  for (const PakEntry& e : entries_) kept += inIndex(e.name) ? e.name.size() : 0;
  Bytes names(static_cast<size_t>(kept));
  size_t at = 0;
  for (PakEntry& e : entries_) {
    if (!inIndex(e.name)) continue;
    std::copy(e.name.begin(), e.name.end(), names.begin() + static_cast<ptrdiff_t>(at));
    e.name = std::string_view(reinterpret_cast<const char*>(names.data() + at), e.name.size());
    at += e.name.size();
  }
  indexCopy_ = std::move(names);
  index_ = ByteView();
}

const PakEntry* ROM::findEntry(std::string_view fullPath) const {
  // Names are read from the index, which the source may lend.
  return unchanged([&]() -> const PakEntry* {
    const PositionTable::Slot* slot = baseNames_.find(baseName(fullPath), baseNameOf());
    if (slot == nullptr) return nullptr;
    for (uint32_t i = slot->value(); i != PositionTable::kNone; i = entries_[i].nextSameBase) {
      if (entries_[i].name == fullPath) return &entries_[i];
    }
    return nullptr;
  });
}

Sha1 ROM::digest(const PakEntry& entry) const {
  return unchanged([&] { return digestOf(entry); });
}

Sha1 ROM::digestOf(const PakEntry& entry) const {
  Sha1 sha1;
  ByteView bytes = index_;  // the index, when it is held
  uint64_t at = entry.digestAt;
  if (index_.empty()) {
    // Read from the archive by chunks of the index: the files a run reads lie in a few
    // folders, and their records side by side. A chunk reaches a digest's length past its
    // 4 KiB, so that every digest starting in it lies whole in it.
    const uint64_t chunkAt = entry.digestAt / kDigestChunk * kDigestChunk;
    if (digestChunk_.empty() || digestChunkAt_ != chunkAt) {
      Bytes chunk(static_cast<size_t>(std::min<uint64_t>(
          kDigestChunk + sha1.size(), static_cast<uint64_t>(footer_.indexSize) - chunkAt)));
      source_->readAlone(static_cast<uint64_t>(footer_.indexOffset) + chunkAt, chunk);
      digestChunk_ = std::move(chunk);
      digestChunkAt_ = chunkAt;
    }
    bytes = digestChunk_;
    at -= chunkAt;
  }
  const ByteView digestBytes = bytes.subspan(static_cast<size_t>(at), sha1.size());
  std::copy(digestBytes.begin(), digestBytes.end(), sha1.begin());
  return sha1;
}

std::vector<std::string_view> ROM::fileNames(std::string_view base) const {
  return unchanged([&] {
    std::vector<std::string_view> paths;
    const PositionTable::Slot* slot = baseNames_.find(base, baseNameOf());
    if (slot == nullptr) return paths;
    for (uint32_t i = slot->value(); i != PositionTable::kNone; i = entries_[i].nextSameBase) {
      paths.push_back(entries_[i].name);
    }
    return paths;
  });
}

std::optional<std::string> ROM::getFullPath(std::string_view fileName) const {
  const std::vector<std::string_view> candidates = fileNames(baseName(fileName));
  if (candidates.empty()) return std::nullopt;
  if (candidates.size() == 1) return std::string(candidates.front());
  const std::string_view* match = nullptr;
  size_t matches = 0;
  for (const auto& path : candidates) {
    if (path.find(fileName) != std::string_view::npos) {
      match = &path;
      ++matches;
    }
  }
  if (matches == 1) return std::string(*match);
  std::string list = "[";
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) list += ", ";
    list += "'";
    list += shownName(candidates[i]);
    list += "'";
  }
  list += "]";
  *out_ << list << std::endl;
  throw Error("Full file path cannot be uniquely determined from " + shownName(fileName) + "!");
}

uint64_t ROM::workBudget() const {
  const uint64_t size = source_->size();
  return size > (UINT64_MAX - kWorkFloor) / kWorkPerArchiveByte
             ? UINT64_MAX
             : size * kWorkPerArchiveByte + kWorkFloor;
}

void ROM::spend(uint64_t bytes) {
  if (bytes > workLeft_) throw TooMuchWork(kTooMuchWork);
  workLeft_ -= bytes;
}

bool ROM::inFile(const BlockRange& b) const {
  return b.start >= 0 && b.end >= b.start && static_cast<uint64_t>(b.end) <= source_->size();
}

ByteView ROM::blockBytes(const BlockRange& b, Bytes& scratch) {
  const auto start = static_cast<uint64_t>(b.start);
  const auto length = static_cast<uint64_t>(b.end - b.start);
  spend(length);
  if (auto view = source_->view(start, length)) return *view;
  scratch.resize(bufferLength(length, "block"));
  source_->read(start, scratch);
  return scratch;
}

std::span<const BlockRange> ROM::rangesInFile(const PakEntry& entry) const {
  const std::span<const BlockRange> ranges = blocks(entry);
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (entry.isComp == 0) {
      require(entry.size >= 0 && inFile(ranges[i]), "the stored bytes lie outside the archive");
    } else {
      require(inFile(ranges[i]), "block ", i, " lies outside the archive");
    }
  }
  if (entry.isComp == 0) {
    require(static_cast<uint64_t>(entry.size) <= extractLimit_, "the file is larger than ",
            extractLimit_, " bytes");
  }
  return ranges;
}

uint64_t ROM::inflateBlocks(std::span<const BlockRange> ranges, Bytes* out, uint64_t limit,
                            Sha1Stream* stored) {
  if (!window_) window_ = uninitializedArray<uint8_t>(kInflateStep);
  Bytes raw;
  uint64_t size = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const ByteView block = blockBytes(ranges[i], raw);
    if (stored != nullptr) stored->update(block);
    size = inflateBlock(block, out, window_.get(), size, limit, i, workLeft_);
  }
  return size;
}

Bytes ROM::readEntry(const PakEntry& entry) {
  return unchanged([&] { return readEntry(entry, nullptr); });
}

Bytes ROM::readEntry(const PakEntry& entry, std::optional<bool>* digestMatched) {
  Bytes bytes = readRanges(entry, digestMatched);
  // The file is read once a run: the archive's bytes of it need not stay in memory.
  for (const BlockRange& b : blocks(entry)) {
    source_->release(static_cast<uint64_t>(b.start), static_cast<uint64_t>(b.end - b.start));
  }
  return bytes;
}

namespace {

// An empty buffer with room for a file of size bytes, the growth room (see ROM::kRoomShare)
// and the one byte past the limit that inflating looks for.
Bytes withRoomFor(uint64_t size) {
  Bytes bytes;
  bytes.reserve(static_cast<size_t>(size + size / ROM::kRoomShare + ROM::kRoomFloor + 1));
  return bytes;
}

}  // namespace

Bytes ROM::readRanges(const PakEntry& entry, std::optional<bool>* digestMatched) {
  const std::span<const BlockRange> ranges = rangesInFile(entry);
  if (entry.isComp == 0) {
    const auto start = static_cast<uint64_t>(ranges.front().start);
    const auto size = static_cast<uint64_t>(entry.size);
    spend(size);
    Bytes bytes = withRoomFor(size);
    if (auto view = source_->view(start, size)) {
      bytes.assign(view->begin(), view->end());
    } else {
      bytes.resize(static_cast<size_t>(size));
      source_->read(start, bytes);
    }
    return bytes;
  }
  // The recorded size is only a hint, trusted no further than the blocks can produce and the
  // limit. An honest archive records it exactly, and the file is inflated once into a buffer
  // of that size.
  uint64_t stored = 0;
  for (const BlockRange& b : ranges) stored += static_cast<uint64_t>(b.end - b.start);
  const uint64_t hint = entry.decompSize > 0
                            ? std::min<uint64_t>({static_cast<uint64_t>(entry.decompSize),
                                                  stored * kMaxInflateRatio + 64, extractLimit_})
                            : 0;
  Bytes out = withRoomFor(hint);
  try {
    std::optional<Sha1Stream> hash;
    if (digestMatched != nullptr) hash.emplace();
    inflateBlocks(ranges, &out, hint, hash ? &*hash : nullptr);
    if (hash)
      *digestMatched =
          stored == static_cast<uint64_t>(entry.size) && hash->finish() == digest(entry);
    return out;
  } catch (const PastLimit&) {
    if (hint >= extractLimit_) throw;
  }
  // The record is wrong. The file is first counted through a small window, so that one past
  // the limit is refused without holding any of it, and the buffer then gets its exact size:
  // growing it would cost up to twice the limit.
  out = Bytes();
  const uint64_t size = inflateBlocks(ranges, nullptr, extractLimit_);
  out = withRoomFor(size);
  inflateBlocks(ranges, &out, size);
  return out;
}

uint64_t ROM::inflatedSize(const PakEntry& entry) {
  return unchanged([&] {
    const std::span<const BlockRange> ranges = rangesInFile(entry);
    if (entry.isComp == 0) return static_cast<uint64_t>(entry.size);
    return inflateBlocks(ranges, nullptr, extractLimit_);
  });
}

bool ROM::storedDigestMatches(const PakEntry& e) {
  return unchanged([&] { return storedDigestMatchesOf(e); });
}

bool ROM::storedDigestMatchesOf(const PakEntry& e) {
  const Sha1 sha1 = digest(e);
  if (e.isComp == 0) {
    const BlockRange& stored = blocks(e).front();
    return checkSHA(stored.start, stored.end - stored.start, sha1);
  }
  Sha1Stream hash;
  int64_t total = 0;
  Bytes chunk;
  for (const BlockRange& b : blocks(e)) {
    if (!inFile(b)) return false;
    hash.update(blockBytes(b, chunk));
    total += b.end - b.start;
  }
  return total == e.size && hash.finish() == sha1;
}

void ROM::record(const std::string& fullPath, uint64_t size, const Sha1& digest,
                 std::optional<bool> storedDigestMatched) {
  auto it = cacheIndex_.find(fullPath);
  if (it == cacheIndex_.end()) {
    it = cacheIndex_.emplace(fullPath, cache_.size()).first;
    cache_.emplace_back().path = fullPath;
  }
  CachedFile& file = cache_[it->second];
  file.size = size;
  file.digest = digest;
  file.isPatched = false;
  file.bytes = Bytes();
  file.storedDigestMatched = storedDigestMatched;
}

void ROM::checkDigestsWhileReading(bool on) {
  checkDigests_ = on;
  for (auto& patch : patches_) patch->checkDigestsWhileReading(on);
}

ROM& ROM::servingArchive(std::string_view fullPath) {
  for (const auto& patch : patches_) {
    if (patch->findEntry(fullPath) != nullptr) return *patch;
  }
  return *this;
}

std::optional<Bytes> ROM::extractFile(std::string_view fileName) {
  const std::optional<std::string> fullPath = getFullPath(fileName);
  if (!fullPath) return std::nullopt;
  if (ROM& archive = servingArchive(*fullPath); &archive != this) {
    std::optional<Bytes> bytes = archive.extractFile(fileName);
    require(bytes.has_value(), "update archive ", archive.description(), " lost ",
            shownName(*fullPath));
    const CachedFile& served = *archive.cached(*fullPath);
    record(*fullPath, served.size, served.digest, served.storedDigestMatched);
    return bytes;
  }
  const PakEntry* entry = findEntry(*fullPath);
  Bytes bytes;
  std::optional<bool> digestMatched;
  try {
    bytes = unchanged([&] { return readEntry(*entry, checkDigests_ ? &digestMatched : nullptr); });
  } catch (const Error& e) {
    throw Error(shownName(*fullPath) + ": " + e.what());
  }
  const Sha1 sha1 = getSHA(bytes);
  // A stored file's bytes are its stored bytes: their digest is the one just taken.
  if (checkDigests_ && entry->isComp == 0) digestMatched = sha1 == digest(*entry);
  record(*fullPath, bytes.size(), sha1, digestMatched);
  return bytes;
}

void ROM::patchFile(Bytes data, std::string_view fileName) {
  const std::optional<std::string> fullPath = getFullPath(fileName);
  require(fullPath.has_value(), "no file in the archive is named ", shownName(fileName));
  auto it = cacheIndex_.find(*fullPath);
  require(it != cacheIndex_.end(), shownName(*fullPath),
          " was not extracted before it was replaced");
  CachedFile& file = cache_[it->second];
  const bool same =
      file.isPatched ? data == file.bytes : data.size() == file.size && getSHA(data) == file.digest;
  if (same) return;
  file.bytes = std::move(data);
  file.isPatched = true;
}

const CachedFile* ROM::cached(std::string_view fullPath) const {
  auto it = cacheIndex_.find(std::string(fullPath));
  return it == cacheIndex_.end() ? nullptr : &cache_[it->second];
}

bool ROM::isPatched(std::string_view fullPath) const {
  const CachedFile* file = cached(fullPath);
  return file != nullptr && file->isPatched;
}

void ROM::clean() {
  cache_.clear();
  cacheIndex_.clear();
  workLeft_ = workBudget();
  for (auto& patch : patches_) patch->clean();
}

bool ROM::checkSHA(int64_t base, int64_t size, const Sha1& sha1) {
  if (base < 0 || size < 0 ||
      !inBounds(source_->size(), static_cast<uint64_t>(base), static_cast<uint64_t>(size))) {
    return false;
  }
  spend(static_cast<uint64_t>(size));
  Sha1Stream hash;
  Bytes chunk;
  uint64_t pos = static_cast<uint64_t>(base);
  uint64_t left = static_cast<uint64_t>(size);
  while (left > 0) {
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(left, 1 << 20)));
    source_->read(pos, chunk);
    hash.update(chunk);
    pos += chunk.size();
    left -= chunk.size();
  }
  return hash.finish() == sha1;
}

void ROM::buildPak(const std::filesystem::path& output) const { orvanta::buildPak(*this, output); }

std::pair<std::string, std::string> ROM::getBaseDir() const { return orvanta::getBaseDir(*this); }

}  // namespace orvanta
