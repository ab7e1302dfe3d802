// The form as the page draws it: its state from the core, the player's actions refused as the
// command line refuses the same input, and settings files read from their bytes as the command
// line reads the file.
#include "run/form_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/numbers.h"
#include "support/utf8.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

using testing::errorOf;
using testing::TempDir;

const GuiDescription& shipped() {
  static const GuiDescription gui = readGuiDescription();
  return gui;
}

// The state's control of key (a radio group by its option key).
ordered_json controlOf(const ordered_json& state, std::string_view key) {
  for (const ordered_json& frame : state["frames"]) {
    for (const ordered_json& control : frame["controls"]) {
      if (control["key"] == key) return control;
    }
  }
  ADD_FAILURE() << "no control " << key;
  return {};
}

// Load settings over the form as it stands: what the file lacks keeps its value, values of the
// wrong kind are skipped with a warning, and the game folder, its edition and (for a front end
// that cannot copy) the copy switch are never taken.
TEST(FormSession, LoadingSettingsPresetsOverTheCurrentForm) {
  FormSession form(shipped(), 5, false);
  form.tick("items");
  form.tick("stats");
  form.setSystem("Switch");
  form.setRom("/games/Paks");
  const Settings before = form.snapshot();
  const std::vector<FormLine> lines = form.presetFromFile(
      "s.json", R"({"stats": false, "skills": "yes", "seed": 9, "system": "Steam", "rom": "x",
                    "copy-pak": true})");
  Settings expected = before;
  expected["stats"] = false;
  expected["seed"] = 9;
  EXPECT_EQ(form.snapshot(), expected);
  EXPECT_EQ(form.state()["seed"], "9");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Settings loaded from s.json.");
  EXPECT_EQ(lines[0].colour, "blue");
  EXPECT_NE(lines[1].text.find("\"skills\""), std::string::npos) << lines[1].text;
  EXPECT_EQ(lines[1].colour, "red");
  // The window's form copies: its switch is taken from the file.
  FormSession copying(shipped(), 5, true);
  copying.presetFromFile("s.json", R"({"copy-pak": true})");
  EXPECT_EQ(copying.snapshot()["copy-pak"], true);
}

// A settings file's bytes are refused as the command line refuses the file, naming it, and
// change nothing.
TEST(FormSession, ASettingsFileIsReadAsTheCommandLineReadsIt) {
  const std::string utf16 = std::string("\xFF\xFE{\0}\0", 6);
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {std::string(R"({"items": true})") + '\0' + R"({"garbage)",
       "not a text file (line 1, column 16: a NUL byte)"},
      {utf16, "UTF-8"},
      {"[1, 2]", "the settings file does not hold an object"},
      {std::string(kMaxTextFileSize + 1, ' '), "is larger than 67108864 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FormSession form(shipped(), 5, false);
    const Settings before = form.snapshot();
    const std::string message = errorOf([&] { form.presetFromFile("s.json", c.bytes); });
    EXPECT_EQ(message.rfind("Cannot load s.json: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(form.snapshot(), before);
  }
  // The same bytes as a file, through the command line's reader.
  TempDir dir;
  std::ofstream(dir.path() / "s.json", std::ios::binary) << cases[0].bytes;
  EXPECT_NE(errorOf([&] { readSettingsFile(dir.path() / "s.json"); }).find(cases[0].message),
            std::string::npos);
}

// The seed field is read as the command line reads --seed: anything but a whole number of the
// 64-bit range gives no code and no run, with the command line's wording.
TEST(FormSession, TheSeedFieldIsAWholeNumberOrRefused) {
  const struct {
    const char* text;
    std::optional<int64_t> seed;
  } cases[] = {
      {"5.7", std::nullopt},
      {"+-5", std::nullopt},
      {"abc", std::nullopt},
      {" 5", std::nullopt},
      {"", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"+7", 7},
      {"-3", -3},
      {"007", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormSession form(shipped(), 5, false);
    form.typeSeed(c.text);
    const ordered_json state = form.state();
    EXPECT_EQ(state["seed"], c.text);
    if (c.seed) {
      EXPECT_EQ(form.snapshot()["seed"], *c.seed);
      EXPECT_NE(state["code"], "");
    } else {
      const std::string why = notAWholeNumber(shownName(c.text));
      EXPECT_EQ(errorOf([&] { form.snapshot(); }), why);
      EXPECT_EQ(state["code"], "");
      EXPECT_EQ(state["why"], why);
    }
  }
}

// The state is the form's: dependants enabled by their master, a radio group selecting its first
// option; actions on what is disabled or is no such control are refused and change nothing.
TEST(FormSession, ActionsFollowTheFormsRules) {
  FormSession form(shipped(), 5, false);
  EXPECT_FALSE(controlOf(form.state(), "items-chests")["enabled"].get<bool>());
  EXPECT_NE(errorOf([&] { form.tick("items-chests"); }), "");
  EXPECT_NE(errorOf([&] { form.tick("copy-pak"); }), "");
  EXPECT_NE(errorOf([&] { form.choose("scale-vets-cost-option", "2"); }), "");
  form.tick("items");
  const ordered_json chests = controlOf(form.state(), "items-chests");
  EXPECT_TRUE(chests["enabled"].get<bool>());
  EXPECT_TRUE(chests["indent"].get<bool>());
  form.tick("scale-vets-cost");
  ordered_json group = controlOf(form.state(), "scale-vets-cost-option");
  EXPECT_EQ(group["value"], "2");
  EXPECT_EQ(group["options"].size(), 3u);
  EXPECT_NE(errorOf([&] { form.choose("scale-vets-cost-option", "4"); }), "");
  form.choose("scale-vets-cost-option", "5");
  EXPECT_EQ(form.snapshot()["scale-vets-cost-option"], "5");
  EXPECT_EQ(form.state()["copy"]["enabled"], false);

  // A pasted code presets the form, a damaged one is refused and changes nothing.
  const std::string code = form.state()["code"];
  FormSession other(shipped(), 1, false);
  EXPECT_EQ(other.presetFromCode(" " + code + "\n")[0].text, kCodePresetLine);
  EXPECT_EQ(other.snapshot(), form.snapshot());
  const Settings before = other.snapshot();
  EXPECT_NE(errorOf([&] { other.presetFromCode(code.substr(1)); }), "");
  EXPECT_EQ(other.snapshot(), before);
}

TEST(FormSession, SpinBoxesStayInTheirRange) {
  const GuiDescription gui = parseGuiDescription(parseHjson(R"({
    "ROM": {"name": "copy-pak", "label": "Copy"},
    "Settings": {"F": [{"name": "n", "type": "spinbox", "label": "N",
                        "spinbox": {"min": -3, "max": 9, "default": 4}}]}})"));
  FormSession form(gui, 5, false);
  form.setNumber("n", "-3");
  EXPECT_EQ(form.snapshot()["n"], -3);
  EXPECT_EQ(errorOf([&] { form.setNumber("n", "10"); }), "\"10\" is no whole number from -3 to 9");
  EXPECT_NE(errorOf([&] { form.setNumber("n", "2.5"); }), "");
  form.step("n", -1);
  EXPECT_EQ(form.snapshot()["n"], -3);
  form.step("n", INT64_MAX);
  EXPECT_EQ(form.snapshot()["n"], 9);
  const ordered_json n = controlOf(form.state(), "n");
  EXPECT_EQ(n["min"], -3);
  EXPECT_EQ(n["max"], 9);
}

}  // namespace
}  // namespace orvanta
