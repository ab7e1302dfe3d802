#include "support/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// A working directory and an installed resource folder, both with a json/ folder; the test
// runs inside the working directory and restores everything afterwards.
class Resources : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvanta-resources-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    work_ = root_ / "work";
    installed_ = root_ / "installed";
    fs::create_directories(work_ / "json");
    fs::create_directories(installed_ / "json");
    touch(work_ / "json" / "gui.json");
    touch(installed_ / "json" / "gui.json");
    touch(installed_ / "json" / "ability.json");
    previousCwd_ = fs::current_path();
    fs::current_path(work_);
    setResourceFolder(installed_);
  }
  void TearDown() override {
    fs::current_path(previousCwd_);
    setResourceFolder({});
    fs::remove_all(root_);
  }
  static void touch(const fs::path& p) { std::ofstream(p) << "{}\n"; }

  fs::path root_, work_, installed_, previousCwd_;
};

TEST_F(Resources, WorkingDirectoryWinsFileByFile) {
  struct Case {
    const char* relative;
    fs::path expected;
  };
  const Case cases[] = {
      {"json/gui.json", "json/gui.json"},                       // in both: local
      {"json/ability.json", installed_ / "json/ability.json"},  // installed only
      {"json/missing.json", installed_ / "json/missing.json"},  // nowhere: no check
      {"json", "json"},                                         // a folder counts
      {"json/gui.json/x", installed_ / "json/gui.json/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(get_filename(c.relative), c.expected) << c.relative;

  // Dropping the local file hands the name back to the installed folder.
  fs::remove(work_ / "json" / "gui.json");
  EXPECT_EQ(get_filename("json/gui.json"), installed_ / "json/gui.json");
}

TEST_F(Resources, DefaultFolderIsTheExecutables) {
  setResourceFolder({});
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(resourceFolder(), exe.parent_path());
  EXPECT_EQ(executableFolder(), exe.parent_path());
  EXPECT_EQ(get_filename("json/ability.json"), exe.parent_path() / "json/ability.json");
}

}  // namespace
}  // namespace orvanta
