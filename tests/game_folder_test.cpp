// Recognising the edition of a chosen Paks folder.
#include "run/game_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Each test lays out a small tree of dummy files under root and passes a Paks folder in it to
// checkPath, which has only names and places to go by, since the files hold no archive data. Only
// the last test goes on to openGame, which has to read the content.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and test: ctest runs the tests of this fixture side by side.
    root = fs::temp_directory_path() /
           ("orvanta-game-folder-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, and archives left by an earlier run would end up in the
    // lists compared here.
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // Creates root too, on first use: SetUp only clears the path.
  void touch(const std::string& relative) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "x";
  }
  fs::path root;
};

TEST_F(GameFolderTest, RecognisesEachEditionByItsArchives) {
  const std::string pc = (root / "pc/Paks").string();
  touch("pc/Paks/Orvanta-WindowsNoEditor.pak");
  touch("pc/Paks/other.pak");
  touch("pc/Paks/Vessamir-Switch.pak");  // the PC archive wins
  const auto steam = checkPath(pc);
  ASSERT_TRUE(steam.has_value());
  EXPECT_EQ(steam->system, "Steam");
  EXPECT_EQ(steam->paks, (std::vector<std::string>{pc + "/Orvanta-WindowsNoEditor.pak"}));

  const std::string console = (root / "sw/Paks").string();
  touch("sw/Paks/Vessamir-Switch.pak");
  touch("sw/Paks/Sub/Vessamir-Switch_0_P.pak");
  // Absent from the expected list: an archive below a dot folder is not taken.
  touch("sw/Paks/.hidden/Vessamir-Switch_0_P.pak");
  const auto sw = checkPath(console);
  ASSERT_TRUE(sw.has_value());
  EXPECT_EQ(sw->system, "Switch");
  // The order is descending here too: after the common folder, "V" sorts above "S", so the archive
  // in Sub comes second.
  EXPECT_EQ(sw->paks, (std::vector<std::string>{console + "/Vessamir-Switch.pak",
                                                console + "/Sub/Vessamir-Switch_0_P.pak"}));

  touch("side/Paks/Vessamir-Switch.pak");
  touch("side/Paks/Vessamir-Switch_0_P.pak");
  const std::string side = (root / "side/Paks").string();
  // "_" sorts above ".": the update archive first, the base archive last.
  EXPECT_EQ(checkPath(side)->paks, (std::vector<std::string>{side + "/Vessamir-Switch_0_P.pak",
                                                             side + "/Vessamir-Switch.pak"}));
}

TEST_F(GameFolderTest, RejectsOtherFolders) {
  // Each folder fails for one reason: an unknown archive name, a lower-case "paks", a leading dot
  // in the file name. The last path in the loop does not exist.
  touch("a/Paks/unrelated.pak");
  touch("b/paks/Orvanta-WindowsNoEditor.pak");
  touch("c/Paks/.Orvanta-WindowsNoEditor.pak");
  for (const std::string& path :
       {(root / "a/Paks").string(), (root / "b/paks").string(), (root / "b/paks").string() + "/",
        (root / "c/Paks").string(), (root / "missing/Paks").string()}) {
    EXPECT_FALSE(checkPath(path).has_value()) << path;
  }
}

TEST_F(GameFolderTest, AnArchiveThatFailsToOpenIsAnError) {
  touch("d/Paks/Orvanta-WindowsNoEditor.pak");
  const auto folder = checkPath((root / "d/Paks").string());
  // The name alone is enough for recognition, so the one-byte file passes here and fails only on
  // opening.
  ASSERT_TRUE(folder.has_value());
  EXPECT_THROW(openGame(*folder), Error);
}

}  // namespace
}  // namespace orvanta
