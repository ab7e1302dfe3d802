// ROM: the game's opened pak archives (a base archive and its update archives), with a record of
// the files extracted and the replacements of those that changed.
//
// Lifetime: construct once per chosen game folder. Then, for each run: clean(), any number of
// extractFile() and patchFile(), and finally buildPak() (pak_writer.h). Opening reads the footer
// and the index only; file data is read when a file is extracted.
//
// A file's bytes exist once: extractFile hands them to the caller and keeps only their size and
// digest; patchFile takes bytes back and keeps them only when they differ from those.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/pak_entry.h"
#include "formats/pak_footer.h"
#include "support/bytes.h"
#include "support/hash_tables.h"
#include "support/sha1.h"

namespace orvanta {

// Random-access source of archive bytes: a file kept open for the ROM's life, or a buffer.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly out.size() bytes at pos; throws Error when they are not all there.
  virtual void read(uint64_t pos, std::span<uint8_t> out) = 0;
  // The same for a few bytes read alone, which no read of the bytes after them follows: a
  // source that reads ahead need not.
  virtual void readAlone(uint64_t pos, std::span<uint8_t> out) { read(pos, out); }
  // The n bytes at pos without a copy, valid for the source's life, when the source holds
  // them in memory (a mapped file, a buffer); an empty optional otherwise. The range must lie
  // inside the source.
  virtual std::optional<ByteView> view(uint64_t pos, uint64_t n) const {
    (void)pos, (void)n;
    return std::nullopt;
  }
  // A hint that the n bytes at pos were read and are rarely needed again: a source that holds
  // them in memory on the system's behalf (a mapped file) may give that memory back. Views
  // stay valid.
  virtual void release(uint64_t pos, uint64_t n) const { (void)pos, (void)n; }
  // Throws when the file changed under the views lent so far: another program cut it short,
  // and bytes read through them were not the archive's (platform::ReadOnlyFile).
  virtual void checkUnchanged() const {}
};

// Thrown once reading entries of one archive would pass its work budget
// (ROM::kWorkPerArchiveByte).
class TooMuchWork : public Error {
 public:
  using Error::Error;
};

// The text after the last "/" or "\" of a path.
std::string_view baseName(std::string_view path);

// One entry record of the archive index.
struct PakEntry {
  std::string_view name;  // full path relative to the mount point; storage owned by the ROM
  int64_t base = 0;       // absolute position of the inline header
  int64_t size = 0;       // bytes stored (compressed length when compressed)
  int64_t decompSize = 0;
  // Where the entry's digest lies, counted from the start of the archive index; ROM::digest
  // reads it from there when asked for, so that the entries held in memory stay small.
  uint64_t digestAt = 0;
  int32_t isComp = 0;  // 0: stored; anything else: zlib blocks
  // [firstBlock, firstBlock + blockCount) indexes ROM::blocks(); for a stored entry one range,
  // where its bytes lie (PakEntryRecord::storedBytes), is recorded there.
  uint32_t firstBlock = 0;
  uint32_t blockCount = 0;
  uint32_t nextSameBase = UINT32_MAX;  // next entry with the same base name, in index order
};

// One file extracted since the last clean().
struct CachedFile {
  std::string path;  // full path
  // Of the bytes extracted: what bytes handed back are compared with.
  uint64_t size = 0;
  Sha1 digest{};
  bool isPatched = false;
  Bytes bytes;  // the replacement when isPatched; empty otherwise
  // Whether the stored bytes matched the digest the index records for them, when extraction
  // checked it (ROM::checkDigestsWhileReading); empty otherwise.
  std::optional<bool> storedDigestMatched;
};

class ROM {
 public:
  // Largest file that extraction produces. Tables are a few MiB; the bound keeps a hostile
  // block (zlib expands up to about 1000:1) from exhausting memory.
  static constexpr uint64_t kMaxExtractedSize = uint64_t{1} << 30;
  // zlib stores at least one byte for every 1032 it compresses, so blocks that do not overlap
  // never inflate to more than this many times the archive's size.
  static constexpr uint64_t kMaxInflateRatio = 1032;
  // Work that reading entries may do in all on one opened archive, in bytes inflated,
  // copied and hashed: three passes over the most an archive of its size can hold, plus
  // kWorkFloor. An honest archive needs at most two (checking, then extracting); entries that
  // share blocks could otherwise make a small archive take hours.
  static constexpr uint64_t kWorkPerArchiveByte = 3 * kMaxInflateRatio;
  static constexpr uint64_t kWorkFloor = uint64_t{16} << 20;
  // Extracted bytes come with room to grow by 1/kRoomShare of their size plus kRoomFloor
  // without moving, so that a caller rebuilding the file inside its own buffer (a table written
  // back) rarely needs a second one. The room is only reserved: its pages stay untouched.
  static constexpr uint64_t kRoomShare = 64;
  static constexpr uint64_t kRoomFloor = 4096;
  // From this index size on, opening computes the index digest on a second thread while it
  // reads the records; below it, starting a thread costs more than it saves.
  static constexpr size_t kDigestBesideFrom = size_t{256} << 10;

  // Opens the base archive at fileName and each update archive in patches, in order. Throws
  // Error when an archive cannot be opened or its footer or index is malformed.
  explicit ROM(const std::filesystem::path& fileName,
               const std::vector<std::filesystem::path>& patches = {});
  // The same over archives held in memory (tests, fuzzing, tools).
  explicit ROM(Bytes archive, std::vector<Bytes> patches = {});
  ROM(std::unique_ptr<ArchiveSource> source, std::vector<std::unique_ptr<ROM>> patches,
      std::string description);
  ~ROM();
  ROM(const ROM&) = delete;
  ROM& operator=(const ROM&) = delete;

  // Bytes of the file that fileName names (a base name, optionally preceded by folders that
  // tell it apart), or nothing when no full path matches. The update archives take precedence
  // for every full path they hold. The caller gets the only copy; the ROM records the file
  // with the size and digest of these bytes (extracting it again records it afresh). Throws
  // when the name is ambiguous (after printing the candidate list) or the bytes cannot be read
  // or inflated.
  std::optional<Bytes> extractFile(std::string_view fileName);
  // Hands back new bytes for a file extracted since the last clean(). They are kept, and the
  // file marked patched, when they differ from the file as it stands: its last replacement, or
  // else the bytes extracted (same size and digest). Throws when the file was not extracted.
  void patchFile(Bytes data, std::string_view fileName);
  // The full path that fileName stands for, or nothing. Throws
  // "Full file path cannot be uniquely determined from <fileName>!" after printing the
  // candidate list when several or none of several paths match.
  std::optional<std::string> getFullPath(std::string_view fileName) const;
  // Forgets the files extracted from this archive and its update archives, and gives each its whole
  // work budget back (see kWorkPerArchiveByte): every run starts afresh.
  void clean();
  // True when the SHA-1 of the size bytes at base equals sha1.
  bool checkSHA(int64_t base, int64_t size, const Sha1& sha1);
  // The digest the index records for the entry's stored bytes.
  Sha1 digest(const PakEntry& entry) const;
  // True when the entry's digest matches its stored bytes (the stored file, or its blocks
  // one after another).
  bool storedDigestMatches(const PakEntry& entry);
  // The bytes of one entry, inflated when compressed (no cache involved). Refusing a file
  // past the extract limit costs no more memory than the limit.
  Bytes readEntry(const PakEntry& entry);
  // The number of bytes readEntry would return, found by inflating through a small window
  // without keeping the bytes. Fails as readEntry does.
  uint64_t inflatedSize(const PakEntry& entry);

  // Writes the patch archive of the replaced files (pak_writer.h).
  void buildPak(const std::filesystem::path& output) const;
  std::pair<std::string, std::string> getBaseDir() const;

  // While on, extracting a file also hashes the stored bytes it reads and records whether they
  // match the index's digest (CachedFile::storedDigestMatched), so that a check of the files
  // read needs no second pass over them. In this archive and its update archives.
  void checkDigestsWhileReading(bool on);

  // Largest file extraction may produce (kMaxExtractedSize unless set).
  void setExtractLimit(uint64_t bytes) { extractLimit_ = bytes; }

  // Where the candidate list of an ambiguous name is printed (standard output by default).
  void setOutput(std::ostream& out) { out_ = &out; }

  // The footer as read, and the index's mount point.
  const PakFooter& footer() const { return footer_; }
  std::string baseDir;

  // Entries in index order.
  const std::vector<PakEntry>& entries() const { return entries_; }
  const PakEntry* findEntry(std::string_view fullPath) const;
  // The archive a file at fullPath is read from: the first update archive that holds it, else
  // this one.
  ROM& servingArchive(std::string_view fullPath);
  std::span<const BlockRange> blocks(const PakEntry& entry) const {
    return std::span<const BlockRange>(blocks_).subspan(entry.firstBlock, entry.blockCount);
  }
  // Full paths listed under a base name, in index order (the base-name table).
  std::vector<std::string_view> fileNames(std::string_view baseName) const;

  // The files extracted, in order of first extraction since the last clean().
  const std::deque<CachedFile>& data() const { return cache_; }
  const CachedFile* cached(std::string_view fullPath) const;
  bool isPatched(std::string_view fullPath) const;

  const std::vector<std::unique_ptr<ROM>>& patches() const { return patches_; }
  ArchiveSource& source() { return *source_; }
  const std::string& description() const { return description_; }

 private:
  // The hashes of each entry's full path and base name, taken while its record is read.
  struct NameKeys {
    std::vector<PositionTable::Keyed> paths, bases;
  };
  // Reads the footer and the index, then lets the source release the index's bytes.
  void load();
  void readFooterAndIndex();
  // Reads the mount point and the entry records; does not check the digest.
  void readIndex();
  void readFileEntry(Cursor& index, NameKeys& keys);
  // Fills the base-name table from entries_; fails on a name listed twice.
  void indexNames(const NameKeys& keys);
  // Replaces indexCopy_ with the names that entries point into, one after another; digests are
  // read from the archive from then on.
  void keepNames();
  std::string_view keepName(std::string text);
  auto fullPathOf() const {
    return [this](uint32_t i) { return entries_[i].name; };
  }
  auto baseNameOf() const {
    return [this](uint32_t i) { return baseName(entries_[i].name); };
  }
  // digest and storedDigestMatches, unguarded.
  Sha1 digestOf(const PakEntry& entry) const;
  bool storedDigestMatchesOf(const PakEntry& entry);
  // What read returns, having read the archive's bytes; when the file changed under it, what
  // it made of them is void, and the source's error is thrown instead of its result or its own
  // error.
  template <typename Read>
  auto unchanged(Read read) const -> decltype(read()) {
    try {
      auto result = read();
      source_->checkUnchanged();
      return result;
    } catch (const Error&) {
      source_->checkUnchanged();
      throw;
    }
  }
  // Records the file as extracted with bytes of that size and digest, not patched.
  void record(const std::string& fullPath, uint64_t size, const Sha1& digest,
              std::optional<bool> storedDigestMatched);
  // kWorkPerArchiveByte for each byte of the archive, plus kWorkFloor.
  uint64_t workBudget() const;
  // Takes bytes from the work left; throws once it would run out.
  void spend(uint64_t bytes);
  // Whether the range lies inside the archive.
  bool inFile(const BlockRange& range) const;
  // The entry's ranges, each checked to lie inside the archive.
  std::span<const BlockRange> rangesInFile(const PakEntry& entry) const;
  // The bytes of a range inside the archive, after spending them from the work left: a view
  // when the source is mapped, else read into scratch.
  ByteView blockBytes(const BlockRange& range, Bytes& scratch);
  // readEntry, telling in digestMatched, when given, whether a compressed entry's stored bytes
  // match its digest (left empty for a stored entry, whose bytes the caller has, and when
  // telling would take a second pass).
  Bytes readEntry(const PakEntry& entry, std::optional<bool>* digestMatched);
  // readEntry's reading, before it lets the source release the entry's bytes.
  Bytes readRanges(const PakEntry& entry, std::optional<bool>* digestMatched);
  // Inflates the blocks one after another into out, or only counts them without out; the file
  // may not pass limit. Returns its size. The stored bytes also go to stored, when given.
  uint64_t inflateBlocks(std::span<const BlockRange> ranges, Bytes* out, uint64_t limit,
                         Sha1Stream* stored = nullptr);

  std::unique_ptr<ArchiveSource> source_;
  PakFooter footer_;
  std::vector<std::unique_ptr<ROM>> patches_;
  std::string description_;
  std::ostream* out_;
  uint64_t extractLimit_ = kMaxExtractedSize;
  uint64_t workLeft_ = 0;              // see kWorkPerArchiveByte
  bool checkDigests_ = false;          // see checkDigestsWhileReading
  std::unique_ptr<uint8_t[]> window_;  // what blocks inflate through, made on first use

  // The archive index, a view lent by the source; UTF-8 names point into it and digests are
  // read from it. A source that cannot lend one (a file read by ranges) has it read into
  // indexCopy_, which after opening keeps only the names (keepNames); index_ is then empty and
  // a digest is read from the source.
  Bytes indexCopy_;
  ByteView index_;
  // The chunk of the index that digests were read from last, when index_ is empty.
  static constexpr uint64_t kDigestChunk = 4096;
  mutable Bytes digestChunk_;
  mutable uint64_t digestChunkAt_ = 0;
  std::vector<std::unique_ptr<std::string>> convertedNames_;  // names decoded from UTF-16
  std::vector<PakEntry> entries_;
  std::vector<BlockRange> blocks_;
  // Base name -> first entry of its chain through nextSameBase. A full path is found along its
  // base name's chain, as getFullPath lists it: no table of full paths is kept.
  PositionTable baseNames_;

  std::deque<CachedFile> cache_;  // a deque: cached() hands out stable pointers
  std::unordered_map<std::string, size_t> cacheIndex_;
};

}  // namespace orvanta
