// The shipped presets and presetting from one: every front end takes the mapping of
// presetMapping, so a preset gives the same settings in the window, the page and on the
// command line.
#include "run/presets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli_runner.h"
#include "run/form_session.h"
#include "run/settings_form.h"
#include "sample_paks.h"
#include "support/resources.h"
#include "support/setting_keys.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

GuiDescription shippedGui() {
  return parseGuiDescription(readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "json/gui.json"));
}

// The shipped presets, read as the program reads them.
std::vector<Preset> shippedPresets() {
  setResourceFolder(ORVANTA_SOURCE_DIR);
  const testing::TempWorkingDir work{"orvanta-presets"};
  std::vector<Preset> presets = readPresets();
  setResourceFolder({});
  return presets;
}

TEST(Presets, EveryShippedPresetSetsOnlyKeysOfTheSettingsTabWithoutAWarning) {
  const GuiDescription gui = shippedGui();
  const std::vector<Preset> presets = shippedPresets();
  ASSERT_GE(presets.size(), 3u);
  for (const Preset& preset : presets) {
    SCOPED_TRACE(preset.name);
    EXPECT_FALSE(preset.description.empty());
    std::ostringstream warnings;
    const ordered_json mapping = presetMapping(gui, preset, warnings);
    EXPECT_EQ(warnings.str(), "");
    for (const auto& [key, value] : preset.settings.items()) {
      EXPECT_TRUE(mapping.contains(key)) << key << " is no key of the settings tab";
      if (mapping.contains(key)) {
        EXPECT_EQ(mapping[key], value) << key;
      }
    }
  }
}

// The example settings file that the README, the demo and the benchmarks run is the
// "everything" preset with a seed.
TEST(Presets, EverythingIsTheExampleSettingsFile) {
  const GuiDescription gui = shippedGui();
  const std::vector<Preset> presets = shippedPresets();
  const Preset* everything = findPreset(presets, "everything");
  ASSERT_NE(everything, nullptr);
  ordered_json example = headlessSettings(
      gui, readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json"), 0, std::cerr);
  for (const keys::RunVariable& own : keys::kRunVariables) example.erase(std::string(own.key));
  EXPECT_EQ(presetMapping(gui, *everything).dump(), example.dump());
}

// Choosing a preset over settings that are on: what it does not set goes off, the player's
// own (the game folder, the edition, the copy switch, the seed) stay.
TEST(Presets, ChoosingOneTurnsTheRestOffAndKeepsThePlayersOwn) {
  const GuiDescription gui = parseGuiDescription(parseHjson(R"({
    "ROM": {"name": "copy-pak", "label": "Copy"},
    "Settings": {"F": [
      {"name": "a", "type": "checkbutton", "label": "A", "indent": [{"name": "a1", "label": "A1"}]},
      {"name": "b", "type": "checkbutton", "label": "B"},
      {"name": "r", "type": "radiobutton", "label": "R", "radio": [{"label": "2", "value": 2}, {"label": "3", "value": 3}]}
    ]}})"));
  FormSession form(gui, 0, true);
  form.presetFromFile("current.json", R"({"a": true, "a1": true, "b": true, "r": true,
                                          "r-option": "3", "copy-pak": true, "seed": 77})");
  form.setRom("/games/Paks");
  form.setSystem("Steam");
  const Preset preset{"p", "one switch", parseHjson(R"({"a": true, "a1": "yes"})")};
  std::ostringstream warnings;
  const ordered_json mapping = presetMapping(gui, preset, warnings);
  EXPECT_EQ(mapping.dump(), R"({"a":true,"a1":false,"b":false,"r":false,"r-option":"None"})");
  EXPECT_NE(warnings.str().find("\"a1\""), std::string::npos) << warnings.str();
  const std::vector<FormLine> lines = form.presetFromPreset(preset);
  ASSERT_EQ(lines.size(), 2u);  // the preset's line, its warning
  EXPECT_EQ(lines[0].text, "Switches set from the preset p: one switch");
  const Settings chosen = form.snapshot();
  EXPECT_EQ(chosen["copy-pak"], true);
  EXPECT_EQ(chosen["seed"], 77);
  EXPECT_EQ(chosen["rom"], "/games/Paks");
  EXPECT_EQ(chosen["system"], "Steam");
  EXPECT_EQ(chosen["b"], false);
  EXPECT_EQ(chosen["r-option"], "None");
}

TEST(Presets, ABrokenPresetsFileIsNamedWithWhatIsWrong) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"name": "x"})", "the presets are not a list"},
      {R"([1])", "preset 1 is not an object"},
      {R"([{"description": "d", "settings": {}}])", "preset 1 has no text \"name\""},
      {R"([{"name": "", "description": "d", "settings": {}}])", "preset 1 has an empty name"},
      {R"([{"name": "x", "description": "d", "settings": {}},
           {"name": "x", "description": "d", "settings": {}}])",
       "preset \"x\" is named twice"},
      {R"([{"name": "x", "description": "one\ntwo", "settings": {}}])",
       "preset \"x\": the description is more than one line"},
      {R"([{"name": "x", "description": "d", "settings": [true]}])",
       "preset \"x\" has no object \"settings\""},
  };
  const testing::TempWorkingDir work{"orvanta-presets"};
  fs::create_directory("json");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream("json/presets.json") << c.text;
    EXPECT_EQ(testing::errorOf([] { readPresets(); }), std::string("json/presets.json: ") + c.says);
  }
}

// On the command line: the list, a preset by name (the same run as the settings file it
// stands for), and a name that names none.
TEST(Presets, TheCommandLineListsAndRunsThem) {
  const testing::TempWorkingDir work{"orvanta-presets"};
  const testing::CliResult listed = testing::runCli("presets");
  EXPECT_EQ(listed.status, 0);
  std::string expected;
  for (const Preset& preset : shippedPresets()) {
    expected += preset.name + ": " + preset.description + "\n";
  }
  EXPECT_EQ(listed.out, expected);

  const std::string paks = testing::samplePaks(Edition::pc, "presets").string();
  const std::string example = (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string();
  const auto fromFile = testing::runCli("randomize --paks " + paks + " --settings " + example);
  const auto fromPreset =
      testing::runCli("randomize --paks " + paks + " --preset everything --seed 20261215");
  ASSERT_EQ(fromPreset.status, 0) << fromPreset.out;
  EXPECT_EQ(fromPreset.out, fromFile.out);

  const auto unknown = testing::runCli("randomize --paks " + paks + " --preset Everything");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out,
            "error: --preset: no preset is named \"Everything\"; the presets are: light, "
            "standard, everything, race\n");
  const auto both =
      testing::runCli("randomize --paks " + paks + " --preset light --settings " + example);
  EXPECT_NE(both.status, 0);
  EXPECT_NE(both.out.find("excludes"), std::string::npos) << both.out;
}

}  // namespace
}  // namespace orvanta
