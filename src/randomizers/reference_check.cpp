#include "randomizers/reference_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "randomizers/abilities.h"
#include "randomizers/reference_data.h"
#include "randomizers/treasures.h"
#include "support/error.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

using Level = Finding::Level;

using schema::abilities::kWeaponWords;
using schema::abilitySets::kIconWords;
// The first tier's initial slots.
constexpr size_t kInitialSlots = 16;

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& words, std::string_view word) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

template <typename Words>
std::string listed(const Words& words) {
  std::string out;
  for (const std::string_view w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

// The entries of a file by key. (An ordered mapping finds a key by walking its members.)
class Keys {
 public:
  explicit Keys(const ordered_json* data) {
    if (data == nullptr) return;
    map_.reserve(data->size());
    for (const auto& [key, value] : data->items()) map_.emplace(key, &value);
  }
  const ordered_json* find(std::string_view key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  bool contains(std::string_view key) const { return map_.contains(key); }

 private:
  std::unordered_map<std::string_view, const ordered_json*> map_;
};

// Collects the lines of one file.
class Lines {
 public:
  Lines(std::vector<Finding>& out, std::string_view file) : out_(out), file_(file) {}

  // "<file>: "<key>": <field>: <problem>", the key and the field left out when empty.
  void add(Level level, std::string_view key, std::string_view field, std::string_view problem) {
    std::string text(file_);
    if (!key.empty()) text.append(": \"").append(key).append("\"");
    if (!field.empty()) text.append(": ").append(field);
    text.append(": ").append(problem);
    out_.push_back({level, std::move(text)});
  }
  void error(std::string_view key, std::string_view field, std::string_view problem) {
    add(Level::error, key, field, problem);
  }
  void warning(std::string_view key, std::string_view field, std::string_view problem) {
    add(Level::warning, key, field, problem);
  }

  // The field of an object entry, or nothing (reported as expected, found nothing).
  const ordered_json* field(const ordered_json& entry, std::string_view key, std::string_view name,
                            std::string_view expected) {
    const auto it = entry.find(name);
    if (it == entry.end()) {
      error(key, name, "expected " + std::string(expected) + ", found nothing");
      return nullptr;
    }
    return &*it;
  }
  // The field read as T, or nothing (reported as expected that kind, found nothing or what
  // it holds).
  template <class T>
  std::optional<T> typed(const ordered_json& entry, std::string_view key, std::string_view name) {
    const ordered_json* value = field(entry, key, name, kindName<T>());
    if (value == nullptr) return std::nullopt;
    std::optional<T> read = valueAs<T>(*value);
    if (!read) {
      error(key, name, "expected " + std::string(kindName<T>()) + ", found " + shown(*value));
    }
    return read;
  }
  std::optional<bool> boolean(const ordered_json& entry, std::string_view key,
                              std::string_view name) {
    return typed<bool>(entry, key, name);
  }
  std::optional<int64_t> integer(const ordered_json& entry, std::string_view key,
                                 std::string_view name) {
    return typed<int64_t>(entry, key, name);
  }
  std::optional<std::string> text(const ordered_json& entry, std::string_view key,
                                  std::string_view name) {
    return typed<std::string>(entry, key, name);
  }
  // A Weapon: a weapon word, or false for a set bound to no weapon. The outer optional is
  // empty when the field is unusable.
  std::optional<std::optional<std::string>> weapon(const ordered_json& entry,
                                                   std::string_view key) {
    const std::string expected = "a weapon word (" + listed(kWeaponWords) + ") or false";
    const ordered_json* value = field(entry, key, "Weapon", expected);
    if (value == nullptr) return std::nullopt;
    if (value->is_boolean() && !value->get<bool>()) return std::optional<std::string>();
    if (!value->is_string() || !oneOf(kWeaponWords, value->get_ref<const std::string&>())) {
      error(key, "Weapon", "expected " + expected + ", found " + shown(*value));
      return std::nullopt;
    }
    return std::optional<std::string>(value->get<std::string>());
  }
  // The entry of key as an object, or null (reported) when it is missing or no object.
  const ordered_json* entry(const Keys& keys, std::string_view key, std::string_view expected) {
    const ordered_json* found = keys.find(key);
    if (found == nullptr) {
      error(key, "", "expected an entry for " + std::string(expected) + ", found none");
      return nullptr;
    }
    if (!found->is_object()) {
      error(key, "", "expected an object, found " + shown(*found));
      return nullptr;
    }
    return found;
  }

 private:
  std::vector<Finding>& out_;
  std::string_view file_;
};

// ---------------------------------------------------------------- treasures

struct TreasureKind {
  const ReferenceFile& file;
  const char* slot;   // "chest slot"
  const char* table;  // "ObjectData"
  std::set<std::string, std::less<>> slots;
  std::vector<std::string> order;
};

void checkTreasureFile(TreasureKind& kind, std::vector<Finding>& out) {
  if (kind.file.data == nullptr) return;
  const ordered_json& data = *kind.file.data;
  Lines lines(out, kind.file.name);
  const Keys keys(&data);
  const std::string what = std::string("this ") + kind.slot + " of " + kind.table;
  // Every slot of the game: a shuffle of its kind reads its Shuffle.
  for (const std::string& slot : kind.order) {
    if (const ordered_json* entry = lines.entry(keys, slot, what))
      lines.boolean(*entry, slot, "Shuffle");
  }
  // Every entry: the logs go through all of them.
  const std::string regions = "one of the eight region names (" + listed(schema::kRegions) + ")";
  for (const auto& [key, entry] : data.items()) {
    const bool isSlot = kind.slots.contains(key);
    if (!entry.is_object()) {
      if (!isSlot) lines.error(key, "", "expected an object, found " + shown(entry));
      continue;  // a slot's was reported above
    }
    const ordered_json* region = lines.field(entry, key, "Region", regions);
    if (region == nullptr) continue;
    bool listedInLogs = false;
    for (const std::string_view r : schema::kRegions) {
      listedInLogs =
          listedInLogs || (region->is_string() && region->get_ref<const std::string&>() == r);
    }
    if (!listedInLogs) {
      // A slot that stays where it is under a region of its own ("Debug") is left out of the
      // logs on purpose; one that moves, or an empty region, leaves a gap in them.
      const auto shuffle = entry.find("Shuffle");
      const bool stays = shuffle != entry.end() && shuffle->is_boolean() && !shuffle->get<bool>();
      const bool named = region->is_string() && !region->get_ref<const std::string&>().empty();
      if (!stays || !named) {
        lines.warning(key, "Region",
                      "expected " + regions + ", found " + shown(*region) +
                          "; the slot is never listed in the logs");
      }
      if (!isSlot) {
        lines.warning(key, "",
                      std::string("expected a ") + kind.slot + " of " + kind.table +
                          ", found none; nothing uses the entry");
      }
      continue;
    }
    if (!isSlot) {
      lines.error(key, "",
                  std::string("expected a ") + kind.slot + " of " + kind.table +
                      ", found none (the logs fail on it)");
    }
    lines.text(entry, key, "Location");
    if (const auto npc = entry.find("NPC"); npc != entry.end() && !npc->is_string()) {
      lines.error(key, "NPC", "expected a text, found " + shown(*npc));
    }
  }
}

}  // namespace

std::string shown(const ordered_json& value) {
  std::string text = value.dump();
  constexpr size_t kLongest = 60;
  if (text.size() > kLongest) {
    text = text.substr(0, utf8CharacterStart(text, kLongest)) + "...";
  }
  return text;
}

void checkTreasureReferences(const OBJECTS& objects, const SHOPS& shops,
                             const ReferenceFile& hidden, const ReferenceFile& chests,
                             const ReferenceFile& shopsFile, std::vector<Finding>& out) {
  TreasureKind hiddenKind{hidden, "hidden item slot", "ObjectData", {}, {}};
  TreasureKind chestKind{chests, "chest slot", "ObjectData", {}, {}};
  TreasureKind shopKind{shopsFile, "NPC item slot", "PurchaseItemTable", {}, {}};
  const auto add = [](TreasureKind& kind, std::string_view row) {
    kind.slots.emplace(row);
    kind.order.emplace_back(row);
  };
  for (const auto& entry : objects.table) {
    try {
      const std::optional<uint64_t> type =
          objects.readByte(entry.name, schema::objects::kObjectType);
      if (!type) throw Error("ObjectType holds no byte value");
      if (*type == schema::objects::kNoTreasure) continue;
      add(*type == schema::objects::kHiddenItem ? hiddenKind : chestKind, entry.name);
    } catch (const Error& e) {
      out.push_back({Level::error, "ObjectData: \"" + std::string(entry.name) + "\": " + e.what()});
    }
  }
  for (const auto& entry : shops.table) {
    try {
      if (shops.readInt(entry.name, schema::purchases::kArrivalStatus) != 0)
        add(shopKind, entry.name);
    } catch (const Error& e) {
      out.push_back(
          {Level::error, "PurchaseItemTable: \"" + std::string(entry.name) + "\": " + e.what()});
    }
  }
  for (TreasureKind* kind : {&hiddenKind, &chestKind, &shopKind}) checkTreasureFile(*kind, out);
}

// ---------------------------------------------------------------- skills

void checkSkillReferences(const ABILITYSETS& sets, const ABILITYDATA& abilities,
                          const ReferenceFile& ability, const ReferenceFile& capture,
                          const ReferenceFile& weapons, std::vector<Finding>& out) {
  Lines abilityLines(out, ability.name);
  Lines captureLines(out, capture.name);
  Lines weaponLines(out, weapons.name);
  const Keys abilityKeys(ability.data);
  const Keys captureKeys(capture.data);
  const auto inAbilityFile = [&](std::string_view name) { return abilityKeys.contains(name); };
  const auto inCaptureFile = [&](std::string_view name) { return captureKeys.contains(name); };

  // The abilities each row of the set table names.
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  for (const auto& entry : sets.table) {
    try {
      rows.emplace_back(std::string(entry.name), sets.getAbilityNames(entry.name));
      if (rows.back().second.empty()) throw Error("names no ability");
    } catch (const Error& e) {
      out.push_back(
          {Level::error, "AbilitySetData: \"" + std::string(entry.name) + "\": " + e.what()});
      if (!rows.empty() && rows.back().first == entry.name) rows.pop_back();
    }
  }
  std::map<std::string, const std::vector<std::string>*, std::less<>> rowIndex;
  for (const auto& [name, names] : rows) rowIndex.emplace(name, &names);

  // The 96 slots of the shuffle.
  for (int job = 0; job < static_cast<int>(schema::kJobCount); ++job) {
    for (int set = 1; set <= schema::kSkillSetsPerJob; ++set) {
      const std::string slot = schema::skillSetRow(job, set);
      const auto row = rowIndex.find(slot);
      if (row == rowIndex.end()) {
        out.push_back({Level::error, message("AbilitySetData: \"", slot, "\": ", kSetRowMissing)});
      } else if (ability.data != nullptr && !inAbilityFile(row->second->front())) {
        abilityLines.error(row->second->front(), "", firstAbilityMissing(slot));
      }
    }
  }

  // Job skill sets: every row whose first ability has an entry in the ability file.
  struct SetFacts {
    std::optional<std::string> weapon;
    const ordered_json* element = nullptr;
  };
  std::vector<SetFacts> jobSets;
  std::set<std::string, std::less<>> jobs;          // Job values used
  std::map<std::string, std::string> weaponUsedBy;  // weapon word -> a first ability using it
  size_t firstTier = 0;
  if (ability.data != nullptr) {
    for (const auto& [row, names] : rows) {
      const std::string& first = names.front();
      if (!inAbilityFile(first)) continue;
      const ordered_json* entry = abilityLines.entry(abilityKeys, first, "");
      if (entry == nullptr) continue;
      SetFacts facts;
      if (const auto job = abilityLines.text(*entry, first, "Job")) {
        jobs.insert(*job);
        if (weapons.data != nullptr) {
          const auto weights = weapons.data->find(*job);
          if (weights == weapons.data->end() || !weights->is_object()) {
            weaponLines.error(*job, "",
                              "expected the weapon weights of this job (the Job of \"" + first +
                                  "\" in " + std::string(ability.name) + "), found " +
                                  (weights == weapons.data->end() ? "nothing" : shown(*weights)));
          }
        }
      }
      abilityLines.boolean(*entry, first, "Divine");
      abilityLines.boolean(*entry, first, "Advanced");
      if (const auto weapon = abilityLines.weapon(*entry, first)) {
        facts.weapon = *weapon;
        if (*weapon) weaponUsedBy.emplace(**weapon, first);
      }
      facts.element = abilityLines.field(*entry, first, "Element", "a value");
      if (const auto priority = abilityLines.integer(*entry, first, "Priority")) {
        if (*priority < 1 || *priority > 4) {
          abilityLines.error(first, "Priority",
                             "expected a tier from 1 to 4, found " + std::to_string(*priority));
        } else if (*priority == 1) {
          ++firstTier;
        }
      }
      for (const std::string& name : names) {
        const ordered_json* own =
            abilityLines.entry(abilityKeys, name, "this ability of the job skill set " + row);
        if (own != nullptr) abilityLines.boolean(*own, name, "ModRatio");
      }
      jobSets.push_back(facts);
    }
    if (firstTier < kInitialSlots) {
      abilityLines.error("", "Priority",
                         "expected at least " + std::to_string(kInitialSlots) +
                             " job skill sets of the first tier (Priority 1) for the " +
                             std::to_string(kInitialSlots) + " initial slots, found " +
                             std::to_string(firstTier));
    }
  }

  // Capture sets: rows that are no job skill set whose first ability is in the capture file.
  size_t captureSets = 0;
  std::set<std::string, std::less<>> captureRows;
  if (capture.data != nullptr) {
    for (const auto& [row, names] : rows) {
      const std::string& first = names.front();
      if (inAbilityFile(first) || !inCaptureFile(first)) continue;
      ++captureSets;
      captureRows.insert(row);
      const ordered_json* entry = captureLines.entry(captureKeys, first, "");
      if (entry == nullptr) continue;
      const auto weapon = captureLines.weapon(*entry, first);
      if (weapon && *weapon) weaponUsedBy.emplace(**weapon, first);
      const ordered_json* element = captureLines.field(*entry, first, "Element", "a value");
      if (const auto icon = captureLines.text(*entry, first, "Icon");
          icon && !oneOf(kIconWords, *icon)) {
        captureLines.error(first, "Icon",
                           "expected an icon word (" + listed(kIconWords) + "), found " +
                               shown(ordered_json(*icon)));
      }
      for (const std::string& name : names) {
        const ordered_json* own =
            captureLines.entry(captureKeys, name, "this ability of the capture set " + row);
        if (own == nullptr) continue;
        captureLines.integer(*own, name, "SP");
        captureLines.text(*own, name, "Description");
        captureLines.integer(*own, name, "Ratio");
        captureLines.boolean(*own, name, "ModRatio");
      }
      if (weapon && element != nullptr && ability.data != nullptr) {
        bool matches = false;
        for (const SetFacts& set : jobSets) {
          matches = matches ||
                    (set.weapon == *weapon && set.element != nullptr && *set.element == *element);
        }
        if (!matches) {
          captureLines.warning(first, "Weapon",
                               "expected a job skill set with this Weapon and Element (" +
                                   shown(*entry->find("Weapon")) + ", " + shown(*element) +
                                   "), found none; the capture set " + row + " is never used");
        }
      }
    }
    if (captureSets == 0) {
      captureLines.warning("", "",
                           "expected capture sets for \"skills-capture\" to place, found "
                           "none: no first ability of a set row of AbilitySetData is a key");
    }
    // The game's enemy skill rows: a file that describes only some leaves the others out.
    size_t enemyRows = 0;
    for (const auto& [row, names] : rows) {
      enemyRows +=
          row.starts_with(schema::abilitySets::kCapturePrefix) && !inAbilityFile(names.front());
    }
    if (captureSets > 0 && captureSets < enemyRows) {
      captureLines.warning("", "",
                           "expected the first abilities of the game's " +
                               std::to_string(enemyRows) + " enemy skill sets (" +
                               std::string(schema::abilitySets::kCapturePrefix) + "...), found " +
                               std::to_string(captureSets) +
                               ": \"skills-capture\" places only "
                               "those");
    }
    // A run that places one of the special capture sets takes the others out of its pool.
    std::vector<std::string_view> special;
    for (const std::string_view row : ABILITIES::kSpecialCaptures) {
      if (captureRows.contains(row)) special.push_back(row);
    }
    if (!special.empty() && special.size() < std::size(ABILITIES::kSpecialCaptures)) {
      captureLines.error("", "",
                         "expected the capture sets " + listed(ABILITIES::kSpecialCaptures) +
                             " all or none (a run that places one takes the others out), "
                             "found only " +
                             listed(special));
    }
  }

  // Weights: every weapon word in use, under every job in use.
  if (weapons.data != nullptr) {
    for (const std::string& job : jobs) {
      const auto weights = weapons.data->find(job);
      if (weights == weapons.data->end() || !weights->is_object()) continue;  // reported above
      for (const auto& [word, user] : weaponUsedBy) {
        const auto w = weights->find(word);
        if (w == weights->end()) {
          weaponLines.error(job, word,
                            "expected a weight (the Weapon of \"" + user + "\"), found nothing");
        }
      }
      for (const auto& [word, w] : weights->items()) {
        const bool fine = w.is_boolean() ||
                          (w.is_number() && std::isfinite(w.get<double>()) && w.get<double>() >= 0);
        if (!fine) {
          weaponLines.error(job, word,
                            "expected a non-negative number or a boolean, found " + shown(w));
        }
      }
    }
    if (ability.data != nullptr) {
      for (const auto& [job, weights] : weapons.data->items()) {
        if (!jobs.contains(job)) {
          weaponLines.warning(job, "",
                              "expected the Job of a job skill set, found none; nothing "
                              "uses these weights");
        }
      }
    }
  }

  // Entries naming abilities the game does not have.
  for (const ReferenceFile* file : {&ability, &capture}) {
    if (file->data == nullptr) continue;
    Lines lines(out, file->name);
    for (const auto& [key, entry] : file->data->items()) {
      if (abilities.table.find(key) == nullptr) {
        lines.warning(key, "", "expected a row of AbilityData, found none; nothing uses the entry");
      }
    }
  }
}

}  // namespace orvanta
