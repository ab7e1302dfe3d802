// What differs between the systems, each behind one declaration: reading a file by ranges, the
// running program's own path, replacing a file, the command line's words, the console, and
// opening a file with the system's program for it. Everything above this header is the same code on
// every platform. platform_linux.cpp, platform_windows.cpp and platform_web.cpp (WebAssembly in a
// browser) implement it, the first and the last with platform_posix.cpp; the build takes the
// platform's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/paths.h"

namespace orvanta::platform {

// A regular file opened read-only for the object's life. On Linux the whole file is mapped
// into memory and data() points at it; elsewhere nothing is mapped and data() is null: read()
// takes each range from the file. On the web a player's archive can be larger than the
// program's whole memory (4 GiB); sizes and positions are 64-bit everywhere. An empty file has
// no mapping either. Throws Error naming the file when it cannot be opened, is no regular file,
// or cannot be mapped.
//
// Another program may cut the file short while it is read (a launcher updating the game). A
// read by ranges then throws changedWhileRead. Mapped bytes past the file's new end read as
// zeros instead of stopping the program with a fault, and checkUnchanged() throws
// changedWhileRead once the file is shorter than it was or such a page was read: a reader of
// data() calls it after reading and takes what it made of the bytes as void when it throws.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  const uint8_t* data() const { return data_; }
  // The size when the file was opened.
  uint64_t size() const { return size_; }
  // Copies the out.size() bytes at pos, which the caller has checked lie inside the file as it
  // was opened, into out. Throws changedWhileRead when the file now ends before them, and Error
  // naming the file when the system cannot read them.
  void read(uint64_t pos, std::span<uint8_t> out) const;
  // The same for a few bytes read alone (a record of the archive's index), which no read of
  // the bytes after them follows: where reading brings bytes ahead (the web), this one does not.
  void readAlone(uint64_t pos, std::span<uint8_t> out) const;
  // Lets the system take the pages holding the n bytes at pos (widened to the pages around them
  // that reading may have brought in) out of this process's memory, for bytes read once and
  // rarely again. They stay mapped: a later read brings them back from the file. A range
  // outside the file, or a file read by ranges, is left alone.
  void release(uint64_t pos, uint64_t n) const;
  // Throws changedWhileRead when the mapped file is now shorter than it was opened, or a mapped
  // page was found past its end since then.
  void checkUnchanged() const;

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
  std::filesystem::path path_;
  // The system's handle (a descriptor, or a file handle).
  intptr_t file_ = -1;
  // Linux only: the mapping's place in the table that the fault handler reads, or -1.
  [[maybe_unused]] int mapped_ = -1;
  // The web only: the bytes read last, from windowPos_ (see platform_web.cpp).
  mutable std::vector<uint8_t> window_;
  mutable uint64_t windowPos_ = 0;
};

// What a read of a ReadOnlyFile throws when the file ends before the bytes it was opened with:
// another program cut it short, or replaced it in place, while it was read.
inline Error changedWhileRead(const std::filesystem::path& path) {
  return Error(utf8Of(path) + " changed or cut short while it was read");
}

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

// Hands file (an absolute path) to the system's program for its kind, a page to the browser:
// on Linux the program "xdg-open" found on PATH, started directly (no shell) with the path as
// its one argument; on Windows the shell's "open" action. Throws Error saying why when that
// cannot be started or, on Linux, when the opener reports a failure within two seconds.
void openWithSystem(const std::filesystem::path& file);

}  // namespace orvanta::platform
