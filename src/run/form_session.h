// The settings form as a front end without a widget toolkit of its own draws it (the web page):
// the form lives here, on a headless surface, and the front end draws its state and hands back
// what the player did. Each action answers the form's new state with the lines to show, so that
// the front end holds no toggle rule, key list or seed rule. The window could draw the same
// state; it keeps its Tk surface, whose variables the widgets are bound to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/gui_description.h"
#include "run/presets.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "support/hjson.h"
#include "support/settings.h"

namespace orvanta {

// The lines of the form's actions, the window's and the page's.
inline constexpr std::string_view kCodePresetLine = "Switches and seed set from the settings code.";
std::string settingsLoadedLine(std::string_view fileName);
std::string cannotLoadLine(std::string_view fileName, std::string_view why);
std::string presetChosenLine(const Preset& preset);

// A status line: its text and its colour, "blue" (progress, success) or "red" (problems).
struct FormLine {
  std::string text;
  std::string colour;
};

class FormSession {
 public:
  // The window's variables and the settings tab of gui, every switch off, the seed seed.
  // canCopy: whether this front end can copy the patch into the game folder; without, the copy
  // switch stays off whatever a settings file says. gui must outlive the session.
  FormSession(const GuiDescription& gui, int64_t seed, bool canCopy);

  // The form as it stands, for drawing:
  //   {"frames": [{"title", "controls": [control, ...]}, ...], "copy": control,
  //    "seed": "<the seed field's text>", "code": "<settings code, or empty>", "why": "..."}
  // A control: {"kind": "check"|"spin"|"radio", "key", "label", "help" (absent without one),
  // "enabled", "value"}; a check box's value is true or false and "indent" says whether it is an
  // indent entry; a spin box's is its number, with "min" and "max"; a radio group (the buttons
  // below its switch) has the option's value and "options": [{"value", "label", "help"}].
  // "why" says why there is no code (the seed field holds no whole number).
  ordered_json state() const;

  // The player's actions. Each throws Error with the red line to show when it is refused (a
  // control that is disabled or not of its kind, a number that is no whole number of its
  // range); the form is then unchanged.
  void tick(std::string_view key);  // a click on a check box
  void choose(std::string_view optionKey, std::string_view value);
  void setNumber(std::string_view key, std::string_view text);  // a spin box's typed number
  void step(std::string_view key, int64_t by);                  // its arrows, within its range
  // The seed field's text, kept as typed; a run and the code take it only when it is a whole
  // number (parseWholeNumber, as the command line's --seed).
  void typeSeed(std::string_view text);
  // Paste code: every setting of the code and its seed.
  std::vector<FormLine> presetFromCode(std::string_view pasted);
  // Load settings: a settings file's bytes, read as the command line reads the file, preset by
  // the window's rules over the form as it stands (the game folder and its edition stay). The
  // lines: the loaded line, then one red line per warning. A file that does not read throws
  // with cannotLoadLine.
  std::vector<FormLine> presetFromFile(std::string_view fileName, std::string_view bytes);
  // A preset chosen: every switch of the tab off but what it sets (presetMapping), the player's
  // own (game folder, edition, copy switch, seed) kept.
  std::vector<FormLine> presetFromPreset(const Preset& preset);

  // The chosen game: the edition's word once its folder is recognised, and the folder once
  // its archives opened (an empty text after a folder that is no game folder).
  void setSystem(std::string_view system);
  void setRom(std::string_view rom);

  // The mapping a run receives. Throws Error with the seed field's refusal when it holds no
  // whole number.
  Settings snapshot() const;
  const SettingsCodeLayout& layout() const { return layout_; }

 private:
  const HeadlessSurface::Widget& widget(std::string_view key) const;
  std::vector<FormLine> preset(const ordered_json& file);
  ordered_json control(const HeadlessSurface::Widget& w) const;

  const GuiDescription& gui_;
  const SettingsCodeLayout layout_;
  const bool canCopy_;
  HeadlessSurface surface_;
  SettingsForm form_;
  std::string seedText_;
};

}  // namespace orvanta
