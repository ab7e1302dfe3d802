// What many tests need: fresh folders below the temporary directory (and as the working
// directory), a file's contents, the message an operation fails with, and a table's rows kept
// to put back between runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "asset/data.h"
#include "support/error.h"

namespace orvanta::testing {

// The message of the Error that f throws, or "no error".
inline std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// The bytes of a file; a file that cannot be opened fails the test and reads as "".
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh, empty folder below the temporary directory, removed with its contents at the end.
// Its name holds prefix, the process, the running test and a count, so that tests running side
// by side (ctest's shards) and several folders of one test never meet.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "orvanta-test") {
    static int counter = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "-" + std::to_string(::getpid()) + "-";
    if (test != nullptr) name += std::string(test->name()) + "-";
    for (char& c : name) {
      if (c == '/') c = '_';  // parameterised tests' names
    }
    path_ = std::filesystem::temp_directory_path() / (name + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A TempDir that is the working directory while it lives (its folder work, when given, below
// it); the working directory before is restored at the end.
class TempWorkingDir {
 public:
  explicit TempWorkingDir(std::string_view prefix = "orvanta-test",
                          const std::filesystem::path& work = {})
      : dir_(prefix), previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(dir_.path() / work);
    std::filesystem::current_path(dir_.path() / work);
  }
  ~TempWorkingDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  TempWorkingDir(const TempWorkingDir&) = delete;
  TempWorkingDir& operator=(const TempWorkingDir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

// The rows of a table, to put back between runs.
inline std::vector<Row> saveRows(const DATA& table) {
  std::vector<Row> rows;
  for (const auto& entry : table.table) rows.push_back(entry.row);
  return rows;
}

// Puts saved rows back, only those that changed.
inline void restoreRows(DATA& table, const std::vector<Row>& rows) {
  size_t i = 0;
  for (auto& entry : table.table) {
    if (!(entry.row == rows.at(i))) entry.row = rows.at(i);
    ++i;
  }
}

}  // namespace orvanta::testing
