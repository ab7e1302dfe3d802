// The platform layer on Linux and other POSIX desktop systems: archives are mapped whole, and a
// page of a file cut short while it is read is found by the handler of SIGBUS below. What every
// POSIX system shares, the web's included, is in platform_posix.cpp.
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/platform_posix.h"

extern char** environ;

namespace orvanta::platform {

namespace {

// The mapped files, for the handler of SIGBUS: the system raises it when a mapped page lies
// past the file's end, after another program cut the file short. The handler finds the page
// in this table, puts a page of zeros in its place and marks the file as changed, and the
// access that faulted goes on. Readers of a mapping check changed() after reading, and every
// reader of archive bytes already refuses whatever zeros make of a record. The handler only
// loads and stores atomics and calls the system (mmap, through syscall so that no library
// wrapper is involved), which a signal handler may do.
struct MappedFile {
  std::atomic<uintptr_t> begin{0};  // 0: a free place
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> changed{false};
};
// More files open at once than this are read by ranges: a few archives are open at a time.
constexpr size_t kMappedFiles = 64;
MappedFile gMapped[kMappedFiles];
std::mutex gMappedLock;  // for taking and giving back places; the handler only reads
struct sigaction gPreviousBus {};

void onBus(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (MappedFile& file : gMapped) {
    const uintptr_t begin = file.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= file.end.load(std::memory_order_acquire)) continue;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const long zeros = ::syscall(SYS_mmap, at / page * page, page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == -1) break;  // no page to be had: fail as an unhandled fault
    file.changed.store(true, std::memory_order_release);
    return;
  }
  // Not a page of ours: what the signal did before this handler was installed.
  if ((gPreviousBus.sa_flags & SA_SIGINFO) != 0 && gPreviousBus.sa_sigaction != nullptr) {
    gPreviousBus.sa_sigaction(signal, info, context);
  } else if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
    gPreviousBus.sa_handler(signal);
  } else {
    // The access faults again on return, and the default action ends the program.
    ::signal(SIGBUS, SIG_DFL);
  }
}

// A place in gMapped for the mapping [begin, end), or -1 when none is free.
int registerMapping(const uint8_t* begin, uint64_t size) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = onBus;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPreviousBus);
  });
  const std::lock_guard lock(gMappedLock);
  for (size_t i = 0; i < kMappedFiles; ++i) {
    if (gMapped[i].begin.load(std::memory_order_relaxed) != 0) continue;
    gMapped[i].changed.store(false, std::memory_order_relaxed);
    gMapped[i].end.store(reinterpret_cast<uintptr_t>(begin) + size, std::memory_order_release);
    gMapped[i].begin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unregisterMapping(int place) {
  const std::lock_guard lock(gMappedLock);
  gMapped[place].begin.store(0, std::memory_order_release);
  gMapped[place].end.store(0, std::memory_order_release);
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  const int fd = openRegularFile(path, size_);
  if (size_ > 0) {
    void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      const int error = errno;
      ::close(fd);
      throw Error("cannot map " + utf8Of(path) + ": " + std::strerror(error));
    }
    mapped_ = registerMapping(static_cast<const uint8_t*>(map), size_);
    if (mapped_ >= 0) {
      data_ = static_cast<const uint8_t*>(map);
    } else {
      ::munmap(map, size_);  // no place in the handler's table: read by ranges
    }
  }
  file_ = fd;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (data_ != nullptr) {
    unregisterMapping(mapped_);
    ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  ::close(static_cast<int>(file_));
}

void ReadOnlyFile::checkUnchanged() const {
  if (data_ == nullptr) return;  // read by ranges: a read past the end fails by itself
  // The handler sees only whole pages past the end: the rest of the page that the end now
  // falls in reads as zeros without a fault, so the size is asked for as well.
  struct stat st {};
  if (gMapped[mapped_].changed.load(std::memory_order_acquire) ||
      (::fstat(static_cast<int>(file_), &st) == 0 && static_cast<uint64_t>(st.st_size) < size_)) {
    throw changedWhileRead(path_);
  }
}

ssize_t readAt(int fd, uint64_t pos, std::span<uint8_t> out) {
  return ::pread(fd, out.data(), out.size(), static_cast<off_t>(pos));
}

// Mapped: a range is a copy out of the mapping, refused when a page of it was past the file's
// end. Otherwise a positioned read.
void ReadOnlyFile::read(uint64_t pos, std::span<uint8_t> out) const {
  if (data_ == nullptr) {
    readRange(static_cast<int>(file_), path_, pos, out);
    return;
  }
  if (!out.empty()) std::memcpy(out.data(), data_ + pos, out.size());
  checkUnchanged();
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
