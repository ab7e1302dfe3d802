// Paths are UTF-8 text inside the program and std::filesystem::path at the file system.
// These two functions are the only crossings: a path built from a std::string directly is
// decoded in the ANSI code page on Windows, which loses every character outside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvanta {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8, with the system's own separators.
inline std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path as UTF-8, with "/" between its parts on every system.
inline std::string genericUtf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace orvanta
