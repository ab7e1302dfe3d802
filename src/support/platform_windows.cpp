// The platform layer on Windows. Paths reach the system as UTF-16 (std::filesystem::path
// holds them so); texts leave it as UTF-8.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta::platform {
namespace {

std::string utf8FromWide(const wchar_t* text, int length) {
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// The system's text for an error code, in UTF-8, without its closing line break.
std::string describe(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length == 0 ? "error " + std::to_string(code)
                                 : utf8FromWide(buffer, static_cast<int>(length));
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

HANDLE handleOf(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path) {
  // Others may go on reading and writing (the game may be running, a launcher updating it)
  // and deleting: this program is not what stops them. A read that then finds the file cut
  // short fails with changedWhileRead.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw Error("cannot open " + utf8Of(path) + ": " + describe(GetLastError()));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    throw Error("cannot read " + utf8Of(path) + ": not a regular file");
  }
  size_ = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  file_ = reinterpret_cast<intptr_t>(file);
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(handleOf(file_)); }

// A positioned read for each range, at most 1 GiB at a time (ReadFile counts in 32 bits).
void ReadOnlyFile::read(uint64_t pos, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    const uint64_t at = pos + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto want = static_cast<DWORD>(std::min<size_t>(out.size() - done, size_t{1} << 30));
    DWORD got = 0;
    if (!ReadFile(handleOf(file_), out.data() + done, want, &got, &where)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) throw changedWhileRead(path_);
      throw Error("cannot read " + utf8Of(path_) + " at " + std::to_string(at) + ": " +
                  describe(error));
    }
    if (got == 0) throw changedWhileRead(path_);
    done += got;
  }
}

void ReadOnlyFile::readAlone(uint64_t pos, std::span<uint8_t> out) const { read(pos, out); }

// Nothing is mapped: a file cut short fails the read.
void ReadOnlyFile::release(uint64_t, uint64_t) const {}
void ReadOnlyFile::checkUnchanged() const {}

std::filesystem::path executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
      error == ERROR_LOCK_VIOLATION) {
    throw Error("cannot replace " + utf8Of(to) + ": " + describe(error) +
                " Is the game running? Close it and try again.");
  }
  throw Error("cannot replace " + utf8Of(to) + ": " + describe(error));
}

std::vector<std::string> commandLine(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    out.push_back(utf8FromWide(words[i], static_cast<int>(wcslen(words[i]))));
  }
  LocalFree(words);
  return out;
}

void prepareConsole() {
  // A windowed program has no standard output of its own unless it was redirected; started
  // from a console, it writes to that console.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  // The console's code page belongs to the console, not to this program: it is set back when
  // the program ends.
  static UINT previous = GetConsoleOutputCP();
  if (previous != 0 && previous != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit([] { SetConsoleOutputCP(previous); });
  }
}

void openWithSystem(const std::filesystem::path& file) {
  const HINSTANCE done =
      ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(done) > 32) return;
  throw Error("cannot open " + utf8Of(file) + ": " + describe(GetLastError()));
}

}  // namespace orvanta::platform
