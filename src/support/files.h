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

// Writes bytes to path through a temporary file beside it and a replacement in one step
// (platform::replaceFile): a reader sees the old file whole or the new one. Throws Error on
// failure and leaves no temporary file behind.
void writeFileAtomically(const std::filesystem::path& path, ByteView bytes);

}  // namespace orvanta
