// The window's own keys of the settings mapping, which the program reads or writes itself. The
// settings tab's keys come from the GUI description (json/gui.json); those a run reads are named
// in the table of RunSettings (run_settings.h), which a test walks against the shipped
// description.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::keys {

// The window's own variables, before the settings tab's.
inline constexpr std::string_view kRelease = "release";
inline constexpr std::string_view kSystem = "system";
inline constexpr std::string_view kRom = "rom";
// The switch that the GUI description's "ROM" entry names.
inline constexpr std::string_view kCopyPak = "copy-pak";
inline constexpr std::string_view kSeed = "seed";

// The window's own variables as every front end and the settings form take them: in the order
// the window creates them, each with the kind of value it holds and the settings files' hold
// on it. The form creates them from this list (SettingsForm::addRunVariables) and the tests walk
// it; nothing else lists them.
struct RunVariable {
  enum class Kind { kText, kSwitch, kWholeNumber };
  std::string_view key;
  Kind kind;
  // A settings file presets it (at start-up and by "Load settings"): not the release, which is
  // the program's own, nor the game folder, which only Browse chooses.
  bool presetByFile;
  // "Load settings" keeps the current value even where the file holds one: the loaded game's
  // folder and edition.
  bool keptByLoad;
};
inline constexpr RunVariable kRunVariables[] = {
    {kRelease, RunVariable::Kind::kText, false, false},
    {kSystem, RunVariable::Kind::kText, true, true},
    {kRom, RunVariable::Kind::kText, false, true},
    {kCopyPak, RunVariable::Kind::kSwitch, true, false},
    {kSeed, RunVariable::Kind::kWholeNumber, true, false},
};

// The entry of kRunVariables for key; nullptr for a key of the settings tab.
constexpr const RunVariable* findRunVariable(std::string_view key) {
  for (const RunVariable& variable : kRunVariables) {
    if (variable.key == key) return &variable;
  }
  return nullptr;
}

// A radio group's option key: the key of its switch followed by "-option".
inline std::string optionKey(std::string_view switchKey) {
  return std::string(switchKey) + "-option";
}

}  // namespace orvanta::keys
