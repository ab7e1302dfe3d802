// `check`: the game folder and the reference data a run there would use, on the sample game of
// both editions, with each kind of fault in a copy of a shipped file in the working directory.
#include "run/game_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cli_runner.h"
#include "pak_fixtures.h"
#include "run/game_folder.h"
#include "sample/sample_game.h"
#include "sample_paks.h"
#include "support/resources.h"
#include "test_helpers.h"

namespace orvanta {

void PrintTo(const Finding& f, std::ostream* out) {
  *out << (f.level == Finding::Level::error ? "error: " : "warning: ") << f.text;
}

namespace {

namespace fs = std::filesystem;
using Level = Finding::Level;

const std::string kRegions =
    "one of the eight region names (Cliftlands, Sunlands, Woodlands, Highlands, Flatlands, "
    "Riverlands, Coastlands, Frostlands)";
// The sample game keeps a test map's chests in a region of their own, one of them shuffled:
// the treasure it receives is never listed.
const Finding kTestMapWarning = {
    Level::warning, "json/chests.json: \"TestMap_TB_03\": Region: expected " + kRegions +
                        ", found \"Debug\"; the slot is never listed in the logs"};

const fs::path& samplePaks(Edition edition) { return testing::samplePaks(edition, "check-game"); }

// Every file below dir with its size and time, to tell that nothing was written.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  }
  return out;
}

class Check : public ::testing::Test {
 protected:
  void SetUp() override {
    setResourceFolder(fs::path(ORVANTA_CLI_PATH).parent_path());
    fs::create_directories(dir / "json");
  }
  void TearDown() override { setResourceFolder({}); }

  // A copy of the shipped file, changed, placed where a run finds it first.
  void place(const std::string& file, const std::function<void(ordered_json&)>& change) {
    ordered_json data = readHjsonFile(resourceFolder() / file);
    change(data);
    writeHjsonFile(file, data);
  }
  // What check finds beyond the sample game's own warning.
  std::vector<Finding> findings(Edition edition = Edition::pc) {
    const auto check = checkGame(samplePaks(edition).string());
    EXPECT_TRUE(check.has_value());
    std::vector<Finding> out;
    for (const Finding& f : check ? check->findings : std::vector<Finding>{}) {
      if (f != kTestMapWarning) out.push_back(f);
    }
    return out;
  }

  const testing::TempWorkingDir work{"orvanta-check"};
  const fs::path& dir = work.path();
};

TEST_F(Check, TheSampleGameWithTheShippedFilesHasNoProblem) {
  for (const Edition edition : {Edition::pc, Edition::console}) {
    const auto check = checkGame(samplePaks(edition).string());
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->findings, std::vector<Finding>{kTestMapWarning});
    // The report names where each file came from, and every table.
    const auto& report = check->report;
    EXPECT_NE(std::find(report.begin(), report.end(),
                        "json/ability.json: " + (resourceFolder() / "json/ability.json").string()),
              report.end());
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](const std::string& line) { return line.starts_with("table "); }),
              9);
  }
  // A file in the working directory comes before the installed one.
  place("json/weapons.json", [](ordered_json&) {});
  const auto check = checkGame(samplePaks(Edition::pc).string());
  EXPECT_NE(
      std::find(check->report.begin(), check->report.end(), "json/weapons.json: json/weapons.json"),
      check->report.end());
}

const std::string kWeaponWords = "a weapon word (sword, polearm, dagger, axe, bow, staff) or false";

struct Broken {
  const char* what;
  const char* file;
  std::function<void(ordered_json&)> change;
  std::vector<Finding> expected;
};

TEST_F(Check, EachProblemIsOneLineNamingFileKeyFieldExpectedAndFound) {
  const Broken cases[] = {
      {"a chest slot without an entry",
       "json/chests.json",
       [](ordered_json& d) { d.erase("CliffM_TB_01"); },
       {{Level::error,
         "json/chests.json: \"CliffM_TB_01\": expected an entry for this chest "
         "slot of ObjectData, found none"}}},
      {"an entry naming no slot of its kind",
       "json/chests.json",
       [](ordered_json& d) {
         d["CliffM_HI_01"] = {{"Shuffle", true}, {"Region", "Cliftlands"}, {"Location", "X"}};
       },
       {{Level::error,
         "json/chests.json: \"CliffM_HI_01\": expected a chest slot of ObjectData, "
         "found none (the logs fail on it)"}}},
      {"a Shuffle of the wrong kind",
       "json/chests.json",
       [](ordered_json& d) { d["CliffM_TB_01"]["Shuffle"] = "yes"; },
       {{Level::error,
         "json/chests.json: \"CliffM_TB_01\": Shuffle: expected a boolean, found \"yes\""}}},
      {"a Region outside the eight",
       "json/shops.json",
       [](ordered_json& d) { d["CliffM_SHOP_FC_01_1"]["Region"] = "Cliftland"; },
       {{Level::warning, "json/shops.json: \"CliffM_SHOP_FC_01_1\": Region: expected " + kRegions +
                             ", found \"Cliftland\"; the slot is never listed in the logs"}}},
      {"a missing Location",
       "json/hidden.json",
       [](ordered_json& d) { d["CliffM_HI_01"].erase("Location"); },
       {{Level::error,
         "json/hidden.json: \"CliffM_HI_01\": Location: expected a text, found nothing"}}},
      {"an NPC that is no text",
       "json/shops.json",
       [](ordered_json& d) { d["CliffM_SHOP_FC_01_1"]["NPC"] = 5; },
       {{Level::error, "json/shops.json: \"CliffM_SHOP_FC_01_1\": NPC: expected a text, found 5"}}},
      {"a Weapon outside its words",
       "json/ability.json",
       [](ordered_json& d) { d["BT_ABI_001"]["Weapon"] = "spear"; },
       {{Level::error, "json/ability.json: \"BT_ABI_001\": Weapon: expected " + kWeaponWords +
                           ", found \"spear\""}}},
      {"a Job without weights",
       "json/ability.json",
       [](ordered_json& d) { d["BT_ABI_001"]["Job"] = "Banker"; },
       {{Level::error,
         "json/weapons.json: \"Banker\": expected the weapon weights of this job "
         "(the Job of \"BT_ABI_001\" in json/ability.json), found nothing"}}},
      {"a Priority outside the tiers",
       "json/ability.json",
       [](ordered_json& d) { d["BT_ABI_005"]["Priority"] = 7; },
       {{Level::error,
         "json/ability.json: \"BT_ABI_005\": Priority: expected a tier from 1 to "
         "4, found 7"}}},
      {"an ability of a set without ModRatio",
       "json/ability.json",
       [](ordered_json& d) { d["BT_ABI_002"].erase("ModRatio"); },
       {{Level::error,
         "json/ability.json: \"BT_ABI_002\": ModRatio: expected a boolean, found nothing"}}},
      {"an entry naming an ability the game lacks",
       "json/ability.json",
       [](ordered_json& d) {
         d["BT_ABI_9999"] = {{"ModRatio", true}};
       },
       {{Level::warning,
         "json/ability.json: \"BT_ABI_9999\": expected a row of AbilityData, "
         "found none; nothing uses the entry"}}},
      {"weights for a job no set has",
       "json/weapons.json",
       [](ordered_json& d) { d["Banker"] = d["Merchant"]; },
       {{Level::warning,
         "json/weapons.json: \"Banker\": expected the Job of a job skill set, "
         "found none; nothing uses these weights"}}},
      {"a negative weight",
       "json/weapons.json",
       [](ordered_json& d) { d["Merchant"]["bow"] = -1; },
       {{Level::error,
         "json/weapons.json: \"Merchant\": bow: expected a non-negative number or "
         "a boolean, found -1"}}},
      {"too few sets of the first tier",
       "json/ability.json",
       [](ordered_json& d) {
         for (auto& [key, entry] : d.items()) {
           if (entry.value("Priority", 0) == 1) entry["Priority"] = 2;
         }
       },
       {{Level::error,
         "json/ability.json: Priority: expected at least 16 job skill sets of the "
         "first tier (Priority 1) for the 16 initial slots, found 0"}}},
      {"a weapon word missing under a job",
       "json/weapons.json",
       [](ordered_json& d) { d["Merchant"].erase("sword"); },
       {{Level::error,
         "json/weapons.json: \"Merchant\": sword: expected a weight (the Weapon of "
         "\"BT_ABI_057\"), found nothing"}}},
      {"an Icon outside its words",
       "json/capture.json",
       [](ordered_json& d) { d["EN_ABI_0285"]["Icon"] = "Fire"; },
       {{Level::error,
         "json/capture.json: \"EN_ABI_0285\": Icon: expected an icon word "
         "(Physical, Magic, Heal, Status, Enemy), found \"Fire\""}}},
      {"a capture ability without SP",
       "json/capture.json",
       [](ordered_json& d) { d["EN_ABI_0286"].erase("SP"); },
       {{Level::error,
         "json/capture.json: \"EN_ABI_0286\": SP: expected an integer, found nothing"}}},
      {"a capture set no job skill set matches",
       "json/capture.json",
       [](ordered_json& d) { d["EN_ABI_0285"]["Element"] = "Plasma"; },
       {{Level::warning,
         "json/capture.json: \"EN_ABI_0285\": Weapon: expected a job skill set "
         "with this Weapon and Element (\"polearm\", \"Plasma\"), found none; "
         "the capture set INVADE_ABI_072 is never used"}}},
      {"no capture set at all",
       "json/capture.json",
       [](ordered_json& d) { d = ordered_json::object(); },
       {{Level::warning,
         "json/capture.json: expected capture sets for \"skills-capture\" to "
         "place, found none: no first ability of a set row of AbilitySetData is "
         "a key"}}},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    place(c.file, c.change);
    EXPECT_EQ(findings(), c.expected);
    fs::remove(c.file);
  }
}

// A capture file that leaves out some of the game's enemy skill sets: a warning with how many
// remain, and an error when it splits the three special sets that a run takes out together.
TEST_F(Check, APartialCaptureFileSaysHowManySetsRemain) {
  const auto folder = checkPath(samplePaks(Edition::pc).string());
  ASSERT_TRUE(folder.has_value());
  const auto rom = openGame(*folder);
  std::ostream quiet(nullptr);
  const ABILITYSETS sets(*rom, quiet);
  const std::string special = sets.getAbilityNames("INVADE_ABI_130")[0];
  place("json/capture.json", [&](ordered_json& d) { d.erase(special); });
  EXPECT_EQ(findings(),
            (std::vector<Finding>{{Level::warning,
                                   "json/capture.json: expected the first abilities of the game's "
                                   "60 enemy skill sets (INVADE_ABI_...), found 59: "
                                   "\"skills-capture\" places only those"},
                                  {Level::error,
                                   "json/capture.json: expected the capture sets INVADE_ABI_129, "
                                   "INVADE_ABI_130, INVADE_ABI_131 all or none (a run that places "
                                   "one takes the others out), found only INVADE_ABI_129, "
                                   "INVADE_ABI_131"}}));
}

// Every missing entry is listed, not only the first.
TEST_F(Check, ManyMissingEntriesAreEachListed) {
  // Every chest of one region.
  std::vector<Finding> expected;
  place("json/chests.json", [&](ordered_json& d) {
    ordered_json kept = ordered_json::object();
    for (const auto& [key, entry] : d.items()) {
      if (entry["Region"] == "Sunlands") {
        expected.push_back({Level::error, "json/chests.json: \"" + key +
                                              "\": expected an entry for this chest slot of "
                                              "ObjectData, found none"});
      } else {
        kept[key] = entry;
      }
    }
    d = kept;
  });
  ASSERT_EQ(expected.size(), 40u);
  EXPECT_EQ(findings(), expected);
  fs::remove("json/chests.json");

  // Every set of one job: the first ability of each of the Warrior's eight sets.
  std::vector<std::string> firsts;
  place("json/ability.json", [&](ordered_json& d) {
    ordered_json kept = ordered_json::object();
    for (const auto& [key, entry] : d.items()) {
      if (entry.value("Job", "") == "Warrior") {
        firsts.push_back(key);
      } else {
        kept[key] = entry;
      }
    }
    d = kept;
  });
  ASSERT_EQ(firsts.size(), 8u);
  const std::vector<Finding> found = findings();
  for (int set = 1; set <= 8; ++set) {
    const std::string line = "json/ability.json: \"" + firsts[set - 1] +
                             "\": expected an entry for the first ability of the job skill set "
                             "JOB02_ABI_0" +
                             std::to_string(set) + ", found none";
    EXPECT_NE(std::find(found.begin(), found.end(), Finding{Level::error, line}), found.end())
        << line;
  }
}

// A copy of the PC sample game below folder whose base archive is rewritten: change gets the
// bytes of each entry with its name and returns whether it changed them. The entries are
// written anew, digests and all, so that only what change did differs.
fs::path rewrittenGame(const fs::path& folder,
                       const std::function<bool(std::string_view, Bytes&)>& change) {
  ROM rom(samplePaks(Edition::pc) / "Orvanta-WindowsNoEditor.pak");
  std::vector<testing::FixtureFile> files;
  bool changed = false;
  for (const PakEntry& e : rom.entries()) {
    Bytes bytes = rom.readEntry(e);
    changed = change(e.name, bytes) || changed;
    files.push_back({std::string(e.name), std::move(bytes), e.isComp != 0});
  }
  EXPECT_TRUE(changed);
  const fs::path paks = folder / "Orvanta/Content/Paks";
  fs::create_directories(paks);
  const Bytes pak = testing::makePak(files, rom.baseDir);
  std::ofstream(paks / "Orvanta-WindowsNoEditor.pak", std::ios::binary)
      .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
  return paks;
}

// A table whose stored bytes no longer match the entry's digest: a run reads them all the same
// and carries them into the patch, so check names the archive and the entry. Both kinds of
// entry: a stored one with a byte changed, a compressed one whose recorded digest changed.
TEST_F(Check, AnEntryARunReadsWithAWrongDigestIsAnError) {
  const struct {
    const char* entry;
    bool compressed;
    std::function<void(ROM&, const PakEntry&, Bytes& pak)> change;
  } cases[] = {
      {"Orvanta/Content/DataTable/Database/AbilityData.uasset", false,
       [](ROM& rom, const PakEntry& e, Bytes& pak) {
         // A byte of the name table's hashes, which decoding does not read.
         const Bytes stored = rom.readEntry(e);
         const std::string_view name("AbilityData\0", 12);
         const auto at = std::search(stored.begin(), stored.end(), name.begin(), name.end());
         ASSERT_NE(at, stored.end());
         pak[static_cast<size_t>(e.base + PakEntryRecord::kStoredSize + (at - stored.begin()) +
                                 12)] ^= 1;
       }},
      {"Orvanta/Content/DataTable/Database/AbilityData.uexp", true,
       [](ROM& rom, const PakEntry& e, Bytes& pak) {
         const Sha1 recorded = rom.digest(e);
         const auto index = pak.begin() + rom.footer().indexOffset;
         const auto at =
             std::search(index, index + rom.footer().indexSize, recorded.begin(), recorded.end());
         ASSERT_NE(at, index + rom.footer().indexSize);
         *at ^= 1;
         testing::reseal(pak);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    const fs::path paks =
        dir / (std::string("Game-") + (c.compressed ? "z" : "s")) / "Orvanta/Content/Paks";
    fs::create_directories(paks);
    const fs::path archive = paks / "Orvanta-WindowsNoEditor.pak";
    const std::string original =
        testing::readFile(samplePaks(Edition::pc) / "Orvanta-WindowsNoEditor.pak");
    Bytes pak(original.begin(), original.end());
    {
      ROM rom(pak);
      const PakEntry& e = *rom.findEntry(c.entry);
      ASSERT_EQ(e.isComp != 0, c.compressed);
      c.change(rom, e, pak);
    }
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
    const auto check = checkGame(paks.string());
    ASSERT_TRUE(check.has_value());
    const Finding expected{Level::error, "archive " + archive.string() + ": " + c.entry +
                                             ": digest does not match the stored bytes"};
    EXPECT_NE(std::find(check->findings.begin(), check->findings.end(), expected),
              check->findings.end())
        << ::testing::PrintToString(check->findings);
  }
}

// Tables that decode but that a run refuses when it writes them back: check rehearses the
// run's steps and reports what fails, as the run would.
TEST_F(Check, WhatARunFailsOnInTheTablesIsAnError) {
  const struct {
    const char* what;
    const char* entry;
    std::function<void(Bytes&)> change;
    const char* says;
  } cases[] = {
      // The ribbon's name is appended to the characters' table when they start with it.
      {"a header field at its largest", "Character/PlayableCharacterDB.uasset",
       [](Bytes& b) { le::set(b, 73, 0xFFFFFFFFu, 4); },
       "appending ITM_AC_041 would overflow the header field at 73"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path game = dir / ("game" + std::to_string(&c - cases));
    const fs::path paks = rewrittenGame(game, [&](std::string_view name, Bytes& bytes) {
      if (!name.ends_with(c.entry)) return false;
      c.change(bytes);
      return true;
    });
    const auto check = checkGame(paks.string());
    ASSERT_TRUE(check.has_value());
    const auto found =
        std::find_if(check->findings.begin(), check->findings.end(), [&](const Finding& f) {
          return f.level == Level::error &&
                 f.text.starts_with("a run with every switch on fails: ") &&
                 f.text.find(c.says) != std::string::npos;
        });
    EXPECT_NE(found, check->findings.end()) << ::testing::PrintToString(check->findings);
    // The run itself fails on it.
    const auto run =
        testing::runCli("randomize --paks '" + paks.string() + "' --seed 1 --settings " +
                        (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

// The command line: what it prints, its exit status, and that it writes nothing.
TEST_F(Check, TheCommandLineReportsExitsAndWritesNothing) {
  const fs::path game = samplePaks(Edition::console);
  const auto before = snapshot(game.parent_path().parent_path());
  // A separator at the end, as shell completion adds it, names the same folder.
  auto result = testing::runCli("check --paks " + game.string() + "/");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("edition: console (Switch)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Vessamir-Switch_0_P.pak: version 4"), std::string::npos);
  EXPECT_TRUE(result.out.ends_with("0 errors, 1 warning\n")) << result.out;

  place("json/chests.json", [](ordered_json& d) { d["CliffM_TB_01"]["Shuffle"] = "yes"; });
  const auto placed = snapshot(dir);
  result = testing::runCli("check --paks " + game.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("error: json/chests.json: \"CliffM_TB_01\": Shuffle: expected a "
                            "boolean, found \"yes\"\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(result.out.ends_with("1 error, 1 warning\n")) << result.out;
  EXPECT_EQ(snapshot(dir), placed);
  EXPECT_EQ(snapshot(game.parent_path().parent_path()), before);

  fs::create_directories("Empty/Paks");
  result = testing::runCli("check --paks Empty/Paks");
  EXPECT_EQ(result.status, 2);

  // A damaged archive is a line, not a crash.
  fs::create_directories("Broken/Paks");
  std::ofstream("Broken/Paks/Orvanta-WindowsNoEditor.pak") << "no archive";
  result = testing::runCli("check --paks Broken/Paks");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("error: the archives do not open: "), std::string::npos) << result.out;
}

}  // namespace
}  // namespace orvanta
