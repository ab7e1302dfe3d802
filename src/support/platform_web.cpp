// The platform layer of the WebAssembly build, which runs in a browser's Web Worker. The
// player's archives are files of the browser mounted read-only (WORKERFS); the program's own
// files live in memory (MEMFS). Nothing is mapped: an archive can be larger than the whole
// memory of the program (4 GiB), so it is read by ranges, only the index and the blocks that a
// run needs. The rest of the layer is platform_posix.cpp.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/platform_posix.h"

namespace orvanta::platform {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  file_ = openRegularFile(path, size_);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(file_)); }

// Positions past 4 GiB need a 64-bit off_t.
static_assert(sizeof(off_t) == 8);

namespace {

// Reading from a player's file is a round trip to the browser that costs a few milliseconds
// however few bytes it brings, while an archive is read block by block (blocks of some ten
// kilobytes, each following the last). A read outside the window of bytes read before brings
// this many bytes from its position on, so that the blocks after it come from memory; a read
// at least this long goes straight into its caller's buffer.
constexpr uint64_t kReadAhead = uint64_t{512} << 10;
// A new window keeps the bytes it shares with the old one from this many on; fewer cost less
// to read again than the second read their keeping takes.
constexpr uint64_t kLeastShared = kReadAhead / 4;

}  // namespace

// A seek, then a read: Emscripten's positioned read (pread) drops the high 32 bits of its
// position, its seek keeps all 64. The program reads from one thread.
ssize_t readAt(int fd, uint64_t pos, std::span<uint8_t> out) {
  if (::lseek(fd, static_cast<off_t>(pos), SEEK_SET) != static_cast<off_t>(pos)) return -1;
  return ::read(fd, out.data(), out.size());
}

void ReadOnlyFile::read(uint64_t pos, std::span<uint8_t> out) const {
  const int fd = static_cast<int>(file_);
  const uint64_t windowEnd = windowPos_ + window_.size();
  if (pos >= windowPos_ && pos <= windowEnd && out.size() <= windowEnd - pos) {
    std::copy_n(window_.data() + (pos - windowPos_), out.size(), out.data());
    return;
  }
  if (out.empty() || out.size() >= kReadAhead || pos >= size_ || out.size() > size_ - pos) {
    readRange(fd, path_, pos, out);
    return;
  }
  // A new window from pos. Files are not always read in the order they lie in (a table's
  // .uexp may come before its .uasset), so the new window often shares bytes with the old one:
  // those are moved, and only the bytes before and after them are read.
  const uint64_t length = std::min(kReadAhead, size_ - pos);
  const uint64_t sharedFrom = std::max(pos, windowPos_);
  const uint64_t sharedTo = std::min(pos + length, windowEnd);
  try {
    if (sharedTo >= sharedFrom + kLeastShared) {
      window_.resize(static_cast<size_t>(std::max<uint64_t>(length, window_.size())));
      std::memmove(window_.data() + (sharedFrom - pos), window_.data() + (sharedFrom - windowPos_),
                   static_cast<size_t>(sharedTo - sharedFrom));
      window_.resize(static_cast<size_t>(length));
      windowPos_ = pos;
      readRange(fd, path_, pos, std::span(window_).first(static_cast<size_t>(sharedFrom - pos)));
      readRange(fd, path_, sharedTo,
                std::span(window_).subspan(static_cast<size_t>(sharedTo - pos)));
    } else {
      window_.resize(static_cast<size_t>(length));
      windowPos_ = pos;
      readRange(fd, path_, pos, window_);
    }
  } catch (...) {
    window_.clear();
    throw;
  }
  std::copy_n(window_.data(), out.size(), out.data());
}

void ReadOnlyFile::readAlone(uint64_t pos, std::span<uint8_t> out) const {
  readRange(static_cast<int>(file_), path_, pos, out);
}

// Nothing is mapped: the bytes read by ranges belong to their callers, and a file cut short
// fails the read.
void ReadOnlyFile::release(uint64_t, uint64_t) const {}
void ReadOnlyFile::checkUnchanged() const {}

// The module's own folder: json/ is embedded below it.
std::filesystem::path executablePath() { return "/app/orvanta-engine"; }

// The page offers the spoiler page as a download; nothing opens files on the player's system.
void openWithSystem(const std::filesystem::path& file) {
  throw Error("cannot open " + utf8Of(file) + " in the browser");
}

}  // namespace orvanta::platform
