// The platform layer's parts that every POSIX system shares: Linux (platform_linux.cpp) and the
// web (platform_web.cpp).
#include "support/platform_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

void renameFolder(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::string& shown) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    throw Error("cannot put " + shown + " in place: " + std::strerror(errno));
  }
}

uint64_t processId() { return static_cast<uint64_t>(::getpid()); }

namespace {

// The signal of the first stop request, 0 before one.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopRequest(int signal) {
  // The handler was reset to the default when it was called (SA_RESETHAND): a second request
  // ends the program.
  if (stopSignal == 0) stopSignal = signal;
}

}  // namespace

void catchStopRequests() {
  struct sigaction action {};
  action.sa_handler = onStopRequest;
  sigemptyset(&action.sa_mask);
  // Restarted calls: a read or write of the run is not cut short by the request, only the
  // run's next step sees it.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return stopSignal != 0; }

void endAsStopped() {
  const int signal = stopSignal == 0 ? SIGTERM : static_cast<int>(stopSignal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::_Exit(128 + signal);  // when the signal is blocked
}

std::vector<std::string> commandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void prepareConsole() {}

}  // namespace orvanta::platform
