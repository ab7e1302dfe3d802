// The records of the reference data files, one home each: the fields of an entry with their
// names and kinds, how a run reads them, how `check` goes through them, and how
// `reference-data` and the sample game write them. Each field name is spelled here only.
//
//   json/ability.json, keyed by ability (a row of AbilityData):
//     the first ability of a job skill set  Job (text, a key of json/weapons.json), Divine,
//                                           Advanced (booleans), Weapon, Element (any value,
//                                           only compared), Priority (a tier, 1 to 4)
//     every ability of a job skill set      ModRatio (boolean: its power takes part in the
//                                           power stage)
//   json/capture.json, keyed by ability:
//     the first ability of a capture set    Weapon, Element, Icon (an icon word)
//     every ability of a capture set        SP (integer), Description (text), Ratio
//                                           (integer), ModRatio
//   json/weapons.json, keyed by Job: an object from weapon word to weight, a non-negative
//     number or a boolean (true weighs 1, false 0)
//   json/chests.json, json/hidden.json, json/shops.json, keyed by treasure slot: Shuffle
//     (boolean), Region (a region name; a slot with any other value is never listed in the
//     logs), Location (text), NPC (text, optional)
//   json/purchase.json, keyed by row of PurchaseItemTable, read by no run: Region, Location,
//     NPC (NPC goods) or Shop (a shop's goods), Item
//
// A Weapon is a weapon word, or false for a set bound to no weapon.
//
// A run reads a field when it needs it and throws an Error naming the file, the key and the
// field at the first problem (reference_data.h); `check` goes through every field and reports
// each problem as a line of the file, throwing nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "randomizers/reference_data.h"
#include "support/hjson.h"

namespace orvanta {

// A field of a reference entry: its name, and the kind a run reads its value as (any value
// for ordered_json).
template <class T>
struct Field {
  std::string_view name;
};

// The field of an entry already found (the value of key in file), read as the field's kind;
// throws like entryValue.
template <class T>
T entryValue(const ordered_json& entry, std::string_view file, std::string_view key,
             Field<T> field) {
  return entryValue<T>(entry, file, key, field.name);
}

// Fields that both skill files have.
struct SkillFields {
  static constexpr Field<ordered_json> kWeapon{"Weapon"};
  static constexpr Field<ordered_json> kElement{"Element"};
  static constexpr Field<bool> kModRatio{"ModRatio"};
};

// ---------------------------------------------------------------- json/ability.json

// The entry of a job skill set's first ability.
struct JobSetEntry {
  static constexpr Field<std::string> kJob{"Job"};
  static constexpr Field<bool> kDivine{"Divine"};
  static constexpr Field<bool> kAdvanced{"Advanced"};
  static constexpr Field<int64_t> kPriority{"Priority"};
  static constexpr int64_t kFirstTier = 1;
  static constexpr int64_t kLastTier = 4;

  std::string job;
  bool divine = false;
  bool advanced = false;
  std::optional<std::string> weapon;  // nothing: the set needs no weapon
  ordered_json element;
  int64_t priority = 0;

  // A run's reading of the entry of key: throws at the first field missing or of another
  // kind, in the order of the fields above.
  static JobSetEntry read(const ordered_json& entry, std::string_view key);

  // What `check` could use of an entry; each problem is a line as it is met. onJob is called
  // with the Job as soon as it is read, so that lines about the job come right after it.
  struct Checked {
    std::optional<std::optional<std::string>> weapon;  // empty when unusable
    const ordered_json* element = nullptr;             // null when missing
    std::optional<int64_t> priority;                   // empty when unusable or no tier
  };
  static Checked check(Lines& lines, const ordered_json& entry, std::string_view key,
                       const std::function<void(const std::string& job)>& onJob);

  // Adds the fields to an ability's entry, in the order above.
  void write(ordered_json& entry) const;
};

// An entry of json/ability.json.
struct AbilityEntry {
  static constexpr std::string_view kFile = "json/ability.json";

  std::optional<JobSetEntry> set;  // the ability is the first of a job skill set
  bool modRatio = false;

  // A run's reading of the ModRatio of key's entry; throws when it is missing or no boolean.
  static bool readModRatio(const ordered_json& entry, std::string_view key);
  static void checkModRatio(Lines& lines, const ordered_json& entry, std::string_view key);

  ordered_json toJson() const;
};

// ---------------------------------------------------------------- json/capture.json

// The entry of a capture set's first ability.
struct CaptureSetEntry {
  static constexpr Field<std::string> kIcon{"Icon"};

  std::optional<std::string> weapon;
  ordered_json element;
  std::string icon;

  // A run's reading, like JobSetEntry::read.
  static CaptureSetEntry read(const ordered_json& entry, std::string_view key);

  struct Checked {
    std::optional<std::optional<std::string>> weapon;  // empty when unusable
    const ordered_json* element = nullptr;             // null when missing
  };
  static Checked check(Lines& lines, const ordered_json& entry, std::string_view key);

  void write(ordered_json& entry) const;
};

// What every ability of a capture set gives the job skill it replaces. A run reads each field
// as it writes it into the ability (entryValue with the field).
struct CaptureAbility {
  static constexpr Field<int64_t> kSP{"SP"};
  static constexpr Field<std::string> kDescription{"Description"};
  static constexpr Field<int64_t> kRatio{"Ratio"};

  int64_t sp = 0;
  std::string description;
  int64_t ratio = 0;
  bool modRatio = false;

  static void check(Lines& lines, const ordered_json& entry, std::string_view key);
  void write(ordered_json& entry) const;
};

// An entry of json/capture.json.
struct CaptureEntry {
  static constexpr std::string_view kFile = "json/capture.json";

  std::optional<CaptureSetEntry> set;  // the ability is the first of a capture set
  CaptureAbility ability;

  ordered_json toJson() const;
};

// ---------------------------------------------------------------- json/weapons.json

struct WeaponWeights {
  static constexpr std::string_view kFile = "json/weapons.json";

  // A run's reading: the weights of a job; throws when the file has none that are an object.
  static const ordered_json& ofJob(const ordered_json& data, const std::string& job);
  // The weight of a weapon among a job's weights; throws when it is missing, no number and
  // no boolean, or negative.
  static double weight(const ordered_json& weights, const std::string& job,
                       const std::string& weapon);

  // `check`: a line for every weight of the job that is no weight.
  static void check(Lines& lines, const std::string& job, const ordered_json& weights);
};

// ---------------------------------------------------------------- treasure slot files

// An entry of json/chests.json, json/hidden.json or json/shops.json.
struct TreasureEntry {
  static constexpr std::string_view kHiddenFile = "json/hidden.json";
  static constexpr std::string_view kChestsFile = "json/chests.json";
  static constexpr std::string_view kShopsFile = "json/shops.json";
  static constexpr Field<bool> kShuffle{"Shuffle"};
  static constexpr Field<ordered_json> kRegion{"Region"};
  static constexpr Field<std::string> kLocation{"Location"};
  static constexpr Field<std::string> kNpc{"NPC"};

  bool shuffle = false;
  std::string region;
  std::string location;
  std::optional<std::string> npc;

  // A run's readings of the entry of slot in data (file names it), each when it needs the
  // field; each throws when the entry or the field is missing, or the field of another kind.
  // readNpc takes the entry itself and gives nothing when it has no NPC.
  static bool readShuffle(const ordered_json& data, std::string_view file, std::string_view slot);
  static const ordered_json& readRegion(const ordered_json& data, std::string_view file,
                                        std::string_view slot);
  static std::string readLocation(const ordered_json& data, std::string_view file,
                                  std::string_view slot);
  static std::optional<std::string> readNpc(const ordered_json& entry, std::string_view file,
                                            std::string_view slot);

  // `check`: the Shuffle of a slot's entry, which a run reads when the slot's kind is shuffled.
  static void checkShuffle(Lines& lines, const ordered_json& entry, std::string_view slot);
  // `check`: an entry as the logs read it. isSlot tells whether the game has the slot;
  // slotKind names what the key should be ("chest slot of ObjectData").
  static void check(Lines& lines, std::string_view key, const ordered_json& entry, bool isSlot,
                    std::string_view slotKind);

  ordered_json toJson() const;
};

// ---------------------------------------------------------------- json/purchase.json

// An entry of json/purchase.json: a list for people, read by no run.
struct PurchaseEntry {
  static constexpr std::string_view kFile = "json/purchase.json";
  static constexpr Field<std::string> kShop{"Shop"};
  static constexpr Field<std::string> kItem{"Item"};

  std::string region;
  std::string location;
  std::optional<std::string> npc;   // NPC goods
  std::optional<std::string> shop;  // a shop's goods
  std::string item;

  ordered_json toJson() const;
};

}  // namespace orvanta
