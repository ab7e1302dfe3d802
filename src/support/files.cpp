/*
 * Writes a file either directly through a stream or into a randomly suffixed sibling that replaces
 * the target only after it is fully written and closed.
 */
#include "support/files.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta {

void writeWholeFile(const std::filesystem::path& path, ByteView bytes,
                    const std::filesystem::path& named) {
  // The stream keeps no reason of its own: errno, as the failing call left it, gives it.
  const auto failed = [&] {
    const int code = errno;
    return Error("cannot write " + utf8Of(named) + ": " +
                 (code != 0 ? std::generic_category().message(code) : std::string("failed")));
  };
  // Cleared so that a failure which sets no errno reads "failed", not an earlier call's reason.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw failed();
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a full disk may show only here: test the stream
  // afterwards.
  out.close();
  if (!out) throw failed();
}

void writeFileAtomically(const std::filesystem::path& path, ByteView bytes) {
  std::filesystem::path temp = path;
  temp += ".partial-" + std::to_string(std::random_device{}() & 0xFFFFFF);
  try {
    writeWholeFile(temp, bytes, path);
    platform::replaceFile(temp, path);
  } catch (...) {
    // With an error_code a failed removal does not throw, so the original error is the one
    // rethrown.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace orvanta
