// The platform layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta::platform {

MappedFile::MappedFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer forever; with it, the FIFO opens
  // and is refused below like any other file that is not a regular one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Error("cannot open " + utf8Of(path) + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error("cannot read " + utf8Of(path) + ": not a regular file");
  }
  size_ = static_cast<uint64_t>(st.st_size);
  if (size_ > 0) {
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      const int error = errno;
      ::close(fd);
      throw Error("cannot map " + utf8Of(path) + ": " + std::strerror(error));
    }
    data_ = static_cast<const uint8_t*>(map);
  }
  file_ = fd;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  ::close(static_cast<int>(file_));
}

void MappedFile::release(uint64_t pos, uint64_t n) const {
  if (data_ == nullptr || pos > size_ || n > size_ - pos) return;
  const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t first = (pos + page - 1) / page * page;
  const uint64_t end = (pos + n) / page * page;
  // Dropping pages of a private mapping that was never written loses nothing: they are read
  // from the file again when touched. A failure only leaves them where they were.
  if (first < end) ::madvise(const_cast<uint8_t*>(data_) + first, end - first, MADV_DONTNEED);
}

std::filesystem::path executablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename() replaces in one step; a program holding the old file open keeps reading it.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw Error("cannot replace " + utf8Of(to) + ": " + std::strerror(errno));
  }
}

std::vector<std::string> commandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void prepareConsole() {}

}  // namespace orvanta::platform
