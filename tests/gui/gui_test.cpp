// The window, for real: Tk under an X display (scripts/test runs this program under xvfb-run).
// Buttons are pressed with "invoke", tooltips shown with generated pointer events, the folder
// chooser replaced by a function that answers a path or cancels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli_runner.h"
#include "gui/gui_application.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "sample/sample_game.h"
#include "support/hjson.h"
#include "support/resources.h"

// Fontconfig, which Tk's fonts use, keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace orvanta {
namespace {

namespace fs = std::filesystem;

fs::path tempRoot() {
  return fs::temp_directory_path() / ("orvanta-gui-" + std::to_string(getpid()));
}

// The sample game of an edition, written once per test program.
std::string samplePaks(Edition edition) {
  static std::map<Edition, fs::path> written;
  auto it = written.find(edition);
  if (it == written.end()) {
    const fs::path dir = tempRoot() / "game" / (edition == Edition::pc ? "pc" : "console");
    const SampleGame game = buildSampleGame(edition, 1, 300);
    fs::create_directories(dir / game.paksFolder);
    for (const auto& archive : game.archives) {
      std::ofstream(dir / game.paksFolder / archive.fileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(archive.bytes.data()),
                 static_cast<std::streamsize>(archive.bytes.size()));
    }
    it = written.emplace(edition, dir / game.paksFolder).first;
  }
  return it->second.string();
}

// The elements of a Tcl list whose elements hold no blanks (window paths, image names).
std::vector<std::string> words(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

struct Status {
  std::string text, colour;
  int row;
  bool operator==(const Status&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Status& s) {
  return out << "{\"" << s.text << "\", " << s.colour << ", row " << s.row << "}";
}

// Runs orvanta-randomizer in the working directory without an X display, so that a window it
// tried to open would fail the start.
testing::CliResult runProgram(const std::string& args) {
  return testing::runCommand("env -u DISPLAY " + std::string(ORVANTA_RANDOMIZER_PATH) + " " + args);
}

// Each test runs in a fresh working directory; the installed data files come from the test
// program's folder unless a test writes its own json/gui.json there.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    dir = tempRoot() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    app.reset();
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // The GUI description of this test, found before the installed one.
  void describe(const std::string& description) {
    fs::create_directories("json");
    std::ofstream("json/gui.json") << description;
  }

  GuiApplication& open(const std::optional<ordered_json>& file = std::nullopt,
                       std::optional<double> scale = std::nullopt) {
    app = std::make_unique<GuiApplication>(file, scale);
    app->out = &log;
    app->chooseFolder = [this] { return chosen; };
    app->chooseSettingsFile = [this] { return chosenFile; };
    eval({"update"});
    // The pointer leaves the window, so that only the events a test makes reach it.
    eval({"event", "generate", ".", "<Motion>", "-warp", 1, "-x",
          std::stoi(eval({"winfo", "screenwidth", "."})) - 1, "-y",
          std::stoi(eval({"winfo", "screenheight", "."})) - 1});
    eval({"update"});
    return *app;
  }

  std::string eval(std::initializer_list<Word> words) { return app->tcl().eval(words); }
  std::string option(const std::string& widget, const char* name) {
    return eval({widget, "cget", name});
  }
  int gridOf(const std::string& widget, const char* what) {
    return std::stoi(eval({"dict", "get", eval({"grid", "info", widget}), what}));
  }
  ordered_json value(const std::string& key) { return app->surface().getVariable(key); }
  std::string widget(const std::string& key, size_t i = 0) {
    const auto widgets = app->surface().widgetsOf(key);
    if (i >= widgets.size()) throw Error("no widget " + std::to_string(i) + " for " + key);
    return widgets[i];
  }
  bool enabled(const std::string& path) {
    if (eval({"winfo", "class", path}).starts_with("T")) {
      return eval({path, "instate", "disabled"}) == "0";
    }
    return option(path, "-state") != "disabled";
  }
  void click(const std::string& path) { eval({path, "invoke"}); }
  void typeSeed(const std::string& text) {
    eval({app->seedBox, "delete", 0, "end"});
    eval({app->seedBox, "insert", 0, text});
  }
  std::vector<Status> statuses() {
    std::vector<Status> out;
    for (const std::string& label : app->warnings()) {
      out.push_back({option(label, "-text"), option(label, "-fg"), gridOf(label, "-row")});
    }
    return out;
  }

  // What a successful run of seed shows: the line of success and the seed hash that its
  // folder keeps.
  std::vector<Status> done(const std::string& seed) {
    std::ifstream in("seed_" + seed + "/hash.txt");
    std::string hash;
    std::getline(in, hash);
    EXPECT_FALSE(hash.empty()) << seed;
    return {{"Randomizing...done! Good luck!", "blue", 0}, {"Seed hash: " + hash, "blue", 1}};
  }

  fs::path previous, dir;
  std::unique_ptr<GuiApplication> app;
  std::optional<std::string> chosen;
  std::optional<std::string> chosenFile;
  std::ostringstream log;
};

// A description with every kind of item, a skipped one, and dependants of dependants.
const char* kSmallDescription = R"({
  "ROM": {"name": "copy-pak", "label": "Copy"},
  "Settings": {
    "First": [
      {"name": "b", "type": "checkbutton", "label": "B"},
      {"name": "a", "type": "checkbutton", "label": "A", "help": "a help",
       "indent": [{"name": "a1", "label": "A1"}, {"name": "a2", "label": "A2", "toggle": "b"}]},
      {"name": "c", "type": "checkbutton", "label": "C", "toggle": "b"},
      {"name": "d", "type": "checkbutton", "label": "D", "toggle": "c"},
      {"name": "skipped", "type": "slider", "label": "S"},
      {"name": "n", "type": "spinbox", "label": "Count", "help": "n help",
       "spinbox": {"min": 1, "max": 9, "default": 4}},
      {"name": "long", "type": "spinbox", "label": "A label of nineteen",
       "spinbox": {"min": 0, "max": 5, "default": 0}}
    ],
    "Second": [
      {"name": "r", "type": "radiobutton", "label": "R",
       "radio": [{"label": "x2", "value": 2, "help": "twice"}, {"label": "x3", "value": "3"}]}
    ]
  }
})";

TEST_F(Window, StartsFromTheShippedDescriptionWithEverySwitchOff) {
  open();
  EXPECT_EQ(eval({"wm", "title", "."}), MAIN_TITLE);
  EXPECT_EQ(eval({"winfo", "width", "."}), "730");
  EXPECT_EQ(eval({"winfo", "height", "."}), "685");
  // The title bar's icon: the program's own images, read by Tk at every size. At the middle
  // of the die's top face is its amber pip.
  std::vector<int> sizes;
  std::string pip;
  for (const std::string& image : words(eval({"image", "names"}))) {
    if (!image.starts_with("::orvanta::icon")) continue;
    sizes.push_back(std::stoi(eval({"image", "width", image})));
    if (sizes.back() == 32) pip = eval({image, "get", 16, 9});
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128}));
  int red = 0, green = 0, blue = 0;
  std::istringstream(pip) >> red >> green >> blue;
  EXPECT_TRUE(red > 200 && green > 120 && blue < 100) << pip;

  // The window hands a run exactly the mapping the command line builds: same keys, order and
  // values.
  const Settings snapshot = app->settings.snapshot();
  const int64_t seed = snapshot["seed"].get<int64_t>();
  EXPECT_GE(seed, kRandomSeedLow);
  EXPECT_LE(seed, kRandomSeedHigh);
  EXPECT_EQ(eval({app->seedBox, "get"}), std::to_string(seed));
  EXPECT_EQ(snapshot.dump(), headlessSettings(readGuiDescription(), std::nullopt, seed).dump());

  for (const char* key : {"items-chests", "items-separately", "items-separate-npc",
                          "support-separate", "stats-fairly", "skills-capture"}) {
    EXPECT_FALSE(enabled(widget(key))) << key;
  }
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(enabled(widget("scale-vets-cost-option", i)));
  for (const char* key : {"copy-pak", "items", "support", "support-EM", "scale-vets-cost"}) {
    EXPECT_TRUE(enabled(widget(key))) << key;
  }

  // The frames stand side by side, titled as the description names them.
  const ordered_json gui = readHjsonFile(get_filename("json/gui.json"));
  int column = 0;
  for (const auto& [title, items] : gui["Settings"].items()) {
    const std::string frame =
        eval({"grid", "slaves", app->settingsTab, "-row", 0, "-column", column++});
    ASSERT_FALSE(frame.empty()) << title;
    EXPECT_EQ(option(frame, "-text"), title);
    EXPECT_EQ(option(frame, "-font"), "Helvetica 14 bold");
    // Nothing is cut off at the window's start size: each frame, at the width it asks for,
    // ends inside the window.
    EXPECT_LE(
        std::stoi(eval({"winfo", "rootx", frame})) + std::stoi(eval({"winfo", "reqwidth", frame})),
        std::stoi(eval({"winfo", "rootx", "."})) + 730)
        << title;
  }
}

// On a display scaled to 150 % the window is the window of 100 % grown by half: its size,
// Tk's scaling, the fonts and what every part asks for, so that nothing is cut off or crowded.
TEST_F(Window, KeepsItsProportionsOnAScaledDisplay) {
  struct Measures {
    std::vector<std::pair<int, int>> asked;  // each frame's requested size, in frames' order
    int width, height, lineSpace;
  };
  const auto measure = [&](double scale) {
    open(std::nullopt, scale);
    Measures m;
    m.width = std::stoi(eval({"winfo", "width", "."}));
    m.height = std::stoi(eval({"winfo", "height", "."}));
    m.lineSpace = std::stoi(eval({"font", "metrics", "TkDefaultFont", "-linespace"}));
    std::vector<std::string> frames = {app->folderFrame, app->seedFrame, app->shareFrame,
                                       app->notebook};
    for (const std::string& frame : words(eval({"winfo", "children", app->settingsTab}))) {
      frames.push_back(frame);
    }
    for (const std::string& frame : frames) {
      m.asked.emplace_back(std::stoi(eval({"winfo", "reqwidth", frame})),
                           std::stoi(eval({"winfo", "reqheight", frame})));
      // The window holds all it asks for.
      EXPECT_LE(m.asked.back().first, m.width) << scale << " " << frame;
      EXPECT_LE(m.asked.back().second, m.height) << scale << " " << frame;
    }
    app.reset();
    return m;
  };
  // Tk keeps its display, and the scaling a window sets on it, for the whole process: the
  // window of 1.0 comes last, so that later windows find the display as it was.
  const Measures scaled = measure(1.5);
  const Measures plain = measure(1.0);
  EXPECT_EQ(plain.width, 730);
  EXPECT_EQ(plain.height, 685);
  EXPECT_EQ(scaled.width, 1095);
  EXPECT_EQ(scaled.height, 1028);
  const auto grown = [](int before, int after) { return after / static_cast<double>(before); };
  EXPECT_NEAR(grown(plain.lineSpace, scaled.lineSpace), 1.5, 0.1);
  ASSERT_EQ(plain.asked.size(), scaled.asked.size());
  for (size_t i = 0; i < plain.asked.size(); ++i) {
    // Text is drawn in whole pixels, so a part grows by about half, never exactly.
    EXPECT_NEAR(grown(plain.asked[i].first, scaled.asked[i].first), 1.5, 0.08) << i;
    EXPECT_NEAR(grown(plain.asked[i].second, scaled.asked[i].second), 1.5, 0.08) << i;
  }
}

TEST(DisplayScale, IsTheNearestQuarterStepAndNeverBelowOne) {
  const struct {
    double dotsPerInch, scale;
  } cases[] = {{96, 1.0},  {100, 1.0},   {72, 1.0},   {107, 1.0}, {120, 1.25},
               {144, 1.5}, {143.7, 1.5}, {168, 1.75}, {192, 2.0}, {288, 3.0}};
  for (const auto& c : cases) EXPECT_EQ(displayScale(c.dotsPerInch), c.scale) << c.dotsPerInch;
}

TEST_F(Window, LaysOutEachKindOfItem) {
  describe(kSmallDescription);
  open();
  const std::string first = eval({"grid", "slaves", app->settingsTab, "-column", 0});
  const std::string second = eval({"grid", "slaves", app->settingsTab, "-column", 1});
  EXPECT_EQ(option(first, "-text"), "First");
  EXPECT_EQ(option(second, "-text"), "Second");

  // Each widget on the next row of its frame; the item of unknown type takes none.
  const std::map<std::string, int> rows = {{"b", 0}, {"a", 1}, {"a1", 2}, {"a2", 3},
                                           {"c", 4}, {"d", 5}, {"n", 6},  {"long", 7}};
  for (const auto& [key, row] : rows) EXPECT_EQ(gridOf(widget(key), "-row"), row) << key;
  EXPECT_EQ(gridOf(widget("n"), "-column"), 1);
  EXPECT_TRUE(app->surface().widgetsOf("skipped").empty());
  EXPECT_EQ(gridOf(widget("r"), "-row"), 0);
  EXPECT_EQ(gridOf(widget("r-option", 0), "-row"), 1);
  EXPECT_EQ(gridOf(widget("r-option", 1), "-row"), 2);

  // Spin-box labels: padded with blanks to 20 characters, never cut.
  EXPECT_EQ(option(eval({"grid", "slaves", first, "-row", 6, "-column", 0}), "-text"),
            "Count:" + std::string(14, ' '));
  EXPECT_EQ(option(eval({"grid", "slaves", first, "-row", 7, "-column", 0}), "-text"),
            "A label of nineteen:");
  EXPECT_EQ(eval({widget("n"), "get"}), "4");
  EXPECT_EQ(option(widget("n"), "-state"), "readonly");
  EXPECT_EQ(eval({widget("long"), "get"}), "0");

  // Tooltips only where the description has a help text.
  EXPECT_EQ(app->surface().tooltipOf(widget("a"))->text, "a help");
  EXPECT_EQ(app->surface().tooltipOf(widget("a"))->wraplength, 200);
  EXPECT_EQ(app->surface().tooltipOf(widget("r-option", 0))->text, "twice");
  for (const std::string& path : {widget("b"), widget("copy-pak"), widget("r-option", 1)}) {
    EXPECT_EQ(app->surface().tooltipOf(path), nullptr) << path;
    EXPECT_EQ(eval({"bind", path, "<Enter>"}), "") << path;
  }
}

TEST_F(Window, ClicksEnableResetAndSelect) {
  describe(kSmallDescription);
  open();
  click(widget("a1"));  // disabled: nothing happens
  EXPECT_EQ(value("a1"), false);

  click(widget("a"));
  EXPECT_TRUE(enabled(widget("a1")));
  EXPECT_TRUE(enabled(widget("a2")));
  EXPECT_EQ(value("a1"), false);  // enabled, not ticked
  click(widget("a1"));
  EXPECT_EQ(value("a1"), true);
  click(widget("a"));  // off: unticked and disabled
  EXPECT_EQ(value("a1"), false);
  EXPECT_FALSE(enabled(widget("a1")));

  // An indent entry naming another master follows either; a dependant's own dependants keep
  // their state when their master is reset.
  click(widget("b"));
  EXPECT_TRUE(enabled(widget("a2")));
  EXPECT_TRUE(enabled(widget("c")));
  click(widget("c"));
  EXPECT_TRUE(enabled(widget("d")));
  click(widget("d"));
  click(widget("b"));
  EXPECT_EQ(value("c"), false);
  EXPECT_FALSE(enabled(widget("c")));
  EXPECT_FALSE(enabled(widget("a2")));
  EXPECT_EQ(value("d"), true);
  EXPECT_TRUE(enabled(widget("d")));

  // A radio group: on selects its first button and enables all; off clears and disables.
  click(widget("r"));
  EXPECT_EQ(value("r-option"), "2");
  EXPECT_TRUE(enabled(widget("r-option", 0)));
  EXPECT_TRUE(enabled(widget("r-option", 1)));
  click(widget("r-option", 1));
  EXPECT_EQ(value("r-option"), "3");
  EXPECT_EQ(app->settings.snapshot()["r-option"], "3");
  click(widget("r"));
  EXPECT_EQ(value("r-option"), "None");
  EXPECT_FALSE(enabled(widget("r-option", 0)));
  EXPECT_FALSE(enabled(widget("r-option", 1)));
}

TEST_F(Window, SettingsFilePresetsVariablesAndRegisteredGroups) {
  describe(kSmallDescription);
  open(parseHjson(R"({"rom": "/somewhere", "release": "9.9", "unknown": true, "system": "Switch",
                      "copy-pak": true, "seed": 1234, "a": true, "b": true, "c": true, "n": 7,
                      "r": true, "r-option": "3"})"));
  EXPECT_EQ(value("rom"), "");
  EXPECT_EQ(eval({app->pathDisplay, "get"}), "");
  EXPECT_EQ(value("release"), "0.2.1");
  EXPECT_EQ(value("system"), "Switch");
  EXPECT_EQ(eval({app->seedBox, "get"}), "1234");
  EXPECT_EQ(eval({widget("n"), "get"}), "7");
  EXPECT_EQ(value("copy-pak"), true);
  EXPECT_EQ(eval({"info", "exists", "unknown"}), "0");
  // a's group (it has an indent list) is brought in line with a.
  EXPECT_TRUE(enabled(widget("a1")));
  // b has no indent list: its group is not refreshed, so c stays disabled though ticked.
  EXPECT_EQ(value("c"), true);
  EXPECT_FALSE(enabled(widget("c")));
  // The radio group is enabled and keeps the preset choice, which is one of its values.
  EXPECT_EQ(value("r-option"), "3");
  EXPECT_TRUE(enabled(widget("r-option", 1)));
}

TEST_F(Window, TooltipsShowWhileThePointerIsOver) {
  describe(kSmallDescription);
  open();
  struct Case {
    std::string widget, text;
    int wraplength;
  } cases[] = {{widget("a"), "a help", 200},
               {widget("n"), "n help", 200},
               {app->browseBtn, kBrowseHelp, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget);
    eval({"event", "generate", c.widget, "<Enter>"});
    eval({"update"});
    const CreateToolTip* tip = app->surface().tooltipOf(c.widget);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->tw.has_value());
    const std::string window = *tip->tw;
    EXPECT_EQ(eval({"wm", "overrideredirect", window}), "1");
    const std::string label = eval({"winfo", "children", window});
    EXPECT_EQ(option(label, "-text"), c.text);
    EXPECT_EQ(option(label, "-wraplength"), std::to_string(c.wraplength));
    EXPECT_EQ(option(label, "-font"), "times 12 normal");
    EXPECT_EQ(option(label, "-justify"), "left");
    EXPECT_EQ(option(label, "-relief"), "solid");
    // 25 right of and 20 below the widget, moved on by the insertion cursor's character in a
    // spin box.
    int bx = 0, by = 0;
    if (c.widget == widget("n")) {
      std::istringstream(eval({c.widget, "bbox", "insert"})) >> bx >> by;
      EXPECT_GT(bx, 0);
    }
    EXPECT_EQ(std::stoi(eval({"winfo", "rootx", window})),
              std::stoi(eval({"winfo", "rootx", c.widget})) + 25 + bx);
    EXPECT_EQ(std::stoi(eval({"winfo", "rooty", window})),
              std::stoi(eval({"winfo", "rooty", c.widget})) + 20 + by);

    eval({"event", "generate", c.widget, "<Leave>"});
    EXPECT_FALSE(tip->tw.has_value());
    EXPECT_EQ(eval({"winfo", "exists", window}), "0");
  }
}

TEST_F(Window, BrowseRecognisesEachEditionAndReportsEveryFailure) {
  open();
  const std::vector<Status> loaded = {{"Loading Paks....", "blue", 0}, {"Done.", "blue", 1}};
  const struct {
    Edition edition;
    const char* system;
  } editions[] = {{Edition::pc, "Steam"}, {Edition::console, "Switch"}};
  for (const auto& e : editions) {
    SCOPED_TRACE(e.system);
    const ROM* before = app->rom();
    chosen = samplePaks(e.edition);
    click(app->browseBtn);
    EXPECT_EQ(statuses(), loaded);
    EXPECT_EQ(value("system"), e.system);
    EXPECT_EQ(value("rom"), *chosen);
    EXPECT_EQ(eval({app->pathDisplay, "get"}), *chosen);
    EXPECT_NE(app->rom(), nullptr);
    EXPECT_NE(app->rom(), before);
  }
  // A separator at the end, as a typed path may have, is dropped.
  chosen = samplePaks(Edition::console) + "/";
  click(app->browseBtn);
  EXPECT_EQ(statuses(), loaded);
  EXPECT_EQ(value("rom"), samplePaks(Edition::console));

  const ROM* console = app->rom();
  const std::string consolePath = samplePaks(Edition::console);

  // Cancelling clears the status area and changes nothing else.
  chosen.reset();
  click(app->browseBtn);
  EXPECT_TRUE(statuses().empty());
  EXPECT_EQ(value("rom"), consolePath);
  EXPECT_EQ(app->rom(), console);

  // A game that fails to open: the loaded one stays, system names the failed edition.
  fs::create_directories("Broken/Paks");
  std::ofstream("Broken/Paks/Orvanta-WindowsNoEditor.pak") << "no archive";
  chosen = (dir / "Broken/Paks").string();
  click(app->browseBtn);
  // The archive's reason below the two lines, shortened, whole in its tooltip.
  std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (Status{kIncompatibleLines[0], "red", 0}));
  EXPECT_EQ(shown[1], (Status{kIncompatibleLines[1], "red", 1}));
  EXPECT_EQ(shown[2].row, 2);
  ASSERT_NE(app->failureTip(), nullptr);
  EXPECT_TRUE(app->failureTip()->text.starts_with((dir / "Broken/Paks").string()))
      << app->failureTip()->text;
  EXPECT_EQ(value("rom"), consolePath);
  EXPECT_EQ(app->rom(), console);
  EXPECT_EQ(value("system"), "Steam");

  // Invalid folders: the path display empties, the loaded game stays; the line below the red
  // ones says what to do.
  const std::vector<Status> invalid = {{kInvalidFolderLines[0], "red", 0},
                                       {kInvalidFolderLines[1], "red", 1},
                                       {kInvalidFolderLines[2], "red", 2}};
  fs::create_directories("Empty/Paks");
  fs::create_directories("lower/paks");
  fs::copy_file(samplePaks(Edition::pc) + "/Orvanta-WindowsNoEditor.pak",
                "lower/paks/Orvanta-WindowsNoEditor.pak");
  fs::create_directories("Install/Orvanta/Content/Paks");
  fs::copy_file(samplePaks(Edition::pc) + "/Orvanta-WindowsNoEditor.pak",
                "Install/Orvanta/Content/Paks/Orvanta-WindowsNoEditor.pak");
  const struct {
    fs::path folder;
    std::string advice;
  } folders[] = {
      {dir / "Empty/Paks", "The game's Paks folder holds Orvanta-WindowsNoEditor.pak (PC edition)"},
      {dir / "Empty/Paks/", "The game's Paks folder holds"},
      {dir / "lower/paks", "The folder holds the game's archives but is named \"paks\""},
      {dir / "Install", "The game's archives are in a folder below it: choose " +
                            (dir / "Install/Orvanta/Content/Paks").string() + "."},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.folder);
    chosen = f.folder.string();
    click(app->browseBtn);
    shown = statuses();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(std::vector<Status>(shown.begin(), shown.begin() + 3), invalid);
    EXPECT_EQ(shown[3].row, 3);
    ASSERT_NE(app->failureTip(), nullptr);
    EXPECT_TRUE(app->failureTip()->text.starts_with(f.advice)) << app->failureTip()->text;
    EXPECT_EQ(value("rom"), "");
    EXPECT_EQ(app->rom(), console);
    EXPECT_EQ(value("system"), "Steam");
  }
}

TEST_F(Window, RandomizeRunsWithTheSnapshotAndShowsTheResult) {
  open();
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(),
            (std::vector<Status>{{"Must specify the path to your \"Paks\" folder", "red", 0}}));

  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  const std::vector<Status> loaded = statuses();

  // A seed that is no number starts nothing and changes nothing.
  for (const char* seed : {"abc", "", "12x", "1e400"}) {
    typeSeed(seed);
    click(app->randomizeBtn);
    EXPECT_EQ(statuses(), loaded) << seed;
  }
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(log.str(), "");

  // 12.7 runs as 12.
  typeSeed("12.7");
  click(widget("items"));
  click(widget("items-chests"));
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("12"));
  EXPECT_TRUE(fs::exists("seed_12/rando_P.pak"));
  EXPECT_NE(log.str().find("Loading data from"), std::string::npos);
  ordered_json written = readHjsonFile("seed_12/settings.json");
  EXPECT_EQ(written, app->settings.snapshot());
  EXPECT_EQ(written["seed"], 12);
  EXPECT_EQ(written["items-chests"], true);
  EXPECT_EQ(written["rom"], *chosen);

  // The console edition never copies; the window's box stays ticked.
  chosen = samplePaks(Edition::console);
  click(app->browseBtn);
  click(app->copyBtn);
  typeSeed("5");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("5"));
  EXPECT_TRUE(fs::exists("seed_5/romfs/Vessamir/Content/Paks/Vessamir-Switch_8_P.pak"));
  EXPECT_EQ(readHjsonFile("seed_5/settings.json")["copy-pak"], false);
  EXPECT_EQ(value("copy-pak"), true);

  // After an invalid folder the loaded game still runs, with an empty rom.
  fs::create_directories("Empty/Paks");
  chosen = (dir / "Empty/Paks").string();
  click(app->browseBtn);
  typeSeed("6");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("6"));
  written = readHjsonFile("seed_6/settings.json");
  EXPECT_EQ(written["rom"], "");
  EXPECT_EQ(written["system"], "Switch");
}

// "Open spoiler" hands the page to the opener on PATH as one argument, and says why in red when
// the opener fails; a race seed writes no page and shows no button.
TEST_F(Window, OpenSpoilerHandsThePageToTheOpener) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const fs::path opener = bin / "xdg-open";
  const fs::path record = dir / "opened.txt";
  const auto standIn = [&](int status) {
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string()
                          << "'\nexit " << status << "\n";
    fs::permissions(opener, fs::perms::owner_all);
  };
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  struct Restore {
    std::string path;
    ~Restore() { setenv("PATH", path.c_str(), 1); }
  } restore{path};

  // A working directory with a blank and a quote in its name: the path stays one argument.
  const fs::path work = dir / "runs it's here";
  fs::create_directories(work);
  fs::current_path(work);
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  typeSeed("8");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("8"));
  ASSERT_EQ(eval({"winfo", "exists", app->spoilerBtn}), "1");
  EXPECT_EQ(option(app->spoilerBtn, "-text"), "Open spoiler");

  standIn(0);
  click(app->spoilerBtn);
  std::ifstream in(record);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "1\n" + (work / "seed_8" / "spoiler.html").string() + "\n");
  EXPECT_EQ(statuses(), done("8"));

  standIn(3);
  click(app->spoilerBtn);
  std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].colour, "red");
  EXPECT_EQ(shown[2].row, 4);
  EXPECT_TRUE(shown[2].text.starts_with("Cannot open the spoiler: xdg-open could not open"))
      << shown[2].text;
  ASSERT_NE(app->failureTip(), nullptr);
  EXPECT_NE(app->failureTip()->text.find("(exit status 3)"), std::string::npos);

  // No opener at all.
  fs::remove(opener);
  setenv("PATH", bin.string().c_str(), 1);
  click(app->spoilerBtn);
  ASSERT_NE(app->failureTip(), nullptr);
  EXPECT_NE(app->failureTip()->text.find("cannot start xdg-open"), std::string::npos)
      << app->failureTip()->text;
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

  // A race seed: no page, and the button of the run before is gone.
  click(widget("race-seed"));
  typeSeed("9");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("9"));
  EXPECT_EQ(eval({"winfo", "exists", app->spoilerBtn}), "0");
  EXPECT_FALSE(fs::exists("seed_9/spoiler.html"));
}

TEST_F(Window, AFailedRunShowsTheRedLineAndItsReason) {
  // A description without "stats", which every run reads.
  ordered_json gui = readHjsonFile(get_filename("json/gui.json"));
  for (auto& [title, items] : gui["Settings"].items()) {
    ordered_json kept = ordered_json::array();
    for (const auto& item : items) {
      if (item["name"] != "stats") kept.push_back(item);
    }
    items = kept;
  }
  describe(writeHjson(gui));
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  typeSeed("3");
  click(app->randomizeBtn);
  std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (Status{"Randomizing failed.", "red", 0}));
  // The reason, short enough to stand whole, on the line below.
  EXPECT_EQ(shown[1].colour, "red");
  EXPECT_EQ(shown[1].row, 1);
  EXPECT_NE(shown[1].text.find("stats"), std::string::npos) << shown[1].text;
  ASSERT_NE(app->failureTip(), nullptr);
  EXPECT_EQ(app->failureTip()->text, shown[1].text);
  EXPECT_FALSE(fs::exists("seed_3"));

  // A success clears both lines and the tooltip.
  fs::remove_all("json");  // the installed description again
  app.reset();
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  typeSeed("3");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("3"));
  EXPECT_EQ(app->failureTip(), nullptr);
}

// After Browse, reference data that do not fit the game are reported at once; the run stays
// possible.
TEST_F(Window, BrowseReportsReferenceDataThatDoNotFitTheGame) {
  ordered_json chests = readHjsonFile(get_filename("json/chests.json"));
  chests["CliffM_TB_01"]["Shuffle"] = "yes";
  chests.erase("CliffM_TB_02");
  fs::create_directories("json");
  writeHjsonFile("json/chests.json", chests);
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  const std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1], (Status{"Done.", "blue", 1}));
  EXPECT_EQ(shown[2].colour, "red");
  ASSERT_NE(app->failureTip(), nullptr);
  EXPECT_EQ(app->failureTip()->text,
            "2 errors in the reference data for this game (orvanta-cli check lists them all); the "
            "first: json/chests.json: \"CliffM_TB_01\": Shuffle: expected a boolean, found "
            "\"yes\"");
  EXPECT_TRUE(app->failureTip()->text.starts_with(shown[2].text.substr(0, 40)));
  EXPECT_NE(app->rom(), nullptr);

  // Without errors (the shipped files), Browse shows only its own lines.
  fs::remove_all("json");
  click(app->browseBtn);
  EXPECT_EQ(statuses(),
            (std::vector<Status>{{"Loading Paks....", "blue", 0}, {"Done.", "blue", 1}}));
  EXPECT_EQ(app->failureTip(), nullptr);
}

// A game folder whose path holds spaces and characters outside ASCII: Browse loads it, the
// path display and the settings file show it as it is, and the patch is copied into it.
TEST_F(Window, BrowseAndCopyWorkInAFolderNamedOutsideAscii) {
  const fs::path game = dir / fs::path(u8"Zoë ゲーム") / "Paks";
  fs::create_directories(game);
  fs::copy_file(fs::path(samplePaks(Edition::pc)) / "Orvanta-WindowsNoEditor.pak",
                game / "Orvanta-WindowsNoEditor.pak");
  open();
  // The chooser answers as Tk does: the name as Tcl read it from the file system.
  chosen = eval({"lindex", eval({"glob", "-directory", dir.string(), "-type", "d", "Zo*"}), 0}) +
           "/Paks";
  click(app->browseBtn);
  EXPECT_EQ(statuses(),
            (std::vector<Status>{{"Loading Paks....", "blue", 0}, {"Done.", "blue", 1}}));
  const std::string expected = reinterpret_cast<const char*>(game.u8string().c_str());
  EXPECT_EQ(value("rom"), expected);
  click(app->copyBtn);
  typeSeed("8");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("8"));
  EXPECT_EQ(readHjsonFile("seed_8/settings.json")["rom"], expected);
  ASSERT_TRUE(fs::exists(game / "rando_P.pak"));
  EXPECT_EQ(fs::file_size(game / "rando_P.pak"), fs::file_size("seed_8/rando_P.pak"));
}

// The patch cannot replace what holds its name in the game folder (here a folder; on Windows
// also a file the running game holds open): the run fails with a reason too long for one line,
// and nothing in the game folder changes.
TEST_F(Window, AFailedCopyKeepsTheGameFolderAndShowsTheWholeReasonInATooltip) {
  const fs::path paks = dir / std::string(150, 'g') / "Paks";
  fs::create_directories(paks / "rando_P.pak");
  std::ofstream(paks / "rando_P.pak" / "kept") << "the player's";
  fs::copy_file(fs::path(samplePaks(Edition::pc)) / "Orvanta-WindowsNoEditor.pak",
                paks / "Orvanta-WindowsNoEditor.pak");
  open();
  chosen = paks.string();
  click(app->browseBtn);
  click(app->copyBtn);
  typeSeed("4");
  click(app->randomizeBtn);

  const std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (Status{"Randomizing failed.", "red", 0}));
  ASSERT_NE(app->failureTip(), nullptr);
  const std::string& reason = app->failureTip()->text;
  EXPECT_NE(reason.find((paks / "rando_P.pak").string()), std::string::npos) << reason;
  // One line that fits the window: a start of the reason and an ellipsis.
  const std::string ellipsis = "\xE2\x80\xA6";
  ASSERT_TRUE(shown[1].text.ends_with(ellipsis)) << shown[1].text;
  EXPECT_TRUE(reason.starts_with(shown[1].text.substr(0, shown[1].text.size() - ellipsis.size())));
  EXPECT_LE(std::stoi(eval({"font", "measure", "TkDefaultFont", shown[1].text})),
            GuiApplication::kStatusWidth);

  // The tooltip shows the whole reason while the pointer is over the line.
  eval({"event", "generate", app->warnings().back(), "<Enter>"});
  ASSERT_TRUE(app->failureTip()->tw.has_value());
  EXPECT_EQ(eval({*app->failureTip()->tw + ".label", "cget", "-text"}), reason);

  EXPECT_FALSE(fs::exists("seed_4"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(paks)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Orvanta-WindowsNoEditor.pak", "rando_P.pak"}));
  std::ifstream kept(paks / "rando_P.pak" / "kept");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the player's");
}

// Texts from files and from the player stay text: nothing in them runs.
TEST_F(Window, BracketsBracesDollarsAndQuotesStayText) {
  const std::string evil = "[set ::pwned 1] $::tcl_version {\"} \\ ; exit 3 {";
  ordered_json gui = parseHjson(kSmallDescription);
  gui["ROM"]["label"] = evil;
  gui["ROM"]["help"] = evil + " help";
  ordered_json& first = gui["Settings"]["First"];
  first[0]["label"] = evil;
  first[1]["help"] = evil;
  first[5]["label"] = evil;
  ordered_json& radio = gui["Settings"]["Second"][0]["radio"];
  radio[0]["label"] = evil;
  radio[1]["value"] = evil;
  ordered_json settings = gui["Settings"];
  gui["Settings"] = ordered_json::object();
  gui["Settings"][evil] = settings["First"];
  gui["Settings"]["Second"] = settings["Second"];
  describe(writeHjson(gui));

  const std::string odd = "[set ::pwned 1]$x{\"}\\";
  fs::create_directories(dir / odd / "Paks");
  fs::create_symlink(samplePaks(Edition::pc) + "/Orvanta-WindowsNoEditor.pak",
                     dir / odd / "Paks/Orvanta-WindowsNoEditor.pak");

  open(parseHjson(R"({"system": "[set ::pwned 1]"})"));
  EXPECT_EQ(value("system"), "[set ::pwned 1]");
  EXPECT_EQ(option(app->copyBtn, "-text"), evil);
  EXPECT_EQ(option(widget("b"), "-text"), evil);
  EXPECT_EQ(option(eval({"grid", "slaves", app->settingsTab, "-column", 0}), "-text"), evil);
  EXPECT_EQ(option(eval({"grid", "slaves", eval({"winfo", "parent", widget("n")}), "-row", 6,
                         "-column", 0}),
                   "-text"),
            spinboxLabel(evil));
  EXPECT_EQ(option(widget("r-option", 0), "-text"), evil);

  for (const std::string& path : {widget("a"), app->copyBtn}) {
    eval({"event", "generate", path, "<Enter>"});
    const std::string label = eval({"winfo", "children", *app->surface().tooltipOf(path)->tw});
    EXPECT_EQ(option(label, "-text"), app->surface().tooltipOf(path)->text);
    eval({"event", "generate", path, "<Leave>"});
  }

  click(widget("r"));
  click(widget("r-option", 1));
  EXPECT_EQ(value("r-option"), evil);

  chosen = (dir / odd / "Paks").string();
  click(app->browseBtn);
  EXPECT_EQ(statuses().back().text, "Done.");
  EXPECT_EQ(value("rom"), *chosen);
  EXPECT_EQ(eval({app->pathDisplay, "get"}), *chosen);

  EXPECT_EQ(eval({"info", "exists", "::pwned"}), "0");
}

TEST_F(Window, StartUpFailuresEndBeforeAnyWindow) {
  // The program runs without a display here: a window it tried to open would fail otherwise.
  testing::CliResult r = runProgram("one two");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Usage: orvanta-randomizer [settings.json]\n");

  std::ofstream("broken.json") << "{\"items\": tru";
  std::ofstream("list.json") << "[1, 2]";
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"missing.json", "cannot open missing.json"},
      {"broken.json", "broken.json: line"},
      {"list.json", "list.json: the settings file does not hold an object"},
  };
  for (const auto& c : cases) {
    r = runProgram(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }

  describe("{\"ROM\": ");
  r = runProgram("");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("json/gui.json: line"), std::string::npos) << r.out;
}

TEST_F(Window, DescriptionFaultsEndStartUp) {
  const struct {
    const char* description;
    const char* message;
  } cases[] = {
      {R"({"Settings": {}})", "has no \"ROM\""},
      {R"({"ROM": {"name": "copy-pak", "label": "Copy"}})", "has no \"Settings\""},
      {R"({"ROM": {"label": "Copy"}, "Settings": {}})", "has no \"name\""},
      {R"({"ROM": {"name": "copy-pak", "label": "Copy"},
           "Settings": {"F": [{"name": "a", "type": "checkbutton", "label": "A", "toggle": "z"}]}})",
       "no earlier check button"},
  };
  for (const auto& c : cases) {
    describe(c.description);
    try {
      GuiApplication failed;
      ADD_FAILURE() << c.description;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Another player's choices: a few switches, a radio option and a seed.
const char* kTheirSettings = R"({"items": true, "items-chests": true, "stats": true,
  "stats-fairly": true, "scale-vets-cost": true, "scale-vets-cost-option": "5", "seed": 4242})";

TEST_F(Window, TheSettingsCodeFollowsEveryChangeAndPastingPresetsIt) {
  open();
  const ordered_json gui = readHjsonFile(get_filename("json/gui.json"));
  const SettingsCodeLayout layout = settingsCodeLayout(parseGuiDescription(gui).frames);
  const auto shown = [&] { return eval({app->codeDisplay, "get"}); };
  EXPECT_EQ(option(app->codeDisplay, "-state"), "readonly");
  EXPECT_EQ(shown(), encodeSettingsCode(layout, app->settings.snapshot()));

  // A click, a radio choice and a typed seed each show at once.
  std::string before = shown();
  click(widget("items"));
  EXPECT_NE(shown(), before);
  EXPECT_EQ(decodeSettingsCode(layout, shown())["items"], true);
  before = shown();
  click(widget("scale-vets-cost"));
  click(widget("scale-vets-cost-option", 2));
  EXPECT_EQ(decodeSettingsCode(layout, shown())["scale-vets-cost-option"], "5");
  typeSeed("77");
  EXPECT_EQ(decodeSettingsCode(layout, shown())["seed"], 77);
  typeSeed("7x");
  EXPECT_EQ(shown(), "");
  click(app->copyCodeBtn);
  ASSERT_EQ(statuses().size(), 1u);
  EXPECT_EQ(statuses()[0].colour, "red");
  EXPECT_NE(statuses()[0].text.find("No settings code"), std::string::npos);
  typeSeed("78");
  EXPECT_EQ(shown(), encodeSettingsCode(layout, app->settings.snapshot()));

  click(app->copyCodeBtn);
  EXPECT_EQ(eval({"clipboard", "get"}), shown());

  // Pasting another player's code: every switch, every dependant's state and the seed; the
  // copy switch and the edition are the player's own.
  click(app->copyBtn);
  app->surface().setVariable("system", "Steam");
  const Settings theirs = headlessSettings(parseGuiDescription(gui), parseHjson(kTheirSettings), 0);
  const std::string code = encodeSettingsCode(layout, theirs);
  eval({"clipboard", "clear"});
  eval({"clipboard", "append", "--", "  " + code + "\n"});
  click(app->pasteCodeBtn);
  EXPECT_EQ(statuses(),
            (std::vector<Status>{{"Switches and seed set from the settings code.", "blue", 0}}));
  const Settings mine = app->settings.snapshot();
  for (const CodeField& field : layout.fields)
    EXPECT_EQ(mine[field.key], theirs[field.key]) << field.key;
  EXPECT_EQ(mine["seed"], 4242);
  EXPECT_EQ(mine["copy-pak"], true);
  EXPECT_EQ(mine["system"], "Steam");
  EXPECT_EQ(shown(), code);
  EXPECT_TRUE(enabled(widget("items-hidden")));
  EXPECT_TRUE(enabled(widget("stats-fairly")));
  EXPECT_TRUE(enabled(widget("scale-vets-cost-option", 0)));
  EXPECT_FALSE(enabled(widget("support-separate")));

  // What is no code of this release changes nothing and says why in red.
  std::string damaged = code;
  damaged[7] = damaged[7] == 'Z' ? 'Y' : 'Z';
  ordered_json added = gui;
  added["Settings"]["Jobs"].push_back({{"name", "new"}, {"type", "checkbutton"}, {"label", "N"}});
  const std::string newer =
      encodeSettingsCode(settingsCodeLayout(parseGuiDescription(added).frames),
                         headlessSettings(parseGuiDescription(added), std::nullopt, 3));
  const struct {
    std::string clipboard;
    const char* says;
  } bad[] = {
      {damaged, "check value"},
      {code.substr(0, 12), "characters"},
      {newer, "version mark"},
      {"hello, world", "letters and digits only"},
      {"", "The clipboard holds no settings code."},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.clipboard);
    eval({"clipboard", "clear"});
    if (!c.clipboard.empty()) eval({"clipboard", "append", "--", c.clipboard});
    click(app->pasteCodeBtn);
    const std::vector<Status> status = statuses();
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].colour, "red");
    EXPECT_NE(status[0].text.find(c.says), std::string::npos) << status[0].text;
    EXPECT_EQ(app->settings.snapshot(), mine);
    EXPECT_EQ(shown(), code);
  }

  // The code as the command line prints it, broken into groups by a chat.
  click(widget("items"));
  ASSERT_NE(shown(), code);
  std::string grouped = "Settings code: ";
  for (size_t i = 0; i < code.size(); i += 4) grouped += (i ? "- " : "") + code.substr(i, 4);
  eval({"clipboard", "clear"});
  eval({"clipboard", "append", "--", grouped});
  click(app->pasteCodeBtn);
  EXPECT_EQ(shown(), code) << grouped;
  EXPECT_EQ(app->settings.snapshot(), mine);
}

TEST_F(Window, LoadSettingsPresetsAsAFileOnTheCommandLineDoes) {
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  const std::vector<Status> loaded = statuses();
  const Settings start = app->settings.snapshot();
  const ordered_json gui = readHjsonFile(get_filename("json/gui.json"));

  // Cancel changes nothing.
  chosenFile = std::nullopt;
  click(app->loadSettingsBtn);
  EXPECT_EQ(statuses(), loaded);
  EXPECT_EQ(app->settings.snapshot(), start);

  // The settings file of a console run elsewhere: its switches, seed and copy switch; the
  // loaded game keeps its folder and edition.
  ordered_json theirs = parseHjson(kTheirSettings);
  theirs["system"] = "Switch";
  theirs["rom"] = "/their/Paks";
  theirs["copy-pak"] = true;
  std::ofstream("their settings.json") << writeHjson(theirs);
  chosenFile = (dir / "their settings.json").string();
  click(app->loadSettingsBtn);
  EXPECT_EQ(statuses(),
            (std::vector<Status>{{"Settings loaded from their settings.json.", "blue", 0}}));
  Settings expected = headlessSettings(parseGuiDescription(gui), theirs, 0);
  expected["system"] = "Steam";
  expected["rom"] = *chosen;
  EXPECT_EQ(app->settings.snapshot(), expected);
  EXPECT_TRUE(enabled(widget("items-npc")));

  // Values of the wrong kind are skipped, each with its warning as a red line.
  std::ofstream("odd.json") << R"({"items": "yes", "seed": "../x", "stats": false,
                                   "scale-vets-cost-option": "7", "support": 1})";
  chosenFile = (dir / "odd.json").string();
  click(app->loadSettingsBtn);
  std::vector<Status> shown = statuses();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], (Status{"Settings loaded from odd.json.", "blue", 0}));
  EXPECT_EQ(shown[1].colour, "red");
  EXPECT_EQ(shown[1].row, 1);
  EXPECT_NE(shown[1].text.find("Warning: the settings file's value of \"items\""),
            std::string::npos)
      << shown[1].text;
  EXPECT_NE(shown[2].text.find("\"seed\""), std::string::npos) << shown[2].text;
  EXPECT_NE(shown[3].text.find("\"scale-vets-cost-option\""), std::string::npos);
  EXPECT_EQ(shown[4], (Status{"... and 1 more warnings.", "red", 4}));
  EXPECT_EQ(value("items"), true);
  EXPECT_EQ(value("stats"), false);
  EXPECT_EQ(value("seed"), 4242);
  const Settings afterOdd = app->settings.snapshot();

  // A file that does not read, or holds no object: a red line, nothing changed.
  std::ofstream("broken.json") << "{\"items\": tru";
  std::ofstream("list.json") << "[1, 2]";
  for (const char* name : {"broken.json", "list.json", "missing.json"}) {
    SCOPED_TRACE(name);
    chosenFile = (dir / name).string();
    click(app->loadSettingsBtn);
    shown = statuses();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, "red");
    EXPECT_TRUE(shown[0].text.starts_with(std::string("Cannot load ") + name)) << shown[0].text;
    EXPECT_EQ(app->settings.snapshot(), afterOdd);
  }
}

TEST(ReadInteger, ReadsWholeNumbersAndCutsFractions) {
  const struct {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"42", 42},
      {" 42 ", 42},
      {"+7", 7},
      {"007", 7},
      {"-3", -3},
      {"12.7", 12},
      {"-3.9", -3},
      {".5", 0},
      {"1e3", 1000},
      {"", {}},
      {"abc", {}},
      {"12x", {}},
      {"+", {}},
      {"+-1", {}},
      {"1e400", {}},
      {"inf", {}},
      {"nan", {}},
      {"0x10", {}},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(readInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A preset chosen in the window gives the settings code that --preset gives on the command
// line; a run's progress names each step and reaches its end; after it the output folder is
// shown with Open folder.
TEST_F(Window, PresetsProgressAndTheOutputFolder) {
  open();
  chosen = samplePaks(Edition::pc);
  click(app->browseBtn);
  typeSeed("21");
  for (const std::string name : {"standard", "race", "everything"}) {
    SCOPED_TRACE(name);
    app->choosePreset(name);
    const testing::CliResult cli =
        testing::runCommand(std::string(ORVANTA_CLI_PATH) + " randomize --paks " + *chosen +
                            " --preset " + name + " --seed 21");
    ASSERT_EQ(cli.status, 0) << cli.out;
    EXPECT_NE(cli.out.find("Settings code: " + app->code() + "\n"), std::string::npos)
        << app->code() << "\n"
        << cli.out;
    fs::remove_all("seed_21");
  }
  // The values the bar and its line take while the run goes.
  std::vector<std::string> values, lines;
  const std::string record = app->tcl().command([&] {
    values.push_back(app->tcl().getVariable(app->progressValueVariable()).text());
    lines.push_back(app->tcl().getVariable(app->progressStepVariable()).text());
  });
  click(app->randomizeBtn);  // the first run makes the variables
  eval({"trace", "add", "variable", app->progressValueVariable(), "write",
        "apply {{args} {" + record + "}}"});
  fs::remove_all("seed_21");
  click(app->randomizeBtn);
  EXPECT_EQ(statuses(), done("21"));
  const std::vector<std::string> steps = seedRunSteps(RunSettings(app->settings.snapshot()));
  // From 0 (the bar's reset, then the first step) up by one a step.
  ASSERT_EQ(values.size(), steps.size() + 2);
  EXPECT_EQ(values[0], "0");
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(values[i + 1], std::to_string(i));
    // Each line is set just after its value, so it shows at the next one.
    if (i + 2 < lines.size()) {
      EXPECT_TRUE(lines[i + 2].starts_with("Step " + std::to_string(i + 1) + " of " +
                                           std::to_string(steps.size()) + ": " + steps[i] + " ("))
          << lines[i + 2];
    }
  }
  EXPECT_EQ(values.back(), std::to_string(steps.size()));  // the end
  ASSERT_EQ(eval({"winfo", "exists", app->folderBtn}), "1");
  EXPECT_EQ(option(app->folderBtn, "-text"), "Open folder");
  // The folder's line, shortened to fit beside its buttons.
  std::string line = option(app->outputDisplay, "-text");
  if (line.ends_with("\xE2\x80\xA6")) line.resize(line.size() - 3);
  EXPECT_GT(line.size(), 20u);
  EXPECT_TRUE(("Output: " + (dir / "seed_21").string()).starts_with(line)) << line;
}

}  // namespace
}  // namespace orvanta
