// The platform layer's parts that every POSIX system shares: Linux (platform_linux.cpp) and the
// web (platform_web.cpp).
#include "support/platform_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta::platform {

int openRegularFile(const std::filesystem::path& path, uint64_t& size) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer forever; with it, the FIFO opens
  // and is refused below like any other file that is not a regular one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw Error("cannot open " + utf8Of(path) + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error("cannot read " + utf8Of(path) + ": not a regular file");
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

void readRange(int fd, const std::filesystem::path& path, uint64_t pos, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = readAt(fd, pos + done, out.subspan(done));
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) throw changedWhileRead(path);
    if (got < 0) {
      throw Error("cannot read " + utf8Of(path) + " at " + std::to_string(pos + done) + ": " +
                  std::strerror(errno));
    }
    done += static_cast<size_t>(got);
  }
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
