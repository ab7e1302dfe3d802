// The settings code: round trips over the shipped GUI description and a small one with a
// spin box, and every way a code is refused.
#include "run/settings_code.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "run/seed_run.h"
#include "run/settings_form.h"
#include "support/hjson.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

ordered_json shippedGui() { return readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "json/gui.json"); }

ordered_json everything() {
  return readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json");
}

// A description with every kind of item the code carries.
const char* kSmallGui = R"({
  "ROM": {"name": "copy-pak", "label": "Copy"},
  "Settings": {
    "First": [
      {"name": "a", "type": "checkbutton", "label": "A", "indent": [{"name": "a1", "label": "A1"}]},
      {"name": "skipped", "type": "slider", "label": "S"},
      {"name": "n", "type": "spinbox", "label": "N", "spinbox": {"min": -3, "max": 9, "default": 4}}
    ],
    "Second": [
      {"name": "r", "type": "radiobutton", "label": "R",
       "radio": [{"label": "x2", "value": 2}, {"label": "x3", "value": "3"}]}
    ]
  }
})";

// The settings the window would hold after presetting from file with seed drawn.
Settings formSettings(const ordered_json& gui, const ordered_json& file, int64_t seed) {
  std::ostringstream warnings;
  Settings settings = headlessSettings(parseGuiDescription(gui), file, seed, warnings);
  EXPECT_EQ(warnings.str(), "");
  return settings;
}

TEST(SettingsCode, RoundTripsEverySettingAndSeed) {
  const ordered_json gui = shippedGui();
  const SettingsCodeLayout layout = settingsCodeLayout(parseGuiDescription(gui).frames);
  ordered_json allOn = everything();
  allOn.erase("seed");
  const auto option = [&](const char* value) {
    ordered_json file = allOn;
    file["scale-vets-cost"] = std::string(value) != "None";
    file["scale-vets-cost-option"] = value;
    return file;
  };
  ordered_json oneOn = ordered_json::object();
  oneOn["items-separate-npc"] = true;  // off by presetting: its master is off
  oneOn["skills"] = true;
  oneOn["skills-capture"] = true;
  const struct {
    const char* name;
    ordered_json file;
    int64_t seed;
  } cases[] = {
      {"all off, seed 0", ordered_json::object(), 0},
      {"all on, the window's last seed", allOn, kRandomSeedHigh},
      {"option None", option("None"), 5},
      {"option 2", option("2"), 5},
      {"option 3", option("3"), 5},
      {"option 5", option("5"), 5},
      {"a few on", oneOn, 5},
      {"seed -1", ordered_json::object(), -1},
      {"seed 1", ordered_json::object(), 1},
      {"smallest seed", ordered_json::object(), INT64_MIN},
      {"largest seed", ordered_json::object(), INT64_MAX},
  };
  std::set<std::string> codes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = formSettings(gui, c.file, c.seed);
    const std::string code = encodeSettingsCode(layout, settings);
    EXPECT_TRUE(codes.insert(code).second) << code << " stands for two settings";
    EXPECT_EQ(code.find_first_not_of("0123456789ABCDEFGHJKMNPQRSTVWXYZ"), std::string::npos)
        << code;
    EXPECT_EQ(code.substr(0, 4), layout.mark);

    const ordered_json decoded = decodeSettingsCode(layout, code);
    EXPECT_EQ(decoded["seed"], c.seed);
    for (const CodeField& field : layout.fields) {
      EXPECT_EQ(decoded[field.key], settings[field.key]) << field.key;
    }
    // Presetting from the decoded code gives the same settings, hence the same code; small
    // letters read as capitals.
    const Settings again = formSettings(gui, decoded, 42);
    EXPECT_EQ(encodeSettingsCode(layout, again), code);
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(decodeSettingsCode(layout, lower), decoded);
  }
  // The window's seeds take four groups of the seed's coding (a seed written in 64 bits would
  // make the code 6 characters longer): mark 4, length 1, 29 bits of switches and 32 of seed
  // in 13, check 3.
  EXPECT_EQ(encodeSettingsCode(layout, formSettings(gui, allOn, kRandomSeedHigh)).size(), 21u);
}

TEST(SettingsCode, CarriesSpinBoxesAtTheirLimits) {
  const ordered_json gui = parseHjson(kSmallGui);
  const SettingsCodeLayout layout = settingsCodeLayout(parseGuiDescription(gui).frames);
  std::vector<std::string> keys;
  for (const CodeField& field : layout.fields) keys.push_back(field.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "a1", "n", "r", "r-option"}));
  for (const int64_t n : {-3, 0, 9}) {
    ordered_json file = {{"a", true}, {"a1", true}, {"n", n}, {"r", true}, {"r-option", "3"}};
    const Settings settings = formSettings(gui, file, 12);
    const ordered_json decoded = decodeSettingsCode(layout, encodeSettingsCode(layout, settings));
    file["seed"] = 12;
    EXPECT_EQ(decoded, file) << n;
  }
  // A value the layout cannot carry is an error naming the key, never a wrong code.
  Settings settings = formSettings(gui, ordered_json::object(), 12);
  settings["n"] = 10;
  EXPECT_THROW(
      {
        try {
          encodeSettingsCode(layout, settings);
        } catch (const Error& e) {
          EXPECT_NE(std::string(e.what()).find("\"n\""), std::string::npos) << e.what();
          throw;
        }
      },
      Error);
}

TEST(SettingsCode, RefusesCodesNamingWhatIsWrong) {
  const ordered_json gui = shippedGui();
  const SettingsCodeLayout layout = settingsCodeLayout(parseGuiDescription(gui).frames);
  const std::string code = encodeSettingsCode(layout, formSettings(gui, everything(), 20261215));
  using Fault = SettingsCodeError::Fault;

  // A release whose description has one more switch, or whose radio group has other values,
  // has another version mark.
  ordered_json added = gui;
  added["Settings"]["Jobs"].push_back(
      {{"name", "new-switch"}, {"type", "checkbutton"}, {"label", "New"}});
  ordered_json changed = gui;
  changed["Settings"]["Skills"].back()["radio"][0]["value"] = 4;
  const std::string other =
      encodeSettingsCode(settingsCodeLayout(parseGuiDescription(added).frames),
                         formSettings(added, ordered_json::object(), 3));
  EXPECT_NE(settingsCodeLayout(parseGuiDescription(changed).frames).mark, layout.mark);

  std::string formatTwo = code;
  formatTwo[0] = '2';
  const struct {
    const char* name;
    std::string code;
    Fault fault;
    const char* says;
  } cases[] = {
      {"another layout", other, Fault::kVersion, "version mark"},
      {"another format", formatTwo, Fault::kVersion, "format 2"},
      {"last character cut", code.substr(0, code.size() - 1), Fault::kLength, "characters"},
      {"half", code.substr(0, code.size() / 2), Fault::kLength, "characters"},
      {"only the mark", code.substr(0, 4), Fault::kLength, "too short"},
      {"one more", code + "7", Fault::kLength, "characters"},
      {"a blank", code.substr(0, 6) + " " + code.substr(6), Fault::kCharacter, "character 7"},
      {"a dash", code.substr(0, 9) + "-" + code.substr(10), Fault::kCharacter, "\"-\""},
      // The whole character, counted in characters, and a control character escaped.
      {"a Kelvin sign", code.substr(0, 5) + "\u212A" + code.substr(6), Fault::kCharacter,
       "holds \"\u212A\" at character 6,"},
      {"a line feed at the end", code + "\n", Fault::kCharacter, "holds \"\\n\""},
      {"a lone byte", code.substr(0, 5) + "\xE2" + code.substr(6), Fault::kCharacter,
       "holds \"\\xe2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      decodeSettingsCode(layout, c.code);
      ADD_FAILURE() << c.code << " was taken";
    } catch (const SettingsCodeError& e) {
      EXPECT_EQ(e.fault, c.fault) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }

  // Any one character of the payload or the check value changed to any other symbol fails
  // the check.
  const std::string alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  for (size_t i = 5; i < code.size(); ++i) {
    for (char symbol : alphabet) {
      if (symbol == code[i]) continue;
      std::string damaged = code;
      damaged[i] = symbol;
      try {
        decodeSettingsCode(layout, damaged);
        ADD_FAILURE() << damaged << " (character " << i + 1 << ") was taken";
      } catch (const SettingsCodeError& e) {
        ASSERT_EQ(e.fault, Fault::kCheck) << damaged << ": " << e.what();
        ASSERT_NE(std::string(e.what()).find("check value"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// A code as players paste it: after the command line's label, broken by a chat into groups.
TEST(SettingsCode, APastedCodeIsReadThroughItsLabelBlanksAndHyphens) {
  const ordered_json gui = shippedGui();
  const SettingsCodeLayout layout = settingsCodeLayout(parseGuiDescription(gui).frames);
  const std::string code = encodeSettingsCode(layout, formSettings(gui, everything(), 20261215));
  ASSERT_GT(code.size(), 16u);
  const ordered_json expected = decodeSettingsCode(layout, code);
  const auto group = [&](size_t i) { return code.substr(4 * i, i < 4 ? 4 : std::string::npos); };
  for (const std::string& pasted : std::vector<std::string>{
           "Settings code: " + code, "  settings CODE:" + code + "\n",
           group(0) + "-" + group(1) + "-" + group(2) + "-" + group(3) + "-" + group(4),
           group(0) + " " + group(1) + " " + group(2) + "\t" + group(3) + "\r\n" + group(4) +
               " "}) {
    SCOPED_TRACE(pasted);
    EXPECT_EQ(decodePastedCode(layout, pasted), expected);
  }
  EXPECT_EQ(testing::errorOf([&] { decodePastedCode(layout, "Settings code: - "); }),
            kNoPastedCodeLine);
  EXPECT_NE(testing::errorOf([&] {
              decodePastedCode(layout, "Seed hash: " + code);
            }).find("which no settings code has"),
            std::string::npos);
}

}  // namespace
}  // namespace orvanta
