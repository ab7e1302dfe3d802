// Reference data derived from the game's own tables: what the derivation can tell agrees with
// the files that describe the sample game, a run with every switch on succeeds on the derived
// files alone, and writing them never replaces a file unasked. Through the library and through
// orvanta-cli reference-data.
#include "run/reference_derivation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "archive/pak_tools.h"
#include "cli_runner.h"
#include "run/game_check.h"
#include "run/game_folder.h"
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

const char* editionName(Edition edition) { return edition == Edition::pc ? "pc" : "console"; }

fs::path gameRoot() {
  return fs::temp_directory_path() / ("orvanta-derive-game-" + std::to_string(getpid()));
}

// The sample game of an edition, written once per test program and removed at its end.
const fs::path& samplePaks(Edition edition) { return testing::samplePaks(edition, "derive-game"); }

class RemoveGames : public ::testing::Environment {
 public:
  void TearDown() override { fs::remove_all(gameRoot()); }
};
[[maybe_unused]] const auto* const kRemoveGames =
    ::testing::AddGlobalTestEnvironment(new RemoveGames);

std::unique_ptr<ROM> openSample(Edition edition) {
  const auto folder = checkPath(samplePaks(edition).string());
  if (!folder) throw Error("the sample game is no game folder");
  return openGame(*folder);
}

// The derivation on the sample game of an edition, once per test program.
const ReferenceData& derived(Edition edition) {
  static std::map<Edition, ReferenceData> done;
  auto it = done.find(edition);
  if (it == done.end()) {
    std::ostringstream quiet;
    it = done.emplace(edition, deriveReferenceData(*openSample(edition), quiet)).first;
  }
  return it->second;
}

const ordered_json& derivedFile(Edition edition, std::string_view file) {
  for (const auto& [path, content] : derived(edition).files()) {
    if (path == file) return *content;
  }
  throw Error(message("no derived file ", file));
}

// The files in json/ that describe the sample game.
const ordered_json& shipped(std::string_view file) {
  static std::map<std::string, ordered_json, std::less<>> read;
  auto it = read.find(file);
  if (it == read.end()) {
    it = read.emplace(std::string(file),
                      readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / pathFromUtf8(file)))
             .first;
  }
  return it->second;
}

std::vector<std::string> keysOf(const ordered_json& file) {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : file.items()) keys.push_back(key);
  return keys;
}

// The tables the derivation reads, opened from the sample game, for tests that change them.
struct OpenTables {
  explicit OpenTables(Edition edition)
      : rom(openSample(edition)),
        gameText(*rom, quiet),
        objects(*rom, quiet),
        items(*rom, gameText, quiet),
        shops(*rom, quiet),
        abilityData(*rom, gameText, quiet),
        abilitySets(*rom, quiet) {}
  ReferenceData derive() const {
    return deriveReferenceData(objects, shops, items, abilitySets, abilityData);
  }

  std::ostringstream quiet;
  std::unique_ptr<ROM> rom;
  GAMETEXT gameText;
  OBJECTS objects;
  ITEMS items;
  SHOPS shops;
  ABILITYDATA abilityData;
  ABILITYSETS abilitySets;
};

constexpr Edition kEditions[] = {Edition::pc, Edition::console};

// ------------------------------------------------------------------ what the tables tell

TEST(ReferenceDerivation, DerivesOneEntryPerSlotInTableOrder) {
  for (const Edition edition : kEditions) {
    SCOPED_TRACE(editionName(edition));
    for (const char* file : {"json/chests.json", "json/hidden.json", "json/shops.json",
                             "json/ability.json", "json/capture.json"}) {
      EXPECT_EQ(keysOf(derivedFile(edition, file)), keysOf(shipped(file))) << file;
    }
    EXPECT_EQ(keysOf(derivedFile(edition, "json/weapons.json")),
              keysOf(shipped("json/weapons.json")));
    // The purchase list holds every row of the purchase table; at scale 1 the shipped one does
    // too.
    EXPECT_EQ(keysOf(derivedFile(edition, "json/purchase.json")),
              keysOf(shipped("json/purchase.json")));
  }
}

TEST(ReferenceDerivation, FieldsTheTablesTellAgreeWithTheShippedFiles) {
  const struct {
    const char* file;
    const char* field;
    // The sample's capture texts are partly written for the party rather than taken from the
    // game; those hold a typographic apostrophe, which no game text does.
    bool onlyGameTexts;
  } cases[] = {
      {"json/ability.json", "Job", false},        {"json/ability.json", "Advanced", false},
      {"json/ability.json", "Divine", false},     {"json/ability.json", "Weapon", false},
      {"json/capture.json", "Weapon", false},     {"json/capture.json", "Ratio", false},
      {"json/capture.json", "Description", true}, {"json/purchase.json", "Item", false},
  };
  for (const Edition edition : kEditions) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(editionName(edition)) + " " + c.file + " " + c.field);
      const ordered_json& mine = derivedFile(edition, c.file);
      size_t compared = 0;
      for (const auto& [key, entry] : shipped(c.file).items()) {
        ASSERT_TRUE(mine.contains(key)) << key;
        const ordered_json& ours = mine[key];
        // The field stands in the same entries (first abilities only, or all).
        ASSERT_EQ(ours.contains(c.field), entry.contains(c.field)) << key;
        if (!entry.contains(c.field)) continue;
        if (c.onlyGameTexts &&
            entry[c.field].get<std::string>().find("\u2019") != std::string::npos) {
          continue;
        }
        EXPECT_EQ(ours[c.field], entry[c.field]) << key;
        ++compared;
      }
      EXPECT_GT(compared, 40u);
    }
  }
}

TEST(ReferenceDerivation, SPIsTheTablesCostWhereTheCostIsPaidInSP) {
  OpenTables tables(Edition::pc);
  const ordered_json& capture = shipped("json/capture.json");
  // The sample's enemy skills cost nothing: every SP is the default.
  const ordered_json before = tables.derive().capture;
  for (const auto& [ability, entry] : before.items()) {
    EXPECT_EQ(entry["SP"], kDefaultCaptureSP) << ability;
  }
  // Costs paid in SP, as a game may hold them, are taken over.
  for (const auto& [ability, entry] : capture.items()) {
    tables.abilityData.patchSP(ability, entry["SP"].get<int64_t>());
  }
  const ordered_json again = tables.derive().capture;
  for (const auto& [ability, entry] : capture.items()) {
    EXPECT_EQ(again[ability]["SP"], entry["SP"]) << ability;
  }
}

TEST(ReferenceDerivation, LocationGroupsTheSlotsByPlaceAsTheShippedFilesDo) {
  for (const char* file : {"json/chests.json", "json/hidden.json", "json/shops.json"}) {
    SCOPED_TRACE(file);
    std::map<std::string, std::set<std::string>> ours, theirs;
    for (const auto& [key, entry] : derivedFile(Edition::pc, file).items()) {
      EXPECT_EQ(entry["Region"], "") << key;
      if (std::string_view(file) == "json/shops.json") {
        EXPECT_EQ(entry["NPC"], "") << key;
      }
      const auto location = entry["Location"].get<std::string>();
      const auto shippedLocation = shipped(file)[key]["Location"].get<std::string>();
      ours[location].insert(shippedLocation);
      theirs[shippedLocation].insert(location);
    }
    // One place of ours is one location of theirs, and back.
    for (const auto& [place, locations] : ours) EXPECT_EQ(locations.size(), 1u) << place;
    for (const auto& [location, places] : theirs) EXPECT_EQ(places.size(), 1u) << location;
    EXPECT_GT(ours.size(), 10u);
  }
  EXPECT_EQ(derived(Edition::pc).chests["CliffF11_TB_01"]["Location"], "CliffF11");
  EXPECT_EQ(derived(Edition::pc).shops["DesertF22_SHOP_FC_01_1"]["Location"], "DesertF22");
}

TEST(ReferenceDerivation, OnlyKeyItemsStayInPlace) {
  size_t staying = 0;
  for (const char* file : {"json/chests.json", "json/hidden.json", "json/shops.json"}) {
    for (const auto& [key, entry] : derivedFile(Edition::pc, file).items()) {
      if (entry["Shuffle"] == true) continue;
      // The sample game keeps its key items in place (and a few other slots by hand).
      EXPECT_EQ(shipped(file)[key]["Shuffle"], false) << file << " " << key;
      ++staying;
    }
  }
  // The key items that NPCs hold.
  for (const char* row : {"DesertF22_SHOP_FC_01_1", "PlainM_SHOP_FC_17_1", "SnowM_SHOP_FC_02_1"}) {
    EXPECT_EQ(derived(Edition::pc).shops[row]["Shuffle"], false) << row;
  }
  EXPECT_GT(staying, 10u);
}

TEST(ReferenceDerivation, WeaponsWeighEveryWeaponWordForEveryJob) {
  const ReferenceData& data = derived(Edition::pc);
  std::set<std::string> words;
  for (const ordered_json* file : {&data.ability, &data.capture}) {
    for (const auto& [key, entry] : file->items()) {
      if (entry.contains("Weapon") && entry["Weapon"].is_string()) {
        words.insert(entry["Weapon"].get<std::string>());
      }
    }
  }
  EXPECT_EQ(words.size(), 6u);
  for (const auto& [key, entry] : data.ability.items()) {
    if (!entry.contains("Job")) continue;
    ASSERT_TRUE(data.weapons.contains(entry["Job"])) << key;
    const ordered_json& weights = data.weapons[entry["Job"].get<std::string>()];
    for (const std::string& word : words) {
      ASSERT_TRUE(weights.contains(word)) << entry["Job"] << " " << word;
      EXPECT_GT(weights[word].get<double>(), 0) << entry["Job"] << " " << word;
    }
    // A job leans to the weapons its own sets need.
    if (entry["Weapon"].is_string()) {
      EXPECT_EQ(weights[entry["Weapon"].get<std::string>()], 1);
    }
  }
}

TEST(ReferenceDerivation, PrioritiesGiveTheInitialSlotsExactlyTheirSets) {
  const ordered_json& ability = derived(Edition::pc).ability;
  OpenTables tables(Edition::pc);
  std::map<int64_t, std::vector<std::string>> byTier;
  for (const auto& entry : tables.abilitySets.table) {
    const std::string first = tables.abilitySets.getAbilityNames(entry.name)[0];
    if (ability.contains(first) && ability[first].contains("Priority")) {
      byTier[ability[first]["Priority"].get<int64_t>()].emplace_back(entry.name);
    }
  }
  std::vector<std::string> init = ABILITIES::initSets;
  std::sort(init.begin(), init.end());
  std::sort(byTier[1].begin(), byTier[1].end());
  EXPECT_EQ(byTier[1], init);
  EXPECT_EQ(byTier[4].size(), 12u);  // the divine sets
  EXPECT_EQ(byTier[1].size() + byTier[2].size() + byTier[3].size() + byTier[4].size(), 96u);
}

TEST(ReferenceDerivation, TwoSetsStartingWithTheSameAbilityAreAnError) {
  OpenTables tables(Edition::pc);
  tables.abilitySets.patchAbilityNames("JOB03_ABI_04",
                                       tables.abilitySets.getAbilityNames("JOB03_ABI_02"));
  try {
    tables.derive();
    FAIL() << "no error";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("JOB03_ABI_04"), std::string::npos) << what;
    EXPECT_NE(what.find("JOB03_ABI_02"), std::string::npos) << what;
  }
}

// ------------------------------------------------------------------ writing and running

class DerivedFiles : public ::testing::Test {
 protected:
  void TearDown() override { setResourceFolder({}); }

  const testing::TempWorkingDir work{"orvanta-derive", "work"};
  const fs::path& dir = work.path();
};

// Lines of a treasure log that list a slot (every other line is a banner, a region heading or
// empty).
size_t slotLines(const std::string& log) {
  size_t n = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) n += line.starts_with("     ");
  return n;
}

TEST_F(DerivedFiles, ARunWithEverySwitchOnSucceedsOnTheDerivedFilesAlone) {
  for (const Edition edition : kEditions) {
    SCOPED_TRACE(editionName(edition));
    // The resource folder holds the window's description and the derived files, nothing else;
    // the working directory holds no json/.
    const fs::path resources = dir / editionName(edition);
    EXPECT_EQ(writeReferenceData(derived(edition), resources, false).size(), 7u);
    fs::copy_file(fs::path(ORVANTA_SOURCE_DIR) / "json/gui.json", resources / "json/gui.json");
    setResourceFolder(resources);

    // The check that a player runs finds no error in them (an empty Region is a warning).
    const std::optional<GameCheck> check = checkGame(samplePaks(edition).string());
    ASSERT_TRUE(check.has_value());
    for (const Finding& finding : check->findings) {
      EXPECT_EQ(finding.level, Finding::Level::warning) << finding.text;
    }

    const auto rom = openSample(edition);
    Settings settings = headlessSettings(
        readGuiDescription(),
        readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json"), 77);
    settings["system"] = edition == Edition::pc ? "Steam" : "Switch";
    settings["rom"] = samplePaks(edition).string();
    settings["seed"] = 77;
    std::ostringstream log;
    std::string error;
    Random random;
    ASSERT_TRUE(randomize(*rom, settings, random, log, &error)) << error << log.str();

    const fs::path out = "seed_77";
    const fs::path pak = edition == Edition::pc
                             ? out / "rando_P.pak"
                             : out / "romfs/Vessamir/Content/Paks/Vessamir-Switch_8_P.pak";
    ROM patch(pak);
    EXPECT_TRUE(checkPak(patch).empty());

    // Every job skill set is listed, among them the capture sets placed; no treasure is,
    // until a person gives the slots their regions.
    std::ostringstream quiet;
    const auto original = openSample(edition);
    GAMETEXT text(*original, quiet);
    ABILITYDATA abilities(*original, text, quiet);
    std::set<std::string> captureNames;
    for (const auto& [ability, entry] : derived(edition).capture.items()) {
      if (entry.contains("Icon")) captureNames.insert(abilities.getDisplay(ability));
    }
    const std::string skills = readFile(out / "spoiler_job_skills.log");
    std::istringstream lines(skills);
    size_t setLines = 0, captured = 0;
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("  ") || line.size() < 32 || line[2] == ' ') continue;
      ++setLines;
      std::string name = line.substr(2, 30);
      name.erase(name.find_last_not_of(' ') + 1);
      captured += captureNames.contains(name);
    }
    EXPECT_EQ(setLines, 96u) << skills;
    EXPECT_GE(captured, 8u) << skills;
    for (const schema::Job& job : schema::kJobs) {
      const std::string display(job.display);
      EXPECT_NE(skills.find("\n" + display + "\n"), std::string::npos) << display;
    }
    for (const char* name : {"spoiler_treasures_chests.log", "spoiler_treasures_hidden_items.log",
                             "spoiler_treasures_npc_items.log"}) {
      const std::string treasures = readFile(out / name);
      EXPECT_NE(treasures.find("\nFrostlands\n"), std::string::npos) << name;
      EXPECT_EQ(slotLines(treasures), 0u) << name;
    }
    for (const char* name :
         {"spoiler_job_support_skills.log", "spoiler_job_stats.log", "spoiler_job_jp_costs.log"}) {
      EXPECT_TRUE(fs::exists(out / name)) << name;
    }
    fs::remove_all(out);
  }
}

TEST_F(DerivedFiles, WritingRefusesToReplaceAFileUnlessForced) {
  const ReferenceData& data = derived(Edition::pc);
  const fs::path out = dir / "out";
  const std::vector<fs::path> targets = referenceTargets(out);
  ASSERT_EQ(targets.size(), 7u);
  EXPECT_EQ(targets[0], out / "json/ability.json");
  EXPECT_EQ(targets[6], out / "json/purchase.json");

  const struct {
    const char* name;
    int occupied;      // index of the target in the way, or -1
    bool asDirectory;  // the one in the way is a folder
    bool force;
    const char* error;  // nullptr: written
  } cases[] = {
      {"fresh", -1, false, false, nullptr},
      {"one file there", 4, false, false, "already there"},
      {"last file there", 6, false, false, "already there"},
      {"one file there, forced", 4, false, true, nullptr},
      {"a folder there, forced", 2, true, true, "not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    if (c.occupied >= 0) {
      const fs::path& target = targets[static_cast<size_t>(c.occupied)];
      fs::create_directories(c.asDirectory ? target : target.parent_path());
      if (!c.asDirectory) std::ofstream(target) << "mine";
    }
    if (c.error != nullptr) {
      try {
        writeReferenceData(data, out, c.force);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.error), std::string::npos) << what;
        EXPECT_NE(what.find(targets[static_cast<size_t>(c.occupied)].string()), std::string::npos)
            << what;
      }
      // Nothing written, what was there untouched.
      for (size_t i = 0; i < targets.size(); ++i) {
        if (static_cast<int>(i) != c.occupied) {
          EXPECT_FALSE(fs::exists(targets[i])) << targets[i];
        }
      }
      if (!c.asDirectory) {
        EXPECT_EQ(readFile(targets[static_cast<size_t>(c.occupied)]), "mine");
      }
      continue;
    }
    EXPECT_EQ(writeReferenceData(data, out, c.force), targets);
    size_t i = 0;
    for (const auto& [path, content] : data.files()) {
      EXPECT_EQ(readHjsonFile(targets[i++]), *content) << path;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out / "json"), fs::directory_iterator()), 7);
  }
}

TEST_F(DerivedFiles, TheCommandLineDerivesAndTheRunUsesTheFiles) {
  const std::string paks = samplePaks(Edition::pc).string();
  const fs::path out = dir / "derived";
  const std::string derive = "reference-data --paks " + paks + " --out " + out.string();

  const auto first = testing::runCli(derive);
  ASSERT_EQ(first.status, 0) << first.out;
  for (const fs::path& target : referenceTargets(out)) {
    EXPECT_NE(first.out.find(target.string()), std::string::npos) << first.out;
  }
  EXPECT_EQ(readHjsonFile(out / "json/ability.json"), derived(Edition::pc).ability);
  EXPECT_EQ(readHjsonFile(out / "json/shops.json"), derived(Edition::pc).shops);

  // Again: refused, nothing touched; forced: written.
  std::ofstream(out / "json/chests.json") << "{}";
  const auto refused = testing::runCli(derive);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("already there"), std::string::npos) << refused.out;
  EXPECT_EQ(readFile(out / "json/chests.json"), "{}");
  const auto forced = testing::runCli(derive + " --force");
  EXPECT_EQ(forced.status, 0) << forced.out;
  EXPECT_EQ(readHjsonFile(out / "json/chests.json"), derived(Edition::pc).chests);

  const auto invalid = testing::runCli("reference-data --paks " + dir.string() + " --out x");
  EXPECT_EQ(invalid.status, 2);
  EXPECT_NE(invalid.out.find(kInvalidFolderLines[0]), std::string::npos) << invalid.out;
  EXPECT_FALSE(fs::exists("x"));

  // A run in the output folder takes the derived files from there (json/ beside the working
  // directory comes first).
  const auto run = testing::runCommand(
      "cd " + out.string() + " && " + ORVANTA_CLI_PATH + " randomize --paks " + paks +
      " --settings " + (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string() +
      " --seed 5");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Randomizing...done! Good luck!"), std::string::npos);
  EXPECT_EQ(slotLines(readFile(out / "seed_5/spoiler_treasures_chests.log")), 0u);
}

}  // namespace
}  // namespace orvanta
