// One randomization run end to end on the sample game of both editions, through the run
// function and through orvanta-cli, and every way a run can fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "archive/pak_tools.h"
#include "cli_runner.h"
#include "far_archive.h"
#include "run/batch.h"
#include "run/game_folder.h"
#include "run/seed_hash.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "sample/sample_game.h"
#include "sample_paks.h"
#include "support/paths.h"
#include "support/resources.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

const fs::path& samplePaks(Edition edition) { return testing::samplePaks(edition, "run-game"); }

// Each test runs in a fresh working directory; the data files come from the program's folder.
class Run : public ::testing::Test {
 protected:
  void SetUp() override { setResourceFolder(fs::path(ORVANTA_CLI_PATH).parent_path()); }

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
    Settings s = headlessSettings(readGuiDescription(), file, seed);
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
    return randomize(*game.rom, s, random, log, &error);
  }

  const testing::TempWorkingDir work{"orvanta-run"};
  const fs::path& dir = work.path();
  Random random;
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

    // The patch archive is sound and carries the changes, made on the newest tables: the data
    // of every table of the schema (its header too where names were added), nothing else.
    ROM patch(pak);
    EXPECT_TRUE(checkPak(patch).empty());
    std::set<std::string> tableFiles;
    for (const schema::TablePath& table : schema::kTables) {
      const std::string object(table.objectName());
      EXPECT_EQ(patch.fileNames(object + ".uexp").size(), 1u) << object;
      tableFiles.insert({object + ".uasset", object + ".uexp"});
    }
    for (const auto& entry : patch.entries()) {
      EXPECT_TRUE(tableFiles.contains(fs::path(entry.name).filename().string())) << entry.name;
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
    if (entry.is_regular_file()) first[entry.path().string()] = readFile(entry.path());
  }
  ASSERT_TRUE(run(game, s)) << error;
  std::map<std::string, std::string> second;
  for (const auto& entry : fs::recursive_directory_iterator("seed_5")) {
    if (entry.is_regular_file()) second[entry.path().string()] = readFile(entry.path());
  }
  EXPECT_TRUE(first.contains("seed_5/rando_P.pak") && first.contains("seed_5/settings.json"));
  EXPECT_TRUE(first == second);
  // Another seed gives another game.
  ASSERT_TRUE(run(game, settings(game, everything(), 6))) << error;
  EXPECT_NE(readFile("seed_6/rando_P.pak"), first["seed_5/rando_P.pak"]);
}

// The PC edition's main archive is many GiB. Its data placed past 4 GiB (a sparse file) must
// give the run the same bytes as the sample game itself: no position may pass through 32 bits.
TEST_F(Run, AGameWhoseArchiveIsLargerThan4GiBGivesTheSameOutput) {
  const auto files = [](const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      out[name] = name == "settings.json" ? "" : readFile(entry.path());  // it records the folder
    }
    return out;
  };
  Game near = open(Edition::pc);
  ASSERT_TRUE(run(near, settings(near, everything(), 31))) << error;
  const auto expected = files("seed_31");
  fs::remove_all("seed_31");

  const SampleGame sample = buildSampleGame(Edition::pc, 1, 300);
  ASSERT_EQ(sample.archives.size(), 1u);
  const fs::path paks = dir / "far" / sample.paksFolder;
  fs::create_directories(paks);
  const uint64_t shift = (uint64_t{4} << 30) + 12345;
  testing::writeFarArchive(sample.archives[0].bytes, shift, paks / sample.archives[0].fileName);
  ASSERT_GT(fs::file_size(paks / sample.archives[0].fileName), uint64_t{4} << 30);
  const auto folder = checkPath(paks.string());
  ASSERT_TRUE(folder.has_value());
  Game far{paks.string(), folder->system, openGame(*folder)};
  EXPECT_GT(far.rom->entries().front().base, int64_t{4} << 30);
  EXPECT_TRUE(checkPak(*far.rom).empty());
  ASSERT_TRUE(run(far, settings(far, everything(), 31))) << error;
  EXPECT_EQ(files("seed_31"), expected);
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
  EXPECT_EQ(readFile("seed_9"), "mine");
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

// A launcher updating the game during a run cuts its archive short: the run fails as any
// other failure does, naming the archive, and leaves no output folder.
TEST_F(Run, AnArchiveCutShortDuringTheRunFailsItNamingTheArchive) {
  const fs::path paks = dir / "game/Orvanta/Content/Paks";
  fs::create_directories(paks);
  fs::copy(samplePaks(Edition::pc), paks, fs::copy_options::recursive);
  const auto folder = checkPath(paks.string());
  ASSERT_TRUE(folder.has_value());
  Game game{paks.string(), folder->system, openGame(*folder)};
  const fs::path archive = paks / "Orvanta-WindowsNoEditor.pak";
  fs::resize_file(archive, fs::file_size(archive) / 2);
  EXPECT_FALSE(run(game, settings(game, everything(), 3)));
  EXPECT_NE(error.find(utf8Of(archive) + " changed or cut short while it was read"), error.npos)
      << error;
  EXPECT_FALSE(fs::exists("seed_3"));
}

// A key that the mapping lacks fails a run only when a step of that run reads it: a step that
// does not run, or an edition that never copies, leaves it unread.
TEST_F(Run, AMissingKeyFailsOnlyTheRunsThatReadIt) {
  ordered_json vetsOff = everything();
  vetsOff["scale-vets-cost"] = false;
  ordered_json separateOff = everything();
  separateOff["items-separately"] = false;
  const struct {
    const char* key;
    Edition edition;
    ordered_json file;
    bool done;
  } cases[] = {
      {"copy-pak", Edition::pc, everything(), false},
      {"copy-pak", Edition::console, everything(), true},
      {"scale-vets-cost-option", Edition::pc, everything(), false},
      {"scale-vets-cost-option", Edition::pc, vetsOff, true},
      {"race-seed", Edition::console, everything(), false},
      // The treasure randomizer reads its switches whatever the others say.
      {"items-separate-npc", Edition::pc, separateOff, false},
      {"skills-capture", Edition::pc, everything(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.edition == Edition::pc ? " pc" : " console"));
    Game game = open(c.edition);
    Settings s = settings(game, c.file, 12);
    s.erase(c.key);
    EXPECT_EQ(run(game, s), c.done) << error;
    if (!c.done) {
      EXPECT_EQ(error, "the settings have no key \"" + std::string(c.key) + "\"");
      EXPECT_FALSE(fs::exists("seed_12"));
    }
    fs::remove_all("seed_12");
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
      results[i][name] = readFile(fs::path("seed_31") / name);
    }
    ++i;
  }
  EXPECT_TRUE(results[0] == results[1]);
}

// The steps a run reports are the ones planned from its settings before it starts, each once,
// in order, and the last one is reached.
TEST_F(Run, ProgressNamesEveryPlannedStepInOrder) {
  ordered_json race = everything();
  race["race-seed"] = true;
  ordered_json copy = everything();
  copy["copy-pak"] = true;
  const struct {
    Edition edition;
    std::optional<ordered_json> file;
    const char* what;
  } cases[] = {
      {Edition::pc, std::nullopt, "every switch off"},
      {Edition::pc, copy, "every switch on, copied"},
      {Edition::console, race, "a race seed on the console edition"},
  };
  const SettingsCodeLayout layout = settingsCodeLayout(readGuiDescription().frames);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game game = open(c.edition);
    Settings s = settings(game, c.file, 12);
    if (c.edition == Edition::pc) s["rom"] = (dir / "game").string();
    fs::create_directories(dir / "game");
    const std::vector<std::string> planned = seedRunSteps(RunSettings(s));
    std::vector<RunStep> seen;
    const SeedRun result = runSeed(*game.rom, s, layout, random, log,
                                   [&](const RunStep& step) { seen.push_back(step); });
    ASSERT_TRUE(result.done) << result.error;
    std::vector<std::string> names;
    for (size_t i = 0; i < seen.size(); ++i) {
      names.push_back(seen[i].name);
      EXPECT_EQ(seen[i].index, i);
      EXPECT_EQ(seen[i].count, planned.size());
    }
    EXPECT_EQ(names, planned);
  }
}

// "EM early" draws from the generator's state; only a stage reseeds it.
TEST_F(Run, EMEarlyAloneIsSaidToBeUnseeded) {
  Game game = open(Edition::pc);
  const struct {
    const char* file;
    bool unseeded;
  } cases[] = {
      {R"({"support-EM": true})", true},
      {R"({"support-EM": true, "spurning-ribbon": true, "no-thief-chests": true})", true},
      {R"({"support-EM": true, "skills-capture": true})", true},  // capture needs skills
      {R"({"support-EM": true, "items": true})", false},
      {R"({"support-EM": true, "skills-power": true})", false},
      {R"({"spurning-ribbon": true})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(emDrawIsUnseeded(settings(game, parseHjson(c.file), 1)), c.unseeded);
  }
  EXPECT_FALSE(emDrawIsUnseeded(Settings::object()));

  std::ofstream("em.json") << cases[0].file;
  const auto cli =
      testing::runCli("randomize --paks " + game.paks + " --settings em.json --seed 2");
  EXPECT_EQ(cli.status, 0) << cli.out;
  EXPECT_NE(cli.out.find(kEMNotReproducibleLine), std::string::npos) << cli.out;
}

TEST_F(Run, TheCopyGoesWhereTheSettingsSay) {
  Game pc = open(Edition::pc);
  Settings s = settings(pc, std::nullopt, 4);
  s["copy-pak"] = true;
  s["rom"] = "";  // an empty folder name: the working directory
  ASSERT_TRUE(run(pc, s)) << error;
  EXPECT_EQ(readFile("rando_P.pak"), readFile("seed_4/rando_P.pak"));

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

// A front end without a console (a web page's worker) runs a batch by handing the streams
// its lines go to: the run's lines arrive there, the seeds one after another, and a request
// that cannot run says why on the error stream and writes nothing.
TEST_F(Run, ABatchWritesItsLinesToTheStreamsItIsGiven) {
  RandomizeRequest batch;
  batch.paks = samplePaks(Edition::pc).string() + "/";
  batch.seed = 5;
  batch.count = 2;
  std::ostringstream out, err;
  ASSERT_EQ(randomizeGame(batch, random, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string lines = out.str();
  const size_t first = lines.find("\nseed_5: Seed hash: ");
  const size_t second = lines.find("\nseed_6: Seed hash: ");
  EXPECT_NE(first, std::string::npos) << lines;
  EXPECT_NE(second, std::string::npos) << lines;
  EXPECT_LT(first, second);
  EXPECT_TRUE(lines.ends_with("\nRandomizing...done! Good luck!\n")) << lines;
  const size_t words = second + std::string("\nseed_6: Seed hash: ").size();
  EXPECT_EQ(readFile("seed_6/hash.txt"),
            lines.substr(words, lines.find_first_of(",\n", words) - words) + "\n");
  fs::remove_all("seed_5");
  fs::remove_all("seed_6");

  const struct {
    const char* name;
    std::function<void(RandomizeRequest&)> change;
    std::string firstError;
  } refusals[] = {
      {"no game folder", [&](RandomizeRequest& r) { r.paks = dir.string(); },
       kInvalidFolderLines[0]},
      {"a damaged code", [](RandomizeRequest& r) { r.code = "AAAA"; }, "error: "},
      {"a missing settings file", [](RandomizeRequest& r) { r.settingsFile = "missing.json"; },
       "error: "},
      {"seeds past the largest", [](RandomizeRequest& r) { r.seed = INT64_MAX; },
       "error: 2 seeds from 9223372036854775807 pass the largest seed"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    RandomizeRequest request = batch;
    refusal.change(request);
    std::ostringstream refusedOut, refusedErr;
    EXPECT_EQ(randomizeGame(request, random, refusedOut, refusedErr), 2);
    EXPECT_EQ(refusedOut.str(), "");
    EXPECT_TRUE(refusedErr.str().starts_with(refusal.firstError)) << refusedErr.str();
    EXPECT_TRUE(fs::is_empty(dir)) << "a refused request wrote something";
  }
}

// Every file below folder, by its path inside it.
std::map<std::string, std::string> filesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] = readFile(entry.path());
    }
  }
  return files;
}

// The names in the working directory.
std::vector<std::string> namesHere() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A run that fails leaves the earlier output of its seed (the patch a player may be playing
// with) as it was, and nothing of its own beside it: whether it fails on the reference data
// before any table is written, on a setting, or on the copy into the game folder, its last
// step.
TEST_F(Run, AFailedRunLeavesTheEarlierOutputOfItsSeed) {
  Game game = open(Edition::pc);
  const Settings good = settings(game, everything(), 9);
  ASSERT_TRUE(run(game, good)) << error;
  const auto earlier = filesBelow("seed_9");

  Settings missing = good;
  missing.erase("stats");
  Settings badCopy = good;
  badCopy["copy-pak"] = true;
  badCopy["rom"] = (dir / "no/such/folder").string();
  const struct {
    const char* name;
    Settings settings;
    const char* chests;  // json/chests.json of the working directory, when given
  } cases[] = {
      {"broken reference data", good, "{\"CliffM_TB_01\": "},
      {"a missing setting", missing, nullptr},
      {"the copy into the game folder", badCopy, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.chests != nullptr) {
      fs::create_directories("json");
      std::ofstream("json/chests.json") << c.chests;
    }
    EXPECT_FALSE(run(game, c.settings));
    EXPECT_NE(log.str().find("Randomizer failed! Removing directory seed_9.\n"), std::string::npos)
        << log.str();
    EXPECT_EQ(error.find(".seed_9"), std::string::npos) << error;
    fs::remove_all("json");
    EXPECT_EQ(namesHere(), std::vector<std::string>{"seed_9"});
    EXPECT_TRUE(filesBelow("seed_9") == earlier);
  }
}

// A run killed outright leaves its staging folder, or the earlier folder it had moved aside.
// The next run cleans both when their process is gone (an earlier folder goes back to its
// name when that is free), and touches nothing of a running process, nor anything that is
// not such a folder.
TEST_F(Run, ARunCleansWhatRunsNoLongerRunningLeft) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());  // this process runs one run at a time

  fs::create_directories(".seed_3.partial-" + dead + "/romfs");
  fs::create_directories(".seed_-3.partial-" + self);
  fs::create_directories(".seed_4.earlier-" + dead);
  std::ofstream(".seed_4.earlier-" + dead + "/hash.txt") << "earlier words\n";
  fs::create_directories("seed_5");
  fs::create_directories(".seed_5.earlier-" + dead);
  fs::create_directories(".seed_6.partial-" + live);
  std::ofstream(".seed_7.partial-" + dead) << "a file, not a run's folder";
  fs::create_directories(".seed_x.partial-" + dead);
  fs::create_directories(".seed_08.partial-" + dead);
  fs::create_directories("elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", ".seed_9.partial-" + dead);

  Game game = open(Edition::pc);
  ASSERT_TRUE(run(game, settings(game, std::nullopt, 10))) << error;
  std::vector<std::string> expected = {".seed_08.partial-" + dead,
                                       ".seed_6.partial-" + live,
                                       ".seed_7.partial-" + dead,
                                       ".seed_9.partial-" + dead,
                                       ".seed_x.partial-" + dead,
                                       "elsewhere",
                                       "seed_10",
                                       "seed_4",
                                       "seed_5"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesHere(), expected);
  EXPECT_EQ(readFile("seed_4/hash.txt"), "earlier words\n");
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
  const SettingsCodeLayout layout = settingsCodeLayout(readGuiDescription().frames);
  for (const Edition edition : {Edition::pc, Edition::console}) {
    SCOPED_TRACE(edition == Edition::pc ? "pc" : "console");
    std::string hashes[2];
    for (std::string& hash : hashes) {
      Game game = open(edition);  // each player opens the game anew
      const SeedRun run = runSeed(*game.rom, settings(game, everything(), 8), layout, random, log);
      ASSERT_TRUE(run.done) << run.error;
      EXPECT_EQ(readFile("seed_8/hash.txt"), run.hash + "\n");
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
  EXPECT_EQ(readFile("seed_40/hash.txt"), hash + "\n");
  const auto expected = filesBelow("seed_40");
  fs::rename("seed_40", "from-file");

  // The code alone, and as a chat passes the line the command line prints it in on.
  std::string chatted = "'Settings code: ";
  for (size_t i = 0; i < code.size(); i += 4) chatted += (i == 0 ? "" : "-") + code.substr(i, 4);
  for (const std::string& given : {code, chatted + "'"}) {
    SCOPED_TRACE(given);
    const auto fromCode = testing::runCli("randomize --paks " + paks + " --code " + given);
    ASSERT_EQ(fromCode.status, 0) << fromCode.out;
    EXPECT_EQ(printed(fromCode.out, "Settings code"), code);
    EXPECT_EQ(printed(fromCode.out, "Seed hash"), hash);
    EXPECT_TRUE(filesBelow("seed_40") == expected);
    fs::remove_all("seed_40");
  }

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

// README.md's "Sharing a seed" shows what the sample game with examples/everything.json prints,
// and a command line that runs its code: both are what the program prints today.
TEST_F(Run, TheReadmesExamplePrintsItsSeedHashAndSettingsCode) {
  const std::string readme = readFile(fs::path(ORVANTA_SOURCE_DIR) / "README.md");
  const size_t section = readme.find("\n## Sharing a seed\n");
  ASSERT_NE(section, std::string::npos);
  const size_t block = readme.find("\n```\n", section);
  const size_t end = readme.find("\n```\n", block + 1);
  ASSERT_LT(end, readme.size());
  const std::string example = readme.substr(block + 5, end - block - 5);
  const std::string hash = printed(example, "Seed hash");
  const std::string code = printed(example, "Settings code");
  ASSERT_FALSE(hash.empty()) << example;
  ASSERT_FALSE(code.empty()) << example;
  const std::string command = "--code " + code + "\n";
  EXPECT_NE(readme.find(command, end), std::string::npos) << "no command line " << command;

  const auto ran =
      testing::runCli("randomize --paks " + samplePaks(Edition::pc).string() + " --settings " +
                      (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string());
  ASSERT_EQ(ran.status, 0) << ran.out;
  EXPECT_EQ(printed(ran.out, "Seed hash"), hash);
  EXPECT_EQ(printed(ran.out, "Settings code"), code);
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
    std::string hash = readFile(folder + "/hash.txt");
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
    EXPECT_TRUE(batchFiles[i].contains("hash.txt") && batchFiles[i].contains("spoiler.json"));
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
  EXPECT_EQ(readFile("seed_51"), "in the way");

  const auto past =
      testing::runCli("randomize --paks " + paks + " --seed 9223372036854775806 --count 3");
  EXPECT_EQ(past.status, 2) << past.out;
  EXPECT_NE(past.out.find("pass the largest seed"), std::string::npos) << past.out;
}

// Clumsy or hostile input to orvanta-cli as a player or a script might give it: options that
// are no numbers or empty, files that are no regular files, links in the way, settings no code
// carries, a broken GUI description. Each is refused with a message naming what is wrong, and
// nothing is written.
class CliInput : public Run {
 protected:
  static std::string paks() { return samplePaks(Edition::pc).string(); }
  // The command line, ended by timeout should it hang.
  static testing::CliResult cli(const std::string& args) {
    return testing::runCommand("timeout 20 " + std::string(ORVANTA_CLI_PATH) + " " + args);
  }
  static std::vector<std::string> listed() { return namesHere(); }
};

// One reading of a whole number for every option, one wording; nothing runs.
TEST_F(CliInput, EveryWholeNumberOptionIsDecimalAndInRange) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--seed +-5", "\"+-5\" is no whole number from -9223372036854775808 to 9223372036854775807"},
      {"--seed +-0", "\"+-0\" is no whole number from"},
      {"--seed 5 --count 0x2", "\"0x2\" is no whole number from 1 to 1000000"},
      {"--seed 5 --count ' 2'", "\" 2\" is no whole number from 1 to 1000000"},
      {"--seed 5 --count three", "\"three\" is no whole number from 1 to 1000000"},
      {"--seed 5 --count 0", "\"0\" is no whole number from 1 to 1000000"},
      {"--seed 5 --count +-2", "\"+-2\" is no whole number from 1 to 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const testing::CliResult result = cli("randomize --paks " + paks() + " " + c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find(c.says), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Randomizing"), std::string::npos) << result.out;
  }
  const testing::CliResult scale = cli("sample-game --out s --scale 0x2");
  EXPECT_EQ(scale.status, 2);
  EXPECT_NE(scale.out.find("\"0x2\" is no whole number from 1 to 100"), std::string::npos)
      << scale.out;
  EXPECT_TRUE(listed().empty());

  // A sign is taken once, and a plain "+".
  const testing::CliResult plus = cli("randomize --paks " + paks() + " --seed +7 --count +1");
  EXPECT_EQ(plus.status, 0) << plus.out;
  EXPECT_TRUE(fs::exists("seed_7/hash.txt"));
}

// An empty path would stand for the working directory, or for nothing: a usage error
// everywhere, and nothing written.
TEST_F(CliInput, AnEmptyPathIsAUsageError) {
  fs::create_directories("game");
  for (const std::string& args :
       {"randomize --paks " + paks() + " --settings '' --seed 3",
        std::string("randomize --paks '' --seed 3"), std::string("sample-game --out ''"),
        "reference-data --paks " + paks() + " --out ''",
        std::string("pak extract game/x.pak --out ''"), std::string("pak list ''"),
        std::string("check --paks ''")}) {
    SCOPED_TRACE(args);
    const testing::CliResult result = cli(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find("an empty path names nothing"), std::string::npos) << result.out;
    EXPECT_EQ(listed(), std::vector<std::string>{"game"});
  }
}

// A FIFO (or anything else that is no regular file) as a settings file or reference data file
// is refused at once, naming it, instead of waiting for a writer for ever.
TEST_F(CliInput, AFifoIsNoSettingsOrReferenceFile) {
  ASSERT_EQ(::mkfifo("settings.json", 0600), 0);
  const testing::CliResult settings =
      cli("randomize --paks " + paks() + " --settings settings.json");
  EXPECT_EQ(settings.status, 2) << settings.out;
  EXPECT_NE(settings.out.find("cannot read settings.json: not a regular file"), std::string::npos)
      << settings.out;

  fs::create_directories("json");
  ASSERT_EQ(::mkfifo("json/ability.json", 0600), 0);
  const testing::CliResult check = cli("check --paks " + paks());
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_NE(check.out.find("error: json/ability.json: cannot read json/ability.json: not a "
                           "regular file"),
            std::string::npos)
      << check.out;
  const testing::CliResult run = cli("randomize --paks " + paks() + " --seed 4");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("json/ability.json: not a regular file"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists("seed_4"));
}

// A value no number holds is skipped with the key's warning, showing it as written; the rest
// of the file is taken.
TEST_F(CliInput, ASettingsNumberOutOfRangeWarnsAboutItsKeyOnly) {
  const struct {
    const char* file;
    const char* warning;
  } cases[] = {
      {R"({"items": true, "seed": 1e400})", "value of \"seed\" (\"1e400\") is not a whole number"},
      {R"({"items": true, "seed": -9223372036854775809})",
       "value of \"seed\" (\"-9223372036854775809\") is not a whole number"},
      {R"({"items": true, "stats": 1e999})", "value of \"stats\" (\"1e999\") is not true or false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream("odd.json") << c.file;
    const testing::CliResult result =
        cli("randomize --paks " + paks() + " --settings odd.json --seed 9");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(c.warning), std::string::npos) << result.out;
    EXPECT_NE(readFile("seed_9/settings.json").find("\"items\": true"), std::string::npos);
    fs::remove_all("seed_9");
  }
}

// A broken GUI description in the working directory overrides the program's own: its errors
// name it.
TEST_F(CliInput, ABrokenGuiDescriptionIsNamed) {
  fs::create_directories("json");
  for (const char* text : {R"({"Settings": 3})", R"({"Tabs": {}})", "[1, 2]"}) {
    SCOPED_TRACE(text);
    std::ofstream("json/gui.json") << text;
    const testing::CliResult result = cli("randomize --paks " + paks() + " --seed 2");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("error: json/gui.json: "), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists("seed_2"));
  }
}

// Settings no code can carry (a spin box of the working directory's description, preset past
// its range): the run says why there is no code.
TEST_F(CliInput, ARunWithoutASettingsCodeSaysWhy) {
  ordered_json gui = readHjsonFile(fs::path(ORVANTA_CLI_PATH).parent_path() / "json" / "gui.json");
  gui["Settings"]["Jobs"].push_back({{"name", "extra-spin"},
                                     {"type", "spinbox"},
                                     {"label", "Extra"},
                                     {"spinbox", {{"min", 1}, {"max", 9}, {"default", 4}}}});
  fs::create_directories("json");
  writeHjsonFile("json/gui.json", gui);
  std::ofstream("spin.json") << R"({"extra-spin": 999})";
  const testing::CliResult single =
      cli("randomize --paks " + paks() + " --settings spin.json --seed 5");
  ASSERT_EQ(single.status, 0) << single.out;
  EXPECT_EQ(single.out.find("Settings code:"), std::string::npos) << single.out;
  EXPECT_NE(single.out.find("No settings code: setting \"extra-spin\" holds 999, outside its "
                            "range 1 to 9\n"),
            std::string::npos)
      << single.out;
  const testing::CliResult batch =
      cli("randomize --paks " + paks() + " --settings spin.json --seed 5 --count 2");
  ASSERT_EQ(batch.status, 0) << batch.out;
  EXPECT_NE(batch.out.find(", No settings code: setting \"extra-spin\""), std::string::npos)
      << batch.out;
}

// reference-data refuses a json folder that is a link, as it refuses links for single files:
// nothing is written where it points.
TEST_F(CliInput, ReferenceDataDoesNotWriteThroughAJsonLink) {
  fs::create_directories("O");
  fs::create_directories("elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", "O/json");
  for (const char* force : {"", " --force"}) {
    SCOPED_TRACE(force);
    const testing::CliResult result =
        cli("reference-data --paks " + paks() + " --out O" + std::string(force));
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("O/json: a link, not a folder; nothing was written"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(fs::is_empty("elsewhere"));
  }
}

// The copy into the game folder fails: the message names rando_P.pak, not a temporary file,
// and gives the system's reason.
TEST_F(CliInput, AFailedCopyNamesThePatchAndTheReason) {
  fs::create_directories("game/Paks");
  fs::copy_file(fs::path(paks()) / "Orvanta-WindowsNoEditor.pak",
                "game/Paks/Orvanta-WindowsNoEditor.pak");
  std::ofstream("copy.json") << R"({"copy-pak": true})";
  // A folder holding a file where the temporary file would go: what a read-only folder does for
  // a player, and what root cannot be kept from.
  fs::create_directories("game/Paks/rando_P.pak/inside");
  const testing::CliResult inTheWay =
      cli("randomize --paks game/Paks --settings copy.json --seed 6");
  EXPECT_EQ(inTheWay.status, 1) << inTheWay.out;
  EXPECT_NE(inTheWay.out.find("game/Paks/rando_P.pak: "), std::string::npos) << inTheWay.out;
  EXPECT_EQ(inTheWay.out.find(".partial-"), std::string::npos) << inTheWay.out;
  EXPECT_FALSE(fs::exists("seed_6"));
  fs::remove_all("game/Paks/rando_P.pak");

  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  fs::permissions("game/Paks", fs::perms::owner_read | fs::perms::owner_exec);
  const testing::CliResult readOnly =
      cli("randomize --paks game/Paks --settings copy.json --seed 6");
  fs::permissions("game/Paks", fs::perms::owner_all);
  EXPECT_EQ(readOnly.status, 1) << readOnly.out;
  EXPECT_NE(readOnly.out.find("cannot write game/Paks/rando_P.pak: Permission denied"),
            std::string::npos)
      << readOnly.out;
}

// Starts orvanta-cli with args, its standard output on fd and its standard error in err.txt.
pid_t startCli(const std::vector<std::string>& args, int fd) {
  std::vector<std::string> words = {ORVANTA_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return status;
}

// Waits until the process pid sleeps writing to a full pipe, for at most 20 seconds.
void waitUntilBlockedOnAPipe(pid_t pid) {
  for (int tries = 0; tries < 400; ++tries) {
    const std::string wchan = readFile("/proc/" + std::to_string(pid) + "/wchan");
    if (wchan.find("pipe_write") != std::string::npos) return;  // anon_pipe_write on newer kernels
    ::usleep(50000);
  }
}

// A run whose standard output fails (a full disk; a reader that quit, which would end the
// program by SIGPIPE) or that is stopped (Ctrl-C, a request to end) fails: the earlier output
// of its seed stays as it was, and nothing of the run's is left. Stopped, the program ends by
// its signal, as a script running it expects.
TEST_F(CliInput, ARunThatLosesItsOutputOrIsStoppedKeepsTheEarlierOutput) {
  const std::vector<std::string> args = {"randomize", "--paks", paks(), "--seed", "5"};
  ASSERT_EQ(cli("randomize --paks " + paks() + " --seed 5").status, 0);
  const auto earlier = filesBelow("seed_5");
  const auto unchanged = [&] {
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"err.txt", "seed_5"}));
    EXPECT_TRUE(filesBelow("seed_5") == earlier);
  };

  for (const char* count : {"1", "2"}) {
    SCOPED_TRACE(std::string("to /dev/full, seeds: ") + count);
    const testing::CliResult full =
        testing::runCommand("(" + std::string(ORVANTA_CLI_PATH) + " randomize --paks " + paks() +
                            " --seed 5 --count " + count + " >/dev/full; echo status $? >err.txt)");
    EXPECT_EQ(readFile("err.txt"), "status 1\n");
    EXPECT_NE(full.out.find("cannot write to the standard output"), std::string::npos) << full.out;
    unchanged();
  }

  {
    SCOPED_TRACE("to a pipe that nothing reads");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const pid_t pid = startCli(args, ends[1]);
    ::close(ends[1]);
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(readFile("err.txt").find("cannot write to the standard output"), std::string::npos);
    unchanged();
  }

  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    // A pipe filled before the program starts holds it at its first line until it is read.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    size_t filled = 0;
    while (::write(ends[1], filler.data(), filler.size()) > 0) filled += filler.size();
    ::fcntl(ends[1], F_SETFL, 0);
    const pid_t pid = startCli(args, ends[1]);
    ::close(ends[1]);
    waitUntilBlockedOnAPipe(pid);
    ::kill(pid, signal);
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(ends[0]);
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_NE(out.find("Randomizing failed.", filled), std::string::npos) << out.substr(filled);
    EXPECT_NE(readFile("err.txt").find("the run was stopped"), std::string::npos);
    unchanged();
  }
}

// Every usage error, whichever kind the parser finds, ends with status 2, and nothing runs.
TEST_F(CliInput, EveryUsageErrorExitsWithTwo) {
  for (const std::string& args :
       {std::string(""), std::string("frobnicate"), std::string("pak"), std::string("pak list"),
        std::string("randomize"), "randomize --paks " + paks() + " --bogus",
        "randomize --paks " + paks() + " --code 1CY1G000000186NM --seed 3",
        std::string("sample-game --out s --edition wii"),
        "randomize --paks " + paks() + " --seed 1 2"}) {
    SCOPED_TRACE(args);
    const testing::CliResult result = cli(args);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_TRUE(listed().empty());
  }
  EXPECT_EQ(cli("--help").status, 0);
  EXPECT_EQ(cli("randomize --help").status, 0);
}

// A settings or reference file of NUL bytes, what a crash often leaves, is no text file: it is
// refused naming it, never read as every switch off.
TEST_F(CliInput, AFileOfNulBytesIsNoSettingsOrReferenceFile) {
  std::ofstream("nuls.json", std::ios::binary) << std::string(512, '\0');
  const testing::CliResult settings = cli("randomize --paks " + paks() + " --settings nuls.json");
  EXPECT_EQ(settings.status, 2) << settings.out;
  EXPECT_NE(settings.out.find("error: nuls.json: not a text file"), std::string::npos)
      << settings.out;

  fs::create_directories("json");
  fs::copy_file("nuls.json", "json/chests.json");
  const testing::CliResult check = cli("check --paks " + paks());
  EXPECT_EQ(check.status, 1) << check.out;
  EXPECT_NE(check.out.find("error: json/chests.json: json/chests.json: not a text file"),
            std::string::npos)
      << check.out;
  const testing::CliResult run = cli("randomize --paks " + paks() + " --seed 4");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("json/chests.json: not a text file"), std::string::npos) << run.out;
  EXPECT_EQ(listed(), (std::vector<std::string>{"json", "nuls.json"}));
}

}  // namespace
}  // namespace orvanta
