// What differs between Windows and the other systems, each behind one declaration: mapping a
// file, the running program's own path, replacing a file, the command line's words and the
// console. Everything above this header is the same code on every platform.
// platform_posix.cpp and platform_windows.cpp implement it; the build takes one of the two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanta::platform {

// A whole regular file mapped read-only into memory for the object's life. The file stays
// open as long as the mapping. Throws Error naming the file when it cannot be opened, is no
// regular file, or cannot be mapped. An empty file has no mapping: data() is null.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  const uint8_t* data() const { return data_; }
  uint64_t size() const { return size_; }
  // Lets the system take the whole pages inside the n bytes at pos out of this process's
  // memory, for bytes read once and rarely again. They stay mapped: a later read brings them
  // back from the file. A range outside the file is ignored.
  void release(uint64_t pos, uint64_t n) const;

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  // The system's handles (a descriptor, or a file and a mapping handle).
  intptr_t file_ = -1;
  [[maybe_unused]] intptr_t mapping_ = -1;  // Windows only
};

// The running program's own file, or an empty path where the system cannot tell.
std::filesystem::path executablePath();

// Puts the file from in place of the file to, in one step: a reader sees either the old file
// whole or the new one. Both lie in the same folder. Throws Error naming to when that cannot
// be done; from is left for the caller to remove. Where another program holds to open so
// that it may not be replaced (a running game holding its archive), the message says so.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The program's command-line words as UTF-8, the program's name first. On Windows they are
// read from the system in UTF-16 (argv there is in the ANSI code page and loses characters);
// elsewhere they are argv itself.
std::vector<std::string> commandLine(int argc, char** argv);

// Makes standard output and standard error carry UTF-8 to a console, and, for a windowed
// program started from a console, connects them to that console so that its lines are seen.
void prepareConsole();

}  // namespace orvanta::platform
