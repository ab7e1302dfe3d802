#include "randomizers/reference_check.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "randomizers/abilities.h"
#include "randomizers/reference_records.h"
#include "support/error.h"

namespace orvanta {
namespace {

using Level = Finding::Level;

// The first tier's initial slots.
constexpr size_t kInitialSlots = 16;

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
  const std::string slotKind = std::string(kind.slot) + " of " + kind.table;
  // Every slot of the game: a shuffle of its kind reads its Shuffle.
  for (const std::string& slot : kind.order) {
    if (const ordered_json* entry = lines.entry(keys, slot, "this " + slotKind))
      TreasureEntry::checkShuffle(lines, *entry, slot);
  }
  // Every entry: the logs go through all of them.
  for (const auto& [key, entry] : data.items()) {
    TreasureEntry::check(lines, key, entry, kind.slots.contains(key), slotKind);
  }
}

}  // namespace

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

namespace {

// One check of the skill files: the files with their lines and keys, the rows of the set
// table, and what the job skill sets use, gathered for the capture sets and the weights.
struct SkillCheck {
  SkillCheck(const ReferenceFile& abilityFile, const ReferenceFile& captureFile,
             const ReferenceFile& weaponsFile, std::vector<Finding>& findings)
      : ability(abilityFile),
        capture(captureFile),
        weapons(weaponsFile),
        out(findings),
        abilityLines(findings, abilityFile.name),
        captureLines(findings, captureFile.name),
        weaponLines(findings, weaponsFile.name),
        abilityKeys(abilityFile.data),
        captureKeys(captureFile.data) {}

  bool inAbilityFile(std::string_view name) const { return abilityKeys.contains(name); }
  bool inCaptureFile(std::string_view name) const { return captureKeys.contains(name); }

  const ReferenceFile& ability;
  const ReferenceFile& capture;
  const ReferenceFile& weapons;
  std::vector<Finding>& out;
  Lines abilityLines, captureLines, weaponLines;
  const Keys abilityKeys, captureKeys;

  // The abilities each row of the set table names.
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  // The Weapon and Element of each job skill set, for the capture sets to match.
  struct SetFacts {
    std::optional<std::string> weapon;
    const ordered_json* element = nullptr;
  };
  std::vector<SetFacts> jobSets;
  std::set<std::string, std::less<>> jobs;          // Job values used
  std::map<std::string, std::string> weaponUsedBy;  // weapon word -> a first ability using it
  std::set<std::string, std::less<>> captureRows;
};

void readSetRows(const ABILITYSETS& sets, SkillCheck& c) {
  for (const auto& entry : sets.table) {
    try {
      c.rows.emplace_back(std::string(entry.name), sets.getAbilityNames(entry.name));
      if (c.rows.back().second.empty()) throw Error("names no ability");
    } catch (const Error& e) {
      c.out.push_back(
          {Level::error, "AbilitySetData: \"" + std::string(entry.name) + "\": " + e.what()});
      if (!c.rows.empty() && c.rows.back().first == entry.name) c.rows.pop_back();
    }
  }
}

// The 96 slots of the shuffle: each a row whose first ability the ability file describes.
void checkSlots(SkillCheck& c) {
  std::map<std::string, const std::vector<std::string>*, std::less<>> rowIndex;
  for (const auto& [name, names] : c.rows) rowIndex.emplace(name, &names);
  for (int job = 0; job < static_cast<int>(schema::kJobCount); ++job) {
    for (int set = 1; set <= schema::kSkillSetsPerJob; ++set) {
      const std::string slot = schema::skillSetRow(job, set);
      const auto row = rowIndex.find(slot);
      if (row == rowIndex.end()) {
        c.out.push_back(
            {Level::error, message("AbilitySetData: \"", slot, "\": ", kSetRowMissing)});
      } else if (c.ability.data != nullptr && !c.inAbilityFile(row->second->front())) {
        c.abilityLines.error(row->second->front(), "", firstAbilityMissing(slot));
      }
    }
  }
}

// A job skill set: the entry of its first ability, and the ModRatio of each. Gives the
// set's tier when it is usable.
std::optional<int64_t> checkJobSet(SkillCheck& c, const std::string& row,
                                   const std::vector<std::string>& names) {
  const std::string& first = names.front();
  const ordered_json* entry = c.abilityLines.entry(c.abilityKeys, first, "");
  if (entry == nullptr) return std::nullopt;
  const auto jobRead = [&](const std::string& job) {
    c.jobs.insert(job);
    if (c.weapons.data == nullptr) return;
    const auto weights = c.weapons.data->find(job);
    if (weights == c.weapons.data->end() || !weights->is_object()) {
      c.weaponLines.error(job, "",
                          "expected the weapon weights of this job (the Job of \"" + first +
                              "\" in " + std::string(c.ability.name) + "), found " +
                              (weights == c.weapons.data->end() ? "nothing" : shown(*weights)));
    }
  };
  const JobSetEntry::Checked set = JobSetEntry::check(c.abilityLines, *entry, first, jobRead);
  SkillCheck::SetFacts facts;
  if (set.weapon) {
    facts.weapon = *set.weapon;
    if (*set.weapon) c.weaponUsedBy.emplace(**set.weapon, first);
  }
  facts.element = set.element;
  for (const std::string& name : names) {
    const ordered_json* own =
        c.abilityLines.entry(c.abilityKeys, name, "this ability of the job skill set " + row);
    if (own != nullptr) AbilityEntry::checkModRatio(c.abilityLines, *own, name);
  }
  c.jobSets.push_back(facts);
  return set.priority;
}

// Job skill sets: every row whose first ability has an entry in the ability file.
void checkJobSets(SkillCheck& c) {
  if (c.ability.data == nullptr) return;
  size_t firstTier = 0;
  for (const auto& [row, names] : c.rows) {
    if (!c.inAbilityFile(names.front())) continue;
    firstTier += checkJobSet(c, row, names) == JobSetEntry::kFirstTier;
  }
  if (firstTier < kInitialSlots) {
    c.abilityLines.error("", JobSetEntry::kPriority.name,
                         "expected at least " + std::to_string(kInitialSlots) +
                             " job skill sets of the first tier (" +
                             std::string(JobSetEntry::kPriority.name) + " 1) for the " +
                             std::to_string(kInitialSlots) + " initial slots, found " +
                             std::to_string(firstTier));
  }
}

// A capture set: the entry of its first ability, the entries of all four, and whether some
// job skill set has its Weapon and Element.
void checkCaptureSet(SkillCheck& c, const std::string& row,
                     const std::vector<std::string>& names) {
  const std::string& first = names.front();
  const ordered_json* entry = c.captureLines.entry(c.captureKeys, first, "");
  if (entry == nullptr) return;
  const CaptureSetEntry::Checked set = CaptureSetEntry::check(c.captureLines, *entry, first);
  if (set.weapon && *set.weapon) c.weaponUsedBy.emplace(**set.weapon, first);
  for (const std::string& name : names) {
    const ordered_json* own =
        c.captureLines.entry(c.captureKeys, name, "this ability of the capture set " + row);
    if (own != nullptr) CaptureAbility::check(c.captureLines, *own, name);
  }
  if (!set.weapon || set.element == nullptr || c.ability.data == nullptr) return;
  bool matches = false;
  for (const SkillCheck::SetFacts& own : c.jobSets) {
    matches = matches || (own.weapon == *set.weapon && own.element != nullptr &&
                          *own.element == *set.element);
  }
  if (!matches) {
    const std::string_view weapon = SkillFields::kWeapon.name;
    c.captureLines.warning(first, weapon,
                           "expected a job skill set with this Weapon and Element (" +
                               shown(*entry->find(weapon)) + ", " + shown(*set.element) +
                               "), found none; the capture set " + row + " is never used");
  }
}

// Capture sets: rows that are no job skill set whose first ability is in the capture file.
void checkCaptureSets(SkillCheck& c) {
  if (c.capture.data == nullptr) return;
  size_t captureSets = 0;
  for (const auto& [row, names] : c.rows) {
    if (c.inAbilityFile(names.front()) || !c.inCaptureFile(names.front())) continue;
    ++captureSets;
    c.captureRows.insert(row);
    checkCaptureSet(c, row, names);
  }
  if (captureSets == 0) {
    c.captureLines.warning("", "",
                           "expected capture sets for \"skills-capture\" to place, found "
                           "none: no first ability of a set row of AbilitySetData is a key");
  }
  // The game's enemy skill rows: a file that describes only some leaves the others out.
  size_t enemyRows = 0;
  for (const auto& [row, names] : c.rows) {
    enemyRows +=
        row.starts_with(schema::abilitySets::kCapturePrefix) && !c.inAbilityFile(names.front());
  }
  if (captureSets > 0 && captureSets < enemyRows) {
    c.captureLines.warning("", "",
                           "expected the first abilities of the game's " +
                               std::to_string(enemyRows) + " enemy skill sets (" +
                               std::string(schema::abilitySets::kCapturePrefix) +
                               "...), found " + std::to_string(captureSets) +
                               ": \"skills-capture\" places only those");
  }
  // A run that places one of the special capture sets takes the others out of its pool.
  std::vector<std::string_view> special;
  for (const std::string_view row : ABILITIES::kSpecialCaptures) {
    if (c.captureRows.contains(row)) special.push_back(row);
  }
  if (!special.empty() && special.size() < std::size(ABILITIES::kSpecialCaptures)) {
    c.captureLines.error("", "",
                         "expected the capture sets " + listed(ABILITIES::kSpecialCaptures) +
                             " all or none (a run that places one takes the others out), "
                             "found only " +
                             listed(special));
  }
}

// Weights: every weapon word in use, under every job in use.
void checkWeights(SkillCheck& c) {
  if (c.weapons.data == nullptr) return;
  for (const std::string& job : c.jobs) {
    const auto weights = c.weapons.data->find(job);
    if (weights == c.weapons.data->end() || !weights->is_object()) continue;  // reported
    for (const auto& [word, user] : c.weaponUsedBy) {
      if (!weights->contains(word)) {
        c.weaponLines.error(job, word,
                            "expected a weight (the Weapon of \"" + user + "\"), found nothing");
      }
    }
    WeaponWeights::check(c.weaponLines, job, *weights);
  }
  if (c.ability.data == nullptr) return;
  for (const auto& [job, weights] : c.weapons.data->items()) {
    if (!c.jobs.contains(job)) {
      c.weaponLines.warning(job, "",
                            "expected the Job of a job skill set, found none; nothing "
                            "uses these weights");
    }
  }
}

// Entries naming abilities the game does not have.
void checkUnknownAbilities(const ABILITYDATA& abilities, const SkillCheck& c) {
  for (const ReferenceFile* file : {&c.ability, &c.capture}) {
    if (file->data == nullptr) continue;
    Lines lines(c.out, file->name);
    for (const auto& [key, entry] : file->data->items()) {
      if (abilities.table.find(key) == nullptr) {
        lines.warning(key, "", "expected a row of AbilityData, found none; nothing uses the entry");
      }
    }
  }
}

}  // namespace

void checkSkillReferences(const ABILITYSETS& sets, const ABILITYDATA& abilities,
                          const ReferenceFile& ability, const ReferenceFile& capture,
                          const ReferenceFile& weapons, std::vector<Finding>& out) {
  SkillCheck c(ability, capture, weapons, out);
  readSetRows(sets, c);
  checkSlots(c);
  checkJobSets(c);
  checkCaptureSets(c);
  checkWeights(c);
  checkUnknownAbilities(abilities, c);
}

}  // namespace orvanta
