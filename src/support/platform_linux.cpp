// The platform layer on Linux and other POSIX desktop systems: archives are mapped whole.
// What every POSIX system shares, the web's included, is in platform_posix.cpp.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/platform_posix.h"

namespace orvanta::platform {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  const int fd = openRegularFile(path, size_);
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

ReadOnlyFile::~ReadOnlyFile() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  ::close(static_cast<int>(file_));
}

// Mapped: a range is a copy out of the mapping.
void ReadOnlyFile::read(uint64_t pos, std::span<uint8_t> out) const {
  if (!out.empty()) std::memcpy(out.data(), data_ + pos, out.size());
}

std::filesystem::path executablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

}  // namespace orvanta::platform
