// One randomization run end to end on the sample game of both editions, through the run
// function and through orvanta-cli, and every way a run can fail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archive/pak_tools.h"
#include "cli_runner.h"
#include "run/game_folder.h"
#include "run/seed_hash.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "sample/sample_game.h"
#include "sample_paks.h"
#include "support/resources.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path& samplePaks(Edition edition) { return testing::samplePaks(edition, "run-game"); }

// Each test runs in a fresh working directory; the data files come from the program's folder.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    setResourceFolder(fs::path(ORVANTA_CLI_PATH).parent_path());
    previous = fs::current_path();
    dir = fs::temp_directory_path() /
          ("orvanta-run-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  struct Game {
    std::string paks;
    std::string system;
    std::unique_ptr<ROM> rom;
  };
  Game open(Edition edition) {
    const auto folder = checkPath(samplePaks(edition).string());
    EXPECT_TRUE(folder.has_value());
    return {samplePaks(edition).string(), folder->system, openGame(*folder)};
  }
  Settings settings(const Game& game, const std::optional<ordered_json>& file, int64_t seed) {
    Settings s = headlessSettings(readHjsonFile(get_filename("json/gui.json")), file, seed);
    s["system"] = game.system;
    s["rom"] = game.paks;
    s["seed"] = seed;
    return s;
  }
  static ordered_json everything() {
    return readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json");
  }
  bool run(Game& game, const Settings& s) {
    log.str("");
    return randomize(*game.rom, s, log, &error);
  }

  fs::path previous, dir;
  std::ostringstream log;
  std::string error;
};

const char* const kLogs[] = {
    "spoiler_treasures_hidden_items.log", "spoiler_treasures_chests.log",
    "spoiler_treasures_npc_items.log",    "spoiler_job_skills.log",
    "spoiler_job_support_skills.log",     "spoiler_job_stats.log",
    "spoiler_job_jp_costs.log",
};

TEST_F(Run, EverySwitchOnWritesTheWholeOutputForBothEditions) {
  for (const Edition edition : {Edition::pc, Edition::console}) {
    SCOPED_TRACE(edition == Edition::pc ? "pc" : "console");
    Game game = open(edition);
    ASSERT_TRUE(run(game, settings(game, everything(), 77))) << error << log.str();
    const fs::path out = "seed_77";
    for (const char* name : kLogs) EXPECT_TRUE(fs::exists(out / name)) << name;
    EXPECT_TRUE(fs::exists(out / "spoiler_job_with_EM.log"));
    const fs::path pak = edition == Edition::pc
                             ? out / "rando_P.pak"
                             : out / "romfs/Vessamir/Content/Paks/Vessamir-Switch_8_P.pak";
    ASSERT_TRUE(fs::exists(pak));
    EXPECT_NE(log.str().find("Loading data from Database/JobData"), std::string::npos);

    // The patch archive is sound and carries the changes, made on the newest tables.
    ROM patch(pak);
    EXPECT_TRUE(checkPak(patch).empty());
    for (const schema::TablePath& table : schema::kTables) {
      const std::string uexp = std::string(table.objectName()) + ".uexp";
      EXPECT_FALSE(patch.fileNames(uexp).empty()) << uexp;
    }
    std::ostringstream quiet;
    GAMETEXT text(patch, quiet);
    EXPECT_EQ(text.getText("TITLE_START_BUTTON"), "RANDOMIZER");
    ABILITYDATA abilities(patch, text, quiet);
    EXPECT_EQ(abilities.readInt("BT_ABI_471", schema::abilities::kCostValue), 60u);  // 20 x 3

    const ordered_json written = readHjsonFile(out / "settings.json");
    EXPECT_EQ(written["copy-pak"], false);
    EXPECT_EQ(written["scale-vets-cost-option"], "3");
    EXPECT_EQ(written["release"], "0.2.1");
    fs::remove_all(out);
  }
}

TEST_F(Run, TheSameSeedGivesTheSameBytes) {
  Game game = open(Edition::pc);
  const Settings s = settings(game, everything(), 5);
  std::map<std::string, std::string> first;
  ASSERT_TRUE(run(game, s)) << error;
  for (const auto& entry : fs::recursive_directory_iterator("seed_5")) {
    if (entry.is_regular_file()) first[entry.path().string()] = slurp(entry.path());
  }
  ASSERT_TRUE(run(game, s)) << error;
  std::map<std::string, std::string> second;
  for (const auto& entry : fs::recursive_directory_iterator("seed_5")) {
    if (entry.is_regular_file()) second[entry.path().string()] = slurp(entry.path());
  }
  EXPECT_EQ(first.size(), 10u);
  EXPECT_TRUE(first == second);
  // Another seed gives another game.
  ASSERT_TRUE(run(game, settings(game, everything(), 6))) << error;
  EXPECT_NE(slurp("seed_6/rando_P.pak"), first["seed_5/rando_P.pak"]);
}

TEST_F(Run, WithEverythingOffOnlyTheStartButtonChanges) {
  Game game = open(Edition::pc);
  const Settings s = settings(game, std::nullopt, 3);
  ASSERT_TRUE(run(game, s)) << error;
  ROM patch(fs::path("seed_3/rando_P.pak"));
  std::vector<std::string> names;
  for (const auto& e : patch.entries()) names.emplace_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"GameTextEN.uasset", "GameTextEN.uexp"}));
  for (const char* name : kLogs) EXPECT_TRUE(fs::exists(fs::path("seed_3") / name)) << name;
  EXPECT_FALSE(fs::exists("seed_3/spoiler_job_with_EM.log"));
  const ordered_json written = readHjsonFile("seed_3/settings.json");
  EXPECT_EQ(written, s);
}

TEST_F(Run, FailuresRemoveOnlyWhatTheRunCreated) {
  Game game = open(Edition::pc);
  const Settings good = settings(game, everything(), 9);

  // A plain file of the output folder's name: no failure line, the file untouched.
  std::ofstream("seed_9") << "mine";
  EXPECT_FALSE(run(game, good));
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(slurp("seed_9"), "mine");
  fs::remove("seed_9");

  // An unknown edition creates nothing.
  Settings other = good;
  other["system"] = "Dreamcast";
  EXPECT_FALSE(run(game, other));
  EXPECT_EQ(error, "Dreamcast not included in the randomizer!");
  EXPECT_FALSE(fs::exists("seed_9"));

  // A missing key, and an unwritable copy target, remove the folder the run made.
  Settings missing = good;
  missing.erase("stats");
  Settings badCopy = good;
  badCopy["copy-pak"] = true;
  badCopy["rom"] = (dir / "no/such/folder").string();
  Settings badOption = good;
  badOption["scale-vets-cost-option"] = "x3";
  for (const Settings& s : {missing, badCopy, badOption}) {
    EXPECT_FALSE(run(game, s));
    EXPECT_NE(log.str().find("Randomizer failed! Removing directory seed_9.\n"), std::string::npos)
        << log.str();
    EXPECT_FALSE(fs::exists("seed_9"));
  }
}

TEST_F(Run, AReferenceEntryMissingForAGameRowFailsTheRun) {
  Game game = open(Edition::pc);
  // A json/ folder in the working directory shadows the installed one, file by file.
  ordered_json chests = readHjsonFile(get_filename("json/chests.json"));
  ASSERT_TRUE(chests.contains("CliffM_TB_01"));
  chests.erase("CliffM_TB_01");
  fs::create_directories("json");
  std::ofstream("json/chests.json") << chests.dump(2);

  EXPECT_FALSE(run(game, settings(game, everything(), 9)));
  EXPECT_EQ(error, "json/chests.json has no entry \"CliffM_TB_01\" (for its field \"Shuffle\")");
  EXPECT_NE(log.str().find("Randomizer failed! Removing directory seed_9.\n"), std::string::npos);
  EXPECT_FALSE(fs::exists("seed_9"));

  // An empty skill file: the failure names the file and the entry the first slot lacks.
  fs::remove("json/chests.json");
  std::ofstream("json/ability.json") << "{}";
  EXPECT_FALSE(run(game, settings(game, everything(), 9)));
  EXPECT_EQ(error,
            "json/ability.json: \"BT_ABI_001\": expected an entry for the first ability of the "
            "job skill set JOB00_ABI_01, found none");
}

// Each stage starts from the seed: turning the treasure stage on or off leaves what the later
// stages draw unchanged.
TEST_F(Run, EachStageIsReseeded) {
  Game game = open(Edition::pc);
  ordered_json noTreasures = everything();
  noTreasures["items"] = false;
  std::map<std::string, std::string> results[2];
  int i = 0;
  for (const ordered_json& file : {everything(), noTreasures}) {
    ASSERT_TRUE(run(game, settings(game, file, 31))) << error;
    ROM patch(fs::path("seed_31/rando_P.pak"));
    for (const char* table : {"AbilityData.uexp", "AbilitySetData.uexp", "JobData.uexp"}) {
      const auto names = patch.fileNames(table);
      ASSERT_EQ(names.size(), 1u) << table;
      const std::optional<Bytes> bytes = patch.extractFile(table);
      ASSERT_TRUE(bytes.has_value()) << table;
      results[i][table] = std::string(bytes->begin(), bytes->end());
    }
    for (const char* name :
         {"spoiler_job_skills.log", "spoiler_job_support_skills.log", "spoiler_job_stats.log",
          "spoiler_job_jp_costs.log", "spoiler_job_with_EM.log"}) {
      results[i][name] = slurp(fs::path("seed_31") / name);
    }
    ++i;
  }
  EXPECT_TRUE(results[0] == results[1]);
}

TEST_F(Run, TheCopyGoesWhereTheSettingsSay) {
  Game pc = open(Edition::pc);
  Settings s = settings(pc, std::nullopt, 4);
  s["copy-pak"] = true;
  s["rom"] = "";  // an empty folder name: the working directory
  ASSERT_TRUE(run(pc, s)) << error;
  EXPECT_EQ(slurp("rando_P.pak"), slurp("seed_4/rando_P.pak"));

  Game console = open(Edition::console);
  Settings c = settings(console, std::nullopt, 4);
  c["copy-pak"] = true;
  c["rom"] = (dir / "target").string();
  fs::create_directories(dir / "target");
  ASSERT_TRUE(run(console, c)) << error;
  EXPECT_TRUE(fs::is_empty(dir / "target"));
  EXPECT_EQ(readHjsonFile("seed_4/settings.json")["copy-pak"], false);
  EXPECT_EQ(c["copy-pak"], true);  // the caller's mapping is untouched
}

TEST_F(Run, TheCommandLineRandomizesLikeTheWindow) {
  const std::string paks = samplePaks(Edition::console).string();
  const std::string settingsFile =
      (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string();
  const auto ok = testing::runCli("randomize --paks " + paks + " --settings " + settingsFile);
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_NE(ok.out.find("Randomizing...done! Good luck!"), std::string::npos);
  EXPECT_TRUE(fs::exists("seed_20261215/romfs/Vessamir/Content/Paks/Vessamir-Switch_8_P.pak"));

  const auto seeded = testing::runCli("randomize --paks " + paks + " --seed 12");
  EXPECT_EQ(seeded.status, 0) << seeded.out;
  EXPECT_TRUE(fs::exists("seed_12/settings.json"));

  // A value of the wrong kind is skipped with a warning; a seed that is no whole number never
  // reaches the folder name.
  std::ofstream("odd.json") << R"({"items": "yes", "stats": true, "seed": "../x"})";
  const auto odd = testing::runCli("randomize --paks " + paks + " --settings odd.json --seed 13");
  EXPECT_EQ(odd.status, 0) << odd.out;
  EXPECT_NE(odd.out.find("Warning: the settings file's value of \"items\""), std::string::npos);
  EXPECT_NE(odd.out.find("Warning: the settings file's value of \"seed\""), std::string::npos);
  const ordered_json oddSettings = readHjsonFile("seed_13/settings.json");
  EXPECT_EQ(oddSettings["items"], false);
  EXPECT_EQ(oddSettings["stats"], true);

  // A seed the command line cannot take as it is: a usage error, and no run.
  for (const std::string seed :
       {"\"\"", "9223372036854775808", "-9223372036854775809", "abc", "12x"}) {
    SCOPED_TRACE(seed);
    const auto refused = testing::runCli("randomize --paks " + paks + " --seed " + seed);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.out.find("is no whole number from -9223372036854775808 to "
                               "9223372036854775807"),
              std::string::npos)
        << refused.out;
    EXPECT_EQ(refused.out.find("Randomizing"), std::string::npos) << refused.out;
  }

  // A game folder whose path is no UTF-8 (a Latin-1 "é"): refused up front, nothing written.
  const fs::path latin = dir / std::string("caf\xE9") / "Paks";
  fs::create_directories(latin);
  fs::copy_file(fs::path(paks) / "Vessamir-Switch.pak", latin / "Vessamir-Switch.pak");
  const auto notUtf8 = testing::runCli("randomize --paks '" + latin.string() + "' --seed 3");
  EXPECT_EQ(notUtf8.status, 2);
  EXPECT_NE(notUtf8.out.find("The folder's path is not valid UTF-8 text"), std::string::npos)
      << notUtf8.out;
  EXPECT_FALSE(fs::exists("seed_3"));

  const auto invalid = testing::runCli("randomize --paks " + dir.string());
  EXPECT_EQ(invalid.status, 2);
  EXPECT_NE(
      invalid.out.find("The folder selected is invalid or does not contained the required paks."),
      std::string::npos);

  fs::create_directories("broken/Paks");
  std::ofstream("broken/Paks/Orvanta-WindowsNoEditor.pak") << "not an archive";
  const auto broken = testing::runCli("randomize --paks broken/Paks");
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.out.find("Your game is incompatible with this randomizer."), std::string::npos);

  std::ofstream("seed_1") << "in the way";
  const auto failed = testing::runCli("randomize --paks " + paks + " --seed 1");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("Randomizing failed."), std::string::npos);
  EXPECT_NE(failed.out.find("exists and is not a folder"), std::string::npos);
}

// Every file below folder, by its path inside it.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] = slurp(entry.path());
    }
  }
  return files;
}

// What a line "<label>: <text>" of out says, or "".
std::string printed(const std::string& out, const std::string& label) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(label + ": ")) return line.substr(label.size() + 2);
  }
  return "";
}

// Five words of small letters, separated by single spaces.
bool fiveWords(const std::string& text) {
  std::istringstream words(text);
  size_t count = 0;
  for (std::string word; words >> word; ++count) {
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      return false;
    }
  }
  return count == 5 && text.find("  ") == std::string::npos && text.front() != ' ' &&
         text.back() != ' ';
}

// Two players with the same game, release, settings and seed: the same five words, kept in
// hash.txt; one changed byte of a patched table gives other words.
TEST_F(Run, TheSeedHashFollowsThePatchBytes) {
  const SettingsCodeLayout layout =
      settingsCodeLayout(readHjsonFile(get_filename("json/gui.json")));
  for (const Edition edition : {Edition::pc, Edition::console}) {
    SCOPED_TRACE(edition == Edition::pc ? "pc" : "console");
    std::string hashes[2];
    for (std::string& hash : hashes) {
      Game game = open(edition);  // each player opens the game anew
      const SeedRun run = runSeed(*game.rom, settings(game, everything(), 8), layout, log);
      ASSERT_TRUE(run.done) << run.error;
      EXPECT_EQ(slurp("seed_8/hash.txt"), run.hash + "\n");
      EXPECT_TRUE(fiveWords(run.hash)) << run.hash;
      hash = run.hash;

      // The same patch with one byte of one table changed.
      ASSERT_EQ(seedHash(*game.rom), run.hash);
      const CachedFile* table =
          game.rom->cached(*game.rom->getFullPath("Database/AbilityData.uexp"));
      ASSERT_TRUE(table != nullptr && table->isPatched);
      Bytes bytes = table->bytes;
      bytes[bytes.size() / 2] ^= 1;
      game.rom->patchFile(bytes, "Database/AbilityData.uexp");
      EXPECT_NE(seedHash(*game.rom), run.hash);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }

  // The digest covers each file's name and bytes, and where one ends.
  const Bytes ab = {'a', 'b'}, a = {'a'}, b = {'b'}, empty;
  const auto words = [](std::vector<HashedFile> files) { return seedHashWords(seedDigest(files)); };
  const std::string base = words({{"x", ab}, {"y", empty}});
  EXPECT_NE(words({{"x", a}, {"y", b}}), base);
  EXPECT_NE(words({{"x", ab}, {"z", empty}}), base);
  EXPECT_NE(words({{"xy", ab}}), base);
  EXPECT_EQ(words({{"x", ab}, {"y", empty}}), base);
}

// A run from a settings code is the run of the settings file the code came from, byte for
// byte; a code with --settings or --seed, or a damaged one, runs nothing.
TEST_F(Run, TheCommandLineRunsASettingsCodeAsItsSettingsFile) {
  const std::string paks = samplePaks(Edition::pc).string();
  const std::string settingsFile =
      (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string();
  const auto fromFile =
      testing::runCli("randomize --paks " + paks + " --settings " + settingsFile + " --seed 40");
  ASSERT_EQ(fromFile.status, 0) << fromFile.out;
  const std::string code = printed(fromFile.out, "Settings code");
  const std::string hash = printed(fromFile.out, "Seed hash");
  ASSERT_FALSE(code.empty()) << fromFile.out;
  EXPECT_EQ(slurp("seed_40/hash.txt"), hash + "\n");
  const auto expected = filesBelow("seed_40");
  fs::rename("seed_40", "from-file");

  const auto fromCode = testing::runCli("randomize --paks " + paks + " --code " + code);
  ASSERT_EQ(fromCode.status, 0) << fromCode.out;
  EXPECT_EQ(printed(fromCode.out, "Settings code"), code);
  EXPECT_EQ(printed(fromCode.out, "Seed hash"), hash);
  EXPECT_TRUE(filesBelow("seed_40") == expected);
  fs::remove_all("seed_40");

  std::string damaged = code;
  damaged[8] = damaged[8] == 'A' ? 'B' : 'A';
  for (const std::string& args :
       {"--code " + code + " --seed 3", "--code " + code + " --settings " + settingsFile,
        "--code " + damaged, "--code " + code.substr(0, 12)}) {
    SCOPED_TRACE(args);
    const auto refused = testing::runCli("randomize --paks " + paks + " " + args);
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(refused.out.find("Randomizing"), std::string::npos) << refused.out;
  }
  EXPECT_NE(testing::runCli("randomize --paks " + paks + " --code " + damaged)
                .out.find("does not match its check value"),
            std::string::npos);
  EXPECT_FALSE(fs::exists("seed_40"));
  EXPECT_FALSE(fs::exists("seed_3"));
}

// A batch: the seeds one after another on the game opened once, each folder what a single run
// of its seed writes; a failing seed is reported and removed, and the batch goes on.
TEST_F(Run, ABatchWritesTheFoldersOfSingleRuns) {
  const std::string paks = samplePaks(Edition::console).string();
  const std::string settingsFile =
      (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string();
  const auto batch = testing::runCli("randomize --paks " + paks + " --settings " + settingsFile +
                                     " --seed 50 --count 3");
  ASSERT_EQ(batch.status, 0) << batch.out;
  std::map<std::string, std::string> batchFiles[3];
  for (int i = 0; i < 3; ++i) {
    const std::string folder = "seed_" + std::to_string(50 + i);
    const std::string line = printed(batch.out, folder);
    std::string hash = slurp(folder + "/hash.txt");
    ASSERT_TRUE(hash.ends_with('\n')) << folder;
    hash.pop_back();
    EXPECT_EQ(line.substr(0, line.find(',')), "Seed hash: " + hash);
    batchFiles[i] = filesBelow(folder);
    fs::rename(folder, "batch-" + folder);
  }
  for (int i = 0; i < 3; ++i) {
    const std::string seed = std::to_string(50 + i);
    const auto single = testing::runCli("randomize --paks " + paks + " --settings " + settingsFile +
                                        " --seed " + seed);
    ASSERT_EQ(single.status, 0) << single.out;
    EXPECT_EQ(filesBelow("seed_" + seed).size(), 11u);  // 8 logs, settings, hash, patch
    EXPECT_TRUE(filesBelow("seed_" + seed) == batchFiles[i]) << seed;
    EXPECT_EQ(printed(batch.out, "seed_" + seed),
              "Seed hash: " + printed(single.out, "Seed hash") +
                  ", Settings code: " + printed(single.out, "Settings code"));
    fs::remove_all("seed_" + seed);
  }

  // A plain file in the way of the middle seed.
  std::ofstream("seed_51") << "in the way";
  const auto failing = testing::runCli("randomize --paks " + paks + " --seed 50 --count 3");
  EXPECT_EQ(failing.status, 1) << failing.out;
  EXPECT_EQ(printed(failing.out, "seed_51"), "Randomizing failed.");
  EXPECT_NE(failing.out.find("1 of 3 seeds failed."), std::string::npos) << failing.out;
  EXPECT_TRUE(fs::exists("seed_50/hash.txt"));
  EXPECT_TRUE(fs::exists("seed_52/hash.txt"));
  EXPECT_EQ(slurp("seed_51"), "in the way");

  const auto past =
      testing::runCli("randomize --paks " + paks + " --seed 9223372036854775806 --count 3");
  EXPECT_EQ(past.status, 2) << past.out;
  EXPECT_NE(past.out.find("pass the largest seed"), std::string::npos) << past.out;
}

}  // namespace
}  // namespace orvanta
