// Named sets of settings that ship with the program (json/presets.json), for players who want a
// good start instead of every switch off. Every front end offers the same ones and presets
// from them by the same rule: every switch of the settings tab off, then the preset's mapping
// as a settings file presets, so that a preset gives the same run, and the same settings code,
// wherever it is chosen. The game folder, the edition, the copy switch and the seed are each
// player's own and stay as they are.
#pragma once

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "run/gui_description.h"
#include "support/hjson.h"
#include "support/settings.h"

namespace orvanta {

struct Preset {
  std::string name;         // how the chooser and --preset name it
  std::string description;  // one line
  ordered_json settings;    // the keys it turns on (or sets), as in a settings file
};

// The presets of json/presets.json, found as every data file is (the working directory's copy
// first), in the file's order. The file holds a list; each entry an object with a "name"
// (a non-empty text of its own), a "description" (one line of text) and "settings" (an
// object). Throws Error naming the file and the entry when anything else is found.
std::vector<Preset> readPresets();

// The preset named name, or null.
const Preset* findPreset(const std::vector<Preset>& presets, std::string_view name);

// "the presets are: a, b, c": the names, for a message about a name that is none of them.
std::string presetNames(const std::vector<Preset>& presets);

// What choosing preset makes of the settings tab of the GUI description gui: every key of the
// tab (no key of the window's own), each switch off and each option "None" unless the preset
// sets it, presetting as a settings file does; its warnings go to warnings. A front end
// presets from it as from a settings file, which keeps the keys it does not hold.
ordered_json presetMapping(const GuiDescription& gui, const Preset& preset,
                           std::ostream& warnings = std::cerr);

}  // namespace orvanta
