// The settings tab's logic on the headless surface: variables in description order,
// dependants, toggles, presetting from a settings file, and the shipped GUI description.
#include "run/settings_form.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/hjson.h"
#include "support/resources.h"
#include "support/run_settings.h"
#include "support/setting_keys.h"

namespace orvanta {
namespace {

const char* kDescription = R"({
  "Frame A": [
    {"name": "b", "type": "checkbutton", "label": "B"},
    {"name": "a", "type": "checkbutton", "label": "A", "help": "a help",
     "indent": [{"name": "a1", "label": "A1"}, {"name": "a2", "label": "A2", "toggle": "b"}]},
    {"name": "c", "type": "checkbutton", "label": "C", "toggle": "b"},
    {"name": "d", "type": "checkbutton", "label": "D", "toggle": "c"},
    {"name": "skipped", "type": "slider", "label": "S"},
    {"name": "n", "type": "spinbox", "label": "Count", "spinbox": {"min": 1, "max": 9, "default": 4}}
  ],
  "Frame B": [
    {"name": "r", "type": "radiobutton", "label": "R",
     "radio": [{"label": "x2", "value": 2, "help": "twice"}, {"label": "x3", "value": "3"}]}
  ]
})";

struct Form {
  Form() : form(surface) {
    form.addVariable("release", "");
    form.addVariable("seed", 7);
    form.buildTab(parseSettingsTab(parseHjson(kDescription)));
  }
  bool enabled(std::string_view key) { return surface.widgets[*surface.widgetOf(key)].enabled; }
  void click(std::string_view key) { surface.click(*surface.widgetOf(key)); }
  HeadlessSurface surface;
  SettingsForm form;
};

TEST(SettingsForm, VariablesFollowTheDescriptionAndStartOff) {
  Form f;
  f.form.initialize_settings(std::nullopt);
  EXPECT_EQ(f.form.snapshot().dump(),
            R"({"release":"0.2.1","seed":7,"b":false,"a":false,"a1":false,"a2":false,"c":false,)"
            R"("d":false,"n":4,"r":false,"r-option":"None"})");
  for (const char* key : {"a1", "a2", "c", "d", "r-option"}) EXPECT_FALSE(f.enabled(key)) << key;
  EXPECT_TRUE(f.enabled("a"));
  EXPECT_TRUE(f.enabled("r"));
  // The skipped item takes no row and no widget; tooltips come only from help texts.
  EXPECT_FALSE(f.surface.widgetOf("skipped").has_value());
  EXPECT_EQ(f.surface.widgets[*f.surface.widgetOf("a")].tooltip, "a help");
  EXPECT_EQ(f.surface.widgets[*f.surface.widgetOf("a")].wrapLength, 200);
  EXPECT_EQ(f.surface.widgets[*f.surface.widgetOf("b")].tooltip, "");
  EXPECT_EQ(f.surface.widgets[*f.surface.widgetOf("n")].label, "Count:              ");
}

TEST(SettingsForm, TogglesEnableAndResetTheirDependants) {
  Form f;
  f.form.initialize_settings(std::nullopt);
  f.click("a");
  EXPECT_TRUE(f.enabled("a1"));
  EXPECT_TRUE(f.enabled("a2"));
  EXPECT_FALSE(f.form.snapshot()["a1"].get<bool>());  // enabled, not ticked
  f.click("a1");
  f.click("a");  // off: unticked and disabled
  EXPECT_FALSE(f.form.snapshot()["a1"].get<bool>());
  EXPECT_FALSE(f.enabled("a1"));
  // An indent entry that names another master is enabled and reset by either.
  f.click("b");
  EXPECT_TRUE(f.enabled("a2"));
  EXPECT_TRUE(f.enabled("c"));
  f.click("c");
  f.click("d");
  f.click("b");  // resets c, leaves d (c's own toggle does not run)
  EXPECT_FALSE(f.form.snapshot()["c"].get<bool>());
  EXPECT_TRUE(f.form.snapshot()["d"].get<bool>());
  EXPECT_TRUE(f.enabled("d"));
  // A radio group selects its first button when switched on, "None" when off.
  f.click("r");
  EXPECT_EQ(f.form.snapshot()["r-option"], "2");
  EXPECT_TRUE(f.enabled("r-option"));
  f.click("r");
  EXPECT_EQ(f.form.snapshot()["r-option"], "None");
  EXPECT_FALSE(f.enabled("r-option"));
}

TEST(SettingsForm, PresettingSetsKnownKeysAndRefreshesRegisteredGroups) {
  Form f;
  std::ostringstream warnings;
  f.form.initialize_settings(parseHjson(R"({
    "rom": "/somewhere", "release": "9.9", "unknown": true, "a": true, "b": true, "c": true,
    "seed": 12, "n": 6.0, "r": true, "r-option": "3"})"),
                             warnings);
  const Settings s = f.form.snapshot();
  EXPECT_EQ(s["release"], "0.2.1");
  EXPECT_FALSE(s.contains("rom"));
  EXPECT_FALSE(s.contains("unknown"));
  EXPECT_EQ(s["seed"], 12);
  EXPECT_EQ(s["n"], 6);          // a whole number written with a point is still whole
  EXPECT_TRUE(f.enabled("a1"));  // a has an indent list: its group is refreshed
  // b has no indent list, so its dependant c stays disabled though the file turned b on.
  EXPECT_TRUE(s["c"].get<bool>());
  EXPECT_FALSE(f.enabled("c"));
  // The radio group keeps the option the file chose.
  EXPECT_EQ(s["r-option"], "3");
  EXPECT_TRUE(f.enabled("r-option"));
  // Another release's file and a key this one lacks: a line each, and the rest still presets.
  EXPECT_EQ(warnings.str(),
            "Warning: the settings file was written by release 9.9, and this is release 0.2.1: a "
            "switch renamed since then keeps its start value.\n"
            "Warning: the settings file names keys that this release does not have "
            "(\"unknown\"); they are ignored.\n");
}

// A value of another kind than its variable's keeps the start value, with a warning that names
// the key; the other keys of the file still apply.
TEST(SettingsForm, ValuesOfTheWrongKindAreSkippedWithAWarning) {
  const struct {
    const char* key;
    const char* value;
    ordered_json kept;
    const char* kind;
  } cases[] = {
      {"seed", "12.7", 7, "a whole number"},
      {"seed", "\"../../x\"", 7, "a whole number"},
      {"seed", "true", 7, "a whole number"},
      {"seed", "1e300", 7, "a whole number"},
      // Past the largest signed 64-bit number: it would wrap to a negative seed.
      {"seed", "18446744073709551615", 7, "a whole number"},
      {"seed", "9223372036854775808", 7, "a whole number"},
      {"n", "\"text for a number\"", 4, "a whole number"},
      {"a", "\"yes\"", false, "true or false"},
      {"a", "1", false, "true or false"},
      {"r-option", "3", "None", "a text"},
      // Past what a number holds: read as written, so that the rest of the file still counts.
      {"seed", "1e400", 7, "a whole number"},
      {"seed", "-9223372036854775809", 7, "a whole number"},
      {"a", "1e999", false, "true or false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    Form f;
    std::ostringstream warnings;
    f.form.initialize_settings(
        parseHjson(std::string(R"({"b": true, ")") + c.key + "\": " + c.value + "}",
                   OutOfRangeNumbers::asText),
        warnings);
    const Settings s = f.form.snapshot();
    EXPECT_EQ(s[c.key], c.kept);
    EXPECT_TRUE(s["b"].get<bool>());
    EXPECT_EQ(
        warnings.str(),
        std::string("Warning: the settings file's value of \"") + c.key + "\" (" +
            parseHjson("[" + std::string(c.value) + "]", OutOfRangeNumbers::asText)[0].dump() +
            ") is not " + c.kind + "; it is ignored.\n");
  }
}

TEST(SettingsForm, APresetOptionThatIsNoneOfTheGroupsValuesSelectsTheFirst) {
  const struct {
    const char* option;
    const char* warning;
  } cases[] = {
      // "None" is what a run records for a group whose switch was off: no warning.
      {"None", ""},
      {"7",
       "Warning: the settings file's value of \"r-option\" (\"7\") is not one of its options (2, "
       "3); it is ignored.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Form f;
    std::ostringstream warnings;
    f.form.initialize_settings(
        parseHjson(std::string(R"({"r": true, "r-option": ")") + c.option + R"("})"), warnings);
    EXPECT_EQ(f.form.snapshot()["r-option"], "2");
    EXPECT_EQ(warnings.str(), c.warning);
  }
  // One of the group's values is kept as it is.
  Form f;
  std::ostringstream warnings;
  f.form.initialize_settings(parseHjson(R"({"r": true, "r-option": "3"})"), warnings);
  EXPECT_EQ(f.form.snapshot()["r-option"], "3");
  EXPECT_EQ(warnings.str(), "");
}

TEST(SettingsForm, DescriptionFaultsAreNamed) {
  const struct {
    const char* description;
    const char* message;
  } cases[] = {
      {R"({"F": [{"type": "checkbutton", "label": "A"}]})", "has no \"name\""},
      {R"({"F": [{"name": "a", "label": "A"}]})", "has no \"type\""},
      {R"({"F": [{"name": "a", "type": "spinbox", "label": "A", "spinbox": {"min": 1}}]})",
       "has no \"max\""},
      {R"({"F": [{"name": "a", "type": "spinbox", "label": "A",
                  "spinbox": {"min": 2, "max": 1, "default": 1}}]})",
       "has \"min\" above \"max\""},
      {R"({"F": [{"name": "a", "type": "radiobutton", "label": "A"}]})", "has no \"radio\""},
      {R"({"F": [{"name": "a", "type": "radiobutton", "label": "A", "radio": [{"label": "x"}]}]})",
       "has no \"value\""},
      {R"({"F": [{"name": "a", "type": "checkbutton", "label": "A", "toggle": "later"},
                 {"name": "later", "type": "checkbutton", "label": "L"}]})",
       "no earlier check button"},
      {R"({"F": [{"name": "a", "type": "checkbutton", "label": "A"}],
           "G": [{"name": "b", "type": "checkbutton", "label": "B", "toggle": "a"}]})",
       "no earlier check button"},
  };
  for (const auto& c : cases) {
    try {
      parseSettingsTab(parseHjson(c.description));
      ADD_FAILURE() << c.description;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(SettingsForm, SpinboxLabelsArePaddedNeverCut) {
  EXPECT_EQ(spinboxLabel("Label"), "Label:" + std::string(14, ' '));
  EXPECT_EQ(spinboxLabel("Nineteen characters"), "Nineteen characters:");
  EXPECT_EQ(spinboxLabel("Twenty-one characters"), "Twenty-one characters:");
}

// The mapping of the shipped description starts with the window's own variables in their
// order; every key a run reads is in it (HoldsEveryKeyARunReads, below, walks the run's table).
TEST(ShippedGuiDescription, StartsWithTheWindowsOwnVariablesAndEverySwitchOff) {
  const ordered_json gui = readHjsonFile(get_filename("json/gui.json"));
  const Settings s = headlessSettings(parseGuiDescription(gui), std::nullopt, 42);
  std::vector<std::string> names, own;
  for (const auto& [key, value] : s.items()) names.push_back(key);
  for (const keys::RunVariable& variable : keys::kRunVariables) own.emplace_back(variable.key);
  ASSERT_GE(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + own.size()), own);
  for (const auto& [key, value] : s.items()) {
    if (value.is_boolean()) {
      EXPECT_FALSE(value.get<bool>()) << key;
    }
  }
  EXPECT_EQ(s["scale-vets-cost-option"], "None");
  EXPECT_EQ(s["seed"], 42);
  EXPECT_EQ(s["release"], "0.2.1");
  // Every item carries a help text, and the veteran cost options are whole numbers.
  for (const auto& [frame, items] : gui["Settings"].items()) {
    for (const auto& item : items) {
      EXPECT_TRUE(item.contains("help")) << item["name"];
      for (const auto& entry : item.value("indent", ordered_json::array())) {
        EXPECT_TRUE(entry.contains("help")) << entry["name"];
      }
    }
  }
  const Settings on =
      headlessSettings(parseGuiDescription(gui), parseHjson(R"({"scale-vets-cost": true})"), 1);
  EXPECT_EQ(on["scale-vets-cost-option"], "2");
}

// Every key a run reads (the table of RunSettings) is a variable of the shipped description's
// mapping, holding the kind of value the run reads from it: a key renamed in json/gui.json fails
// here rather than in a run. With every switch of the table on, every field reads, the option
// numbers from the values of their radio groups.
TEST(ShippedGuiDescription, HoldsEveryKeyARunReads) {
  const GuiDescription gui = readGuiDescription();
  const Settings start = headlessSettings(gui, std::nullopt, 42);
  ordered_json everySwitch = ordered_json::object();
  const RunSettings startRun(start);
  RunSettings::forEachField(startRun, [&]<typename Field>(std::string_view key, const Field&) {
    const auto it = start.find(key);
    if (it == start.end()) {
      ADD_FAILURE() << "no variable \"" << key << "\"";
      return;
    }
    switch (Field::kKind) {
      case SettingKind::kSwitch:
        EXPECT_TRUE(it->is_boolean()) << key;
        if (key != keys::kCopyPak) everySwitch[key] = true;
        break;
      case SettingKind::kWholeNumber:
        EXPECT_TRUE(it->is_number_integer()) << key;
        break;
      case SettingKind::kText:
      case SettingKind::kOptionNumber:
        EXPECT_TRUE(it->is_string()) << key;
        break;
    }
  });
  const RunSettings on(headlessSettings(gui, everySwitch, 42));
  RunSettings::forEachField(
      on, [](std::string_view key, const auto& field) { EXPECT_NO_THROW(field()) << key; });
}

}  // namespace
}  // namespace orvanta
