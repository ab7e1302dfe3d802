// The settings of one run as typed fields: every key of the settings mapping that a run reads,
// each a field of RunSettings, built once from the mapping when the run starts. The world, the
// randomizers and the spoiler read the fields; the mapping itself travels on unchanged into
// settings.json. The one table of fields, with each key's text, is RunSettings::forEachField.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.h"
#include "support/settings.h"

namespace orvanta {

// How a field's value is read from the mapping.
enum class SettingKind {
  kSwitch,        // a boolean
  kWholeNumber,   // an integer
  kText,          // a text
  kOptionNumber,  // a radio group's option text, read as a decimal integer
};

// One field: its value, or why the mapping gives none (the key missing, a value of another
// kind, an option text that is no decimal integer). Reading it throws that reason, so a run
// fails on a key at the step that reads it, with the message of a lookup there, and a key that
// no step of the run reads never fails it.
template <typename T, SettingKind K>
class RunSetting {
 public:
  static constexpr SettingKind kKind = K;
  using Value = T;

  RunSetting() : problem_("no value") {}
  explicit RunSetting(T value) : value_(std::move(value)) {}
  static RunSetting unreadable(std::string problem) {
    RunSetting field;
    field.problem_ = std::move(problem);
    return field;
  }

  const T& operator()() const {
    if (!value_) throw Error(problem_);
    return *value_;
  }

 private:
  std::optional<T> value_;
  std::string problem_;
};

using SwitchSetting = RunSetting<bool, SettingKind::kSwitch>;
using WholeNumberSetting = RunSetting<int64_t, SettingKind::kWholeNumber>;
using TextSetting = RunSetting<std::string, SettingKind::kText>;
using OptionNumberSetting = RunSetting<int64_t, SettingKind::kOptionNumber>;

struct RunSettings {
  // Reads every field of the table from settings; a field whose key cannot be read keeps the
  // reason until it is read.
  explicit RunSettings(const Settings& settings);

  // The window's own variables.
  TextSetting release, system, rom;
  SwitchSetting copyPak;
  WholeNumberSetting seed;
  // The Treasures frame.
  SwitchSetting items, itemsChests, itemsHidden, itemsNpc, itemsSeparately, itemsSeparateChests,
      itemsSeparateHidden, itemsSeparateNpc, noThiefChests, perfectThievery, spurningRibbon;
  // The Jobs frame.
  SwitchSetting support, supportSeparate, supportEM, supportSpoil, stats, statsFairly,
      skillsJpCosts, skillsJpCostsAdv, raceSeed;
  // The Skills frame.
  SwitchSetting skills, skillsWeapons, skillsOneDivine, skillsSeparate, skillsCapture,
      skillsSpCosts, skillsPower, scaleVetsCost;
  OptionNumberSetting scaleVetsCostOption;

  // The table of fields: visit(key, field) for each, the window's own variables first, then
  // the settings tab's keys in the GUI description's order. A new switch that a run reads is a
  // field above and its line here; the tests walk this table against the shipped description.
  template <typename Self, typename Visit>
  static void forEachField(Self& self, Visit&& visit) {
    visit(keys::kRelease, self.release);
    visit(keys::kSystem, self.system);
    visit(keys::kRom, self.rom);
    visit(keys::kCopyPak, self.copyPak);
    visit(keys::kSeed, self.seed);
    visit("items", self.items);
    visit("items-chests", self.itemsChests);
    visit("items-hidden", self.itemsHidden);
    visit("items-npc", self.itemsNpc);
    visit("items-separately", self.itemsSeparately);
    visit("items-separate-chests", self.itemsSeparateChests);
    visit("items-separate-hidden", self.itemsSeparateHidden);
    visit("items-separate-npc", self.itemsSeparateNpc);
    visit("no-thief-chests", self.noThiefChests);
    visit("perfect-thievery", self.perfectThievery);
    visit("spurning-ribbon", self.spurningRibbon);
    visit("support", self.support);
    visit("support-separate", self.supportSeparate);
    visit("support-EM", self.supportEM);
    visit("support-spoil", self.supportSpoil);
    visit("stats", self.stats);
    visit("stats-fairly", self.statsFairly);
    visit("skills-jp-costs", self.skillsJpCosts);
    visit("skills-jp-costs-adv", self.skillsJpCostsAdv);
    // Decides what a run writes, not what it draws: no spoiler at all.
    visit("race-seed", self.raceSeed);
    visit("skills", self.skills);
    visit("skills-weapons", self.skillsWeapons);
    visit("skills-one-divine", self.skillsOneDivine);
    visit("skills-separate", self.skillsSeparate);
    visit("skills-capture", self.skillsCapture);
    visit("skills-sp-costs", self.skillsSpCosts);
    visit("skills-power", self.skillsPower);
    visit("scale-vets-cost", self.scaleVetsCost);
    visit("scale-vets-cost-option", self.scaleVetsCostOption);
  }
};

}  // namespace orvanta
