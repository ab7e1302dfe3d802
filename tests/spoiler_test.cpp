// spoiler.json and spoiler.html against the spoiler logs of the same run, and the race switch,
// which writes none of them and changes no draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "run/game_folder.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/spoiler_page.h"
#include "sample_paks.h"
#include "support/resources.h"
#include "support/setting_keys.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// Opened in binary so that two paks can be compared byte for byte. A file that cannot be opened
// reads as an empty string, not as an error, so a caller that compares two files must also check
// that one has content.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Blank lines stay as empty strings, because heading() and the callers' fixed starting indexes
// count on log positions. The newline that ends the file adds no extra entry.
std::vector<std::string> lines(const fs::path& path) {
  std::vector<std::string> out;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The fields of a log line: the texts between runs of two or more blanks.
std::vector<std::string> fields(const std::string& line) {
  // Static, so the pattern is compiled once and not for each log line. A single blank does not
  // split, which keeps names of several words whole.
  static const std::regex gap(" {2,}");
  std::vector<std::string> out;
  // Submatch -1 asks for the texts between the gaps. A line's indentation is itself a gap and
  // gives an empty first token, dropped below: "     Old Well    Potion" yields "Old Well" and
  // "Potion".
  for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it) {
    if (!it->str().empty()) out.push_back(*it);
  }
  return out;
}

// A line followed by a rule of '-' or '=' as long as it: a heading.
bool heading(const std::vector<std::string>& log, size_t i) {
  // The order of the tests matters: the index is checked before the next line is read, and a
  // non-empty line of equal length makes its character 0 valid. "Cave" over "----" passes, "Cave"
  // over "---" or "--=-" does not. Lengths are in bytes.
  return i + 1 < log.size() && !log[i].empty() && log[i + 1].size() == log[i].size() &&
         log[i + 1].find_first_not_of(log[i + 1][0]) == std::string::npos &&
         (log[i + 1][0] == '-' || log[i + 1][0] == '=');
}

// Each test works in its own temporary folder, made the current one because a run's output is
// looked up by relative names such as seed_31. run() does a whole seed run there on sample paks,
// starting from the example settings with every switch on.
class Spoiler : public ::testing::Test {
 protected:
  void SetUp() override {
    setResourceFolder(fs::path(ORVANTA_CLI_PATH).parent_path());
    previous = fs::current_path();
    dir = fs::temp_directory_path() /
          ("orvanta-spoiler-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left, since a stale seed folder
    // would mix with this test's output.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    // Step out of the folder before deleting it, so that the process is not left in a working
    // folder that is gone.
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // Settings are layered and the later layer wins: the example file, the race switch, the
  // overrides, then the run's own system, rom and seed. The folder and the ROM are looked up anew
  // for each call, so one test can run both editions.
  SeedRun run(Edition edition, int64_t seed, bool race, const ordered_json& overrides = {}) {
    const fs::path& paks = testing::samplePaks(edition, "spoiler-game");
    const auto folder = checkPath(paks.string());
    EXPECT_TRUE(folder.has_value());
    std::unique_ptr<ROM> rom = openGame(*folder);
    const GuiDescription gui = readGuiDescription();
    ordered_json file = readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json");
    file["race-seed"] = race;
    for (const auto& [key, value] : overrides.items()) file[key] = value;
    Settings s = headlessSettings(gui, file, seed);
    s["system"] = folder->system;
    s["rom"] = paks.string();
    // The form can take a seed from the settings file, so the argument is written once more here
    // to have the last word.
    s["seed"] = seed;
    std::ostringstream log;
    // A new generator for each run: no draws carry over from one run to the next, which the
    // comparison of two runs of the same seed depends on.
    Random random;
    return runSeed(*rom, s, settingsCodeLayout(gui.frames), random, log);
  }

  fs::path previous, dir;
};

// Every row of every log, both editions, every switch on, is a row of spoiler.json with the same
// values, in the same order; the page embeds that document.
TEST_F(Spoiler, TheJsonHoldsEveryLogRowWithItsValues) {
  for (const Edition edition : {Edition::pc, Edition::console}) {
    SCOPED_TRACE(edition == Edition::pc ? "pc" : "console");
    const SeedRun result = run(edition, 31, false);
    ASSERT_TRUE(result.done) << result.error;
    const fs::path out = "seed_31";
    EXPECT_EQ(result.spoilerPage, out / "spoiler.html");
    const ordered_json doc = ordered_json::parse(slurp(out / "spoiler.json"));

    // The run's own keys, then a section for each kind of row.
    std::vector<std::string> keys,
        expected = {"format", "seed", "hash", "code", "release", "edition", "settings"};
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    // Sections built from no rows still give their names, so the expected keys follow the
    // program's own list. The key lists are compared as vectors, which checks the order of the
    // document too.
    const ordered_json sections = spoilerSections({});
    for (const auto& [key, value] : sections.items()) expected.push_back(key);
    expected.push_back("ran");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(doc["format"], 1);
    EXPECT_EQ(doc["seed"], 31);
    EXPECT_EQ(doc["hash"], result.hash);
    EXPECT_EQ(doc["code"], result.code);
    EXPECT_EQ(doc["release"], "0.2.1");
    EXPECT_EQ(doc["edition"], edition == Edition::pc ? "pc" : "console");
    // Every switch on: every section was changed by a stage.
    ordered_json everyRan = ordered_json::object();
    for (const auto& [key, value] : sections.items()) everyRan[key] = true;
    EXPECT_EQ(doc["ran"], everyRan);
    ordered_json settings = readHjsonFile(out / "settings.json");
    // The document's settings leave out the window's own variables such as seed and release, while
    // settings.json holds them, so they are taken out before the two are compared.
    for (const keys::RunVariable& own : keys::kRunVariables) settings.erase(std::string(own.key));
    EXPECT_EQ(doc["settings"], settings);

    // Treasures: each log's rows, region by region.
    const std::pair<const char*, const char*> treasureLogs[] = {
        {"spoiler_treasures_hidden_items.log", "hidden"},
        {"spoiler_treasures_chests.log", "chest"},
        {"spoiler_treasures_npc_items.log", "npc"}};
    // Not reset between the three logs: the document has one treasures array, which must hold the
    // hidden rows first, then the chests, then the NPC items.
    size_t at = 0;
    for (const auto& [file, kind] : treasureLogs) {
      SCOPED_TRACE(file);
      const std::vector<std::string> log = lines(out / file);
      std::string region;
      size_t rows = 0;
      // Reading starts at the fourth line, so nothing in the first three is taken for a region or
      // a row. A region holds for the rows below it until the next heading.
      for (size_t i = 3; i < log.size(); ++i) {
        if (heading(log, i)) region = log[i];
        if (!log[i].starts_with("     ")) continue;
        ASSERT_LT(at, doc["treasures"].size()) << log[i];
        const ordered_json& row = doc["treasures"][at++];
        ++rows;
        // The arrow marks a changed slot: the original item stands to its left and the new one to
        // its right. "     Old Well    Potion <-- Ether" gives original "Potion", item "Ether" and
        // shuffled true. Without an arrow the item is the original.
        const size_t arrow = log[i].find(" <-- ");
        std::vector<std::string> f = fields(log[i].substr(0, arrow));
        EXPECT_EQ(row["kind"], kind);
        EXPECT_EQ(row["region"], region);
        // An NPC row has one more column between location and item, which is why the original is
        // read from the back of the list.
        ASSERT_EQ(f.size(), row.contains("npc") ? 3u : 2u) << log[i];
        EXPECT_EQ(row["location"], f[0]);
        if (row.contains("npc")) {
          EXPECT_EQ(row["npc"], f[1]);
        }
        EXPECT_EQ(row["original"], f.back());
        EXPECT_EQ(row["shuffled"], arrow != std::string::npos);
        const std::string now =
            arrow == std::string::npos ? f.back() : fields(log[i].substr(arrow + 5))[0];
        EXPECT_EQ(row["item"], now) << log[i];
        // The logs do not show the slot, so only its presence can be checked.
        EXPECT_TRUE(row["slot"].is_string() && !row["slot"].get<std::string>().empty());
      }
      // Without this a log that is empty or laid out differently would pass, since the loop would
      // compare nothing.
      EXPECT_GT(rows, 10u);
    }
    // The loop shows that each log row is in the document; this shows that the document has no
    // rows beyond them.
    EXPECT_EQ(at, doc["treasures"].size());

    // Job skills: eight sets under each job's heading.
    {
      const std::vector<std::string> log = lines(out / "spoiler_job_skills.log");
      std::string job;
      size_t k = 0;
      for (size_t i = 3; i < log.size(); ++i) {
        if (heading(log, i)) job = log[i];
        // A skill row is indented by exactly two blanks; deeper lines are not rows.
        if (!log[i].starts_with("  ") || log[i].starts_with("   ")) continue;
        ASSERT_LT(k, doc["skills"].size());
        const ordered_json& row = doc["skills"][k++];
        const std::vector<std::string> f = fields(log[i]);
        // The weapon column is missing for some skills, so the SP cost and the power change are
        // counted from the end. With four fields the cost is f[2], with three it is f[1], and the
        // weapon must then be null.
        ASSERT_TRUE(f.size() == 3 || f.size() == 4) << log[i];
        EXPECT_EQ(row["job"], job);
        EXPECT_EQ(row["skill"], f[0]);
        EXPECT_EQ(row["weapon"], f.size() == 4 ? ordered_json(f[1]) : ordered_json(nullptr));
        EXPECT_EQ(std::to_string(row["sp"].get<uint64_t>()), f[f.size() - 2]);
        // A null power change is printed as "---", any other as a whole number with a percent
        // sign, so -10 reads "-10%".
        EXPECT_EQ(row["power_change"].is_null()
                      ? "---"
                      : std::to_string(row["power_change"].get<int64_t>()) + "%",
                  f.back());
      }
      EXPECT_EQ(k, doc["skills"].size());
      // Eight rows for each of twelve jobs.
      EXPECT_EQ(k, 96u);
    }

    // Support skills: the job, then its skills, one a line.
    {
      const std::vector<std::string> log = lines(out / "spoiler_job_support_skills.log");
      ordered_json parsed = ordered_json::array();
      for (size_t i = 3; i < log.size(); ++i) {
        // The deeper indent has to be tested first, because a line with five leading blanks also
        // starts with two. A skill is added to the job read last.
        if (log[i].starts_with("     ")) {
          parsed.back()["skills"].push_back(log[i].substr(5));
        } else if (log[i].starts_with("  ")) {
          parsed.push_back({{"job", log[i].substr(2)}, {"skills", ordered_json::array()}});
        }
      }
      EXPECT_EQ(doc["support"], parsed);
      EXPECT_EQ(parsed.size(), 12u);
    }

    // Stats: the base stats, then the subclass boosts, under their header of stat names.
    {
      const std::vector<std::string> log = lines(out / "spoiler_job_stats.log");
      ordered_json parsed = {{"base", ordered_json::array()}, {"boosts", ordered_json::array()}};
      std::string part;
      std::vector<std::string> names;
      // Starts at the first line, unlike the other logs, because a part's title must be seen
      // before its rows can be filed under it.
      for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == " Subclass Boosts ") part = "boosts";
        if (log[i] == " Base Stats ") part = "base";
        if (log[i].starts_with("                  ")) names = fields(log[i]);
        // Rows have four or five leading blanks. The header of stat names is indented further, so
        // it sets the names above and is then passed over here.
        if (!log[i].starts_with("    ") || log[i].starts_with("      ")) continue;
        const std::vector<std::string> f = fields(log[i]);
        ASSERT_EQ(f.size(), names.size() + 1) << log[i];
        ordered_json stats = ordered_json::object();
        for (size_t s = 0; s < names.size(); ++s) {
          ASSERT_TRUE(f[s + 1].ends_with("%"));
          // stoll stops at the percent sign, so "110%" gives 110.
          stats[names[s]] = std::stoll(f[s + 1]);
        }
        parsed[part].push_back({{"job", f[0]}, {"stats", stats}});
      }
      EXPECT_EQ(doc["stats"], parsed);
      EXPECT_EQ(parsed["base"].size(), 8u);
      EXPECT_EQ(parsed["boosts"].size(), 12u);
    }

    // JP costs: the job and its eight costs.
    {
      const std::vector<std::string> log = lines(out / "spoiler_job_jp_costs.log");
      ordered_json parsed = ordered_json::array();
      for (size_t i = 3; i < log.size(); ++i) {
        if (log[i].empty()) continue;
        // Columns are cut by position here: the job is in the first fourteen characters, and the
        // costs after it are read as numbers, whatever the blanks between them.
        const std::string job = fields(log[i].substr(0, 14))[0];
        std::istringstream costs(log[i].substr(14));
        ordered_json list = ordered_json::array();
        for (uint64_t cost = 0; costs >> cost;) list.push_back(cost);
        parsed.push_back({{"job", job}, {"costs", list}});
      }
      EXPECT_EQ(doc["jp_costs"], parsed);
      EXPECT_EQ(parsed.size(), 12u);
    }

    EXPECT_EQ(doc["em"].get<std::string>() + "\n", slurp(out / "spoiler_job_with_EM.log"));

    // The page carries the same document.
    const std::string page = slurp(out / "spoiler.html");
    const std::string open = "<script id=\"spoiler-data\" type=\"application/json\">";
    const size_t start = page.find(open);
    ASSERT_NE(start, std::string::npos);
    // The first closing tag after the opening one ends the element, as it does in a browser. If a
    // text in the data held such a tag, the cut would come too early and the parse would fail.
    const size_t end = page.find("</script>", start);
    EXPECT_EQ(ordered_json::parse(page.substr(start + open.size(), end - start - open.size())),
              doc);
    fs::remove_all(out);
  }
}

// "ran" says which sections a stage changed, from the switches the run ran its stages by.
TEST_F(Spoiler, TheJsonSaysWhichSectionsAStageChanged) {
  // "off" holds overrides on top of the example settings and can also keep a switch on, as the
  // last case does with skills-power. That one switch is enough for "skills" to count as changed,
  // while "jp_costs" is false there because support-EM is off as well.
  const struct {
    ordered_json off;
    ordered_json ran;
  } cases[] = {
      {{{"items", false}, {"stats", false}, {"support", false}, {"support-EM", false}},
       {{"treasures", false},
        {"skills", true},
        {"support", false},
        {"stats", false},
        {"jp_costs", true},
        {"em", false}}},
      // EM early alone changes support skills and a JP cost.
      {{{"skills", false},
        {"skills-sp-costs", false},
        {"skills-power", false},
        {"skills-jp-costs", false},
        {"skills-jp-costs-adv", false},
        {"support", false}},
       {{"treasures", true},
        {"skills", false},
        {"support", true},
        {"stats", true},
        {"jp_costs", true},
        {"em", true}}},
      {{{"skills", false},
        {"skills-sp-costs", false},
        {"skills-power", true},
        {"skills-jp-costs", false},
        {"skills-jp-costs-adv", false},
        {"support-EM", false}},
       {{"treasures", true},
        {"skills", true},
        {"support", true},
        {"stats", true},
        {"jp_costs", false},
        {"em", false}}},
  };
  // "ran" names each section of the document; the cases give the sections their switches
  // change, and every other section ran as with every switch on.
  const ordered_json sections = spoilerSections({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.off.dump());
    const SeedRun result = run(Edition::pc, 7, false, c.off);
    ASSERT_TRUE(result.done) << result.error;
    ordered_json expected = ordered_json::object();
    // A section that a case does not list is expected to be true, so a new section needs no change
    // to the cases.
    for (const auto& [key, value] : sections.items()) expected[key] = c.ran.value(key, true);
    EXPECT_EQ(ordered_json::parse(slurp("seed_7/spoiler.json"))["ran"], expected);
    fs::remove_all("seed_7");
  }
}

// Game text in the document cannot end the script element that carries it, or open another.
TEST_F(Spoiler, TextFromTheGameStaysInsideTheDataElement) {
  const Settings settings = {
      {"release", "0.2.1"}, {"system", "Steam"}, {"seed", 4}, {"items", true}};
  // The report is put together by hand, without a run, so that its rows can hold text no sample
  // pak has to contain.
  SpoilerReport report{settings, RunSettings(settings), {}, {}, false};
  // Holds a closing tag, an opening tag, a comment opener, an ampersand, both kinds of quotes and
  // a letter outside ASCII.
  const std::string hostile = "</script><script>alert(1)</script><!-- & \"q\" 'a' <b>Étoile</b>";
  report.rows.treasures.push_back(
      {"chest", "Region", hostile, std::nullopt, "Slot_TB_01", hostile, std::string("x")});
  report.rows.em = hostile;
  const ordered_json doc = spoilerDocument(report, "a b c d e", "");
  // An empty settings code is written as null, not as an empty text.
  EXPECT_TRUE(doc["code"].is_null());
  EXPECT_EQ(doc["settings"], (ordered_json{{"items", true}}));

  const std::string page = spoilerPage(doc, ordered_json::object());
  const std::string open = "<script id=\"spoiler-data\" type=\"application/json\">";
  const size_t start = page.find(open);
  ASSERT_NE(start, std::string::npos);
  const size_t end = page.find("</script>", start);
  const std::string data = page.substr(start + open.size(), end - start - open.size());
  // Stricter than looking for a closing tag: none of the three characters may appear raw. As the
  // parsed data must still equal the document, they have to be written as JSON escapes.
  EXPECT_EQ(data.find_first_of("<>&"), std::string::npos) << data;
  EXPECT_EQ(ordered_json::parse(data), doc);
  EXPECT_EQ(ordered_json::parse(data)["em"], hostile);
}

// The race switch writes the patch, settings.json, hash.txt and the checklist and nothing else;
// the patch and its hash are those of the same seed without it.
TEST_F(Spoiler, ARaceSeedWritesNoSpoilerAndTheSamePatch) {
  for (const Edition edition : {Edition::pc, Edition::console}) {
    SCOPED_TRACE(edition == Edition::pc ? "pc" : "console");
    const fs::path pak = edition == Edition::pc
                             ? "rando_P.pak"
                             : "romfs/Vessamir/Content/Paks/Vessamir-Switch_8_P.pak";
    const SeedRun open = run(edition, 12, false);
    ASSERT_TRUE(open.done) << open.error;
    // Both runs write to seed_12, so the first result is moved aside before the second run starts.
    fs::rename("seed_12", "open");
    const SeedRun race = run(edition, 12, true);
    ASSERT_TRUE(race.done) << race.error;
    EXPECT_TRUE(race.spoilerPage.empty());
    EXPECT_EQ(race.hash, open.hash);
    // The settings code covers the race switch, so it differs although the patch does not.
    EXPECT_NE(race.code, open.code);
    const std::string bytes = slurp(fs::path("seed_12") / pak);
    // Two missing files would both read as empty and compare equal, so the pak must be shown to
    // have content first.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, slurp(fs::path("open") / pak));

    std::set<std::string> written;
    // Only the top level is listed, so the console pak shows up as "romfs", the first part of its
    // path. The set makes the comparison independent of the listing order.
    for (const auto& entry : fs::directory_iterator("seed_12")) {
      written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, (std::set<std::string>{"checklist.html", "hash.txt", "settings.json",
                                              pak.begin()->string()}));
    EXPECT_EQ(readHjsonFile("seed_12/settings.json")["race-seed"], true);
    // Both folders must go before the next edition: renaming onto an "open" folder that still has
    // files in it would fail.
    fs::remove_all("seed_12");
    fs::remove_all("open");
  }
}

}  // namespace
}  // namespace orvanta
