// The keys of the settings mapping that the program reads or writes itself. The settings tab's
// keys come from the GUI description (json/gui.json); a test checks that every key named here
// is a variable of the shipped description's mapping.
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

// The settings tab, frame by frame in the description's order. The Treasures frame:
inline constexpr std::string_view kItems = "items";
inline constexpr std::string_view kItemsChests = "items-chests";
inline constexpr std::string_view kItemsHidden = "items-hidden";
inline constexpr std::string_view kItemsNpc = "items-npc";
inline constexpr std::string_view kItemsSeparately = "items-separately";
inline constexpr std::string_view kItemsSeparateChests = "items-separate-chests";
inline constexpr std::string_view kItemsSeparateHidden = "items-separate-hidden";
inline constexpr std::string_view kItemsSeparateNpc = "items-separate-npc";
inline constexpr std::string_view kNoThiefChests = "no-thief-chests";
inline constexpr std::string_view kPerfectThievery = "perfect-thievery";
inline constexpr std::string_view kSpurningRibbon = "spurning-ribbon";

// The Jobs frame.
inline constexpr std::string_view kSupport = "support";
inline constexpr std::string_view kSupportSeparate = "support-separate";
inline constexpr std::string_view kSupportEM = "support-EM";
inline constexpr std::string_view kSupportSpoil = "support-spoil";
inline constexpr std::string_view kStats = "stats";
inline constexpr std::string_view kStatsFairly = "stats-fairly";
inline constexpr std::string_view kSkillsJpCosts = "skills-jp-costs";
inline constexpr std::string_view kSkillsJpCostsAdv = "skills-jp-costs-adv";
// The frame's last switch decides what a run writes, not what it draws: no spoiler at all.
inline constexpr std::string_view kRaceSeed = "race-seed";

// The Skills frame.
inline constexpr std::string_view kSkills = "skills";
inline constexpr std::string_view kSkillsWeapons = "skills-weapons";
inline constexpr std::string_view kSkillsOneDivine = "skills-one-divine";
inline constexpr std::string_view kSkillsSeparate = "skills-separate";
inline constexpr std::string_view kSkillsCapture = "skills-capture";
inline constexpr std::string_view kSkillsSpCosts = "skills-sp-costs";
inline constexpr std::string_view kSkillsPower = "skills-power";
inline constexpr std::string_view kScaleVetsCost = "scale-vets-cost";
inline constexpr std::string_view kScaleVetsCostOption = "scale-vets-cost-option";

// A radio group's option key: the key of its switch followed by "-option".
inline std::string optionKey(std::string_view switchKey) {
  return std::string(switchKey) + "-option";
}

}  // namespace orvanta::keys
