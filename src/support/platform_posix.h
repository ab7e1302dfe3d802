// What the POSIX implementations of platform.h (Linux, the web) share inside the layer.
#pragma once

#include <cstdint>
#include <filesystem>

namespace orvanta::platform {

// Opens the regular file at path read-only and gives its descriptor and size. Throws Error
// naming the file when it cannot be opened or is no regular file (a folder, a FIFO: refused
// at once, without waiting for a writer).
int openRegularFile(const std::filesystem::path& path, uint64_t& size);

}  // namespace orvanta::platform
