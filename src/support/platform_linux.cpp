// The platform layer on Linux and other POSIX desktop systems: archives are mapped whole.
// What every POSIX system shares, the web's included, is in platform_posix.cpp.
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/platform_posix.h"

extern char** environ;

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

void ReadOnlyFile::readAlone(uint64_t pos, std::span<uint8_t> out) const { read(pos, out); }

void ReadOnlyFile::release(uint64_t pos, uint64_t n) const {
  if (data_ == nullptr || pos > size_ || n > size_ - pos || n == 0) return;
  // Dropping pages of a private mapping that was never written loses nothing: they are read
  // from the file again when touched. So the range is widened to whole pages, and further, to
  // the aligned 64 KiB around it: a fault maps the pages of that window that the system has
  // cached (fault-around), and those would otherwise stay. A failure only leaves them where
  // they were.
  constexpr uint64_t kFaultAround = 64 * 1024;
  const uint64_t unit = std::max(kFaultAround, static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)));
  const uint64_t first = pos / unit * unit;
  const uint64_t end = std::min<uint64_t>((pos + n + unit - 1) / unit * unit, size_);
  ::madvise(const_cast<uint8_t*>(data_) + first, end - first, MADV_DONTNEED);
}

std::filesystem::path executablePath() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

bool processRunning(uint64_t id) {
  if (id == 0 || id > static_cast<uint64_t>(INT32_MAX)) return false;
  // Signal 0 only asks: EPERM means the process is there, owned by someone else.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

void openWithSystem(const std::filesystem::path& file) {
  const std::string path = file.string();
  std::string program = "xdg-open";
  char* const argv[] = {program.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (started != 0) {
    throw Error("cannot start " + program + " to open " + utf8Of(file) + ": " +
                std::strerror(started));
  }
  // The opener usually hands the file on and ends at once; its failure is reported if it ends
  // within two seconds. One that stays (a browser started in its place) is waited for apart.
  for (int tries = 0; tries < 40; ++tries) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
      throw Error(program + " could not open " + utf8Of(file) +
                  (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                     : std::string(" (it was stopped by a signal)")));
    }
    if (done < 0 && errno != EINTR) return;  // not ours to wait for after all
    ::usleep(50000);
  }
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace orvanta::platform
