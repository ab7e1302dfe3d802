// Writing a whole file, with the reason the system gives when that fails.
#pragma once

#include <filesystem>

#include "support/bytes.h"

namespace orvanta {

// Writes bytes as the whole content of the file at path (created, or emptied first). Throws
// Error "cannot write <named>: <the system's reason>" ("Permission denied", "No space left on
// device"), where named is the file the player knows: a file written through a temporary one
// is named by its final name.
void writeWholeFile(const std::filesystem::path& path, ByteView bytes,
                    const std::filesystem::path& named);
inline void writeWholeFile(const std::filesystem::path& path, ByteView bytes) {
  writeWholeFile(path, bytes, path);
}

}  // namespace orvanta
