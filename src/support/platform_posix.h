// What the POSIX implementations of platform.h (Linux, the web) share inside the layer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>

namespace orvanta::platform {

// Opens the regular file at path read-only and gives its descriptor and size. Throws Error
// naming the file when it cannot be opened or is no regular file (a folder, a FIFO: refused
// at once, without waiting for a writer).
int openRegularFile(const std::filesystem::path& path, uint64_t& size);

// Reads up to out.size() bytes at pos as pread does: the count read, 0 at the file's end, or -1
// with errno set. Each system's own (platform_linux.cpp, platform_web.cpp).
ssize_t readAt(int fd, uint64_t pos, std::span<uint8_t> out);

// Reads exactly the out.size() bytes at pos, through readAt. Throws changedWhileRead when the
// file ends before them, Error naming the file when the system cannot read them.
void readRange(int fd, const std::filesystem::path& path, uint64_t pos, std::span<uint8_t> out);

}  // namespace orvanta::platform
