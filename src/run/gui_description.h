// The GUI description (json/gui.json) as one typed value: the "ROM" entry of the Folder frame
// and the settings tab's frames with their items. It is read once, where every fault of the
// description is found and named; the settings form, the settings code's layout, the window
// and the web engine take it from there and walk no JSON of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/hjson.h"

namespace orvanta {

// The "ROM" entry: the Folder frame's check button, its key the copy switch's.
struct GuiEntry {
  std::string name;
  std::string label;
  std::optional<std::string> help;  // only a text is a help text
};

// An indent entry: a check button below its item's, which it depends on (and on toggle too).
struct GuiIndentEntry {
  std::string name;
  std::string label;
  std::optional<std::string> help;
  std::optional<std::string> toggle;
};

// A radio entry: one button of a radio group, selecting value (a number in its decimal form).
struct GuiRadioEntry {
  std::string value;
  std::string label;
  std::optional<std::string> help;
};

struct GuiItem {
  enum class Kind { kCheckButton, kSpinbox, kRadioButton };
  Kind kind = Kind::kCheckButton;
  std::string name;
  std::string label;
  std::optional<std::string> help;
  // kCheckButton: the earlier check button of its frame that enables it.
  std::optional<std::string> toggle;
  // kCheckButton: whether the item has an "indent" list (even an empty one): such a group is
  // brought in line after presetting.
  bool hasIndent = false;
  std::vector<GuiIndentEntry> indent;
  std::vector<GuiRadioEntry> radio;  // kRadioButton
  int64_t min = 0;                   // kSpinbox: its range and start value
  int64_t max = 0;
  int64_t start = 0;
};

// A frame of the settings tab. Items of a type the program does not know are left out: they
// take no row and no variable.
struct GuiFrame {
  std::string title;
  std::vector<GuiItem> items;
};

struct GuiDescription {
  GuiEntry rom;
  std::vector<GuiFrame> frames;  // the "Settings" object, in its order
};

// The settings tab of a "Settings" object. Throws, naming the frame, item or entry and the
// field, when one lacks a field its kind needs or holds one of the wrong kind, when a toggle
// names no earlier check button of its frame, or a spin box's "min" lies above its "max".
std::vector<GuiFrame> parseSettingsTab(const ordered_json& settings);

// The whole description: the "ROM" entry and the settings tab. Throws as parseSettingsTab, and
// when the description holds no object or lacks either.
GuiDescription parseGuiDescription(const ordered_json& gui);

// json/gui.json, found as every data file is (the working directory's copy first), read and
// gone through; every error names the file.
GuiDescription readGuiDescription();

// A radio entry's value as the option text: numbers in their decimal form. what names the
// entry in the error thrown for any other value.
std::string optionText(const ordered_json& value, std::string_view what);

}  // namespace orvanta
