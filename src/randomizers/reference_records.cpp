/*
 * Reads, checks and writes the entries of the reference files, with the field constants of the
 * records tying the three together. A run's readers throw at the first bad field; the checkers
 * report through Lines, carry on where they can, and for skill sets hand back the usable values in
 * Checked. The writers build ordered objects, so the order of their assignments is the order of
 * the fields in the output. Weapon and Element are handled by shared helpers, because job sets and
 * capture sets store them alike.
 */
#include "randomizers/reference_records.h"

#include <cmath>

#include "support/error.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

using schema::abilities::kWeaponWords;
using schema::abilitySets::kIconWords;

// T is deduced from the field constant, so the constant alone decides which kind is demanded.
// Callers that want just the line ignore the result.
template <class T>
std::optional<T> checkField(Lines& lines, const ordered_json& entry, std::string_view key,
                            Field<T> field) {
  return lines.typed<T>(entry, key, field.name);
}

// A run's reading of a Weapon.
std::optional<std::string> readWeapon(const ordered_json& entry, std::string_view file,
                                      std::string_view key) {
  const std::string_view name = SkillFields::kWeapon.name;
  const ordered_json& value = entryField(entry, file, key, name);
  // Tested before the text requirement, because false is a valid value meaning no weapon. True
  // falls through and throws.
  if (value.is_boolean() && !value.get<bool>()) return std::nullopt;
  require(value.is_string(), file, ": field \"", name, "\" of \"", key,
          "\" is neither a weapon word nor false");
  return value.get<std::string>();
}

// `check`'s reading of a Weapon; the outer optional is empty when the field is unusable.
std::optional<std::optional<std::string>> checkWeapon(Lines& lines, const ordered_json& entry,
                                                      std::string_view key) {
  const std::string_view name = SkillFields::kWeapon.name;
  const std::string expected = "a weapon word (" + listed(kWeaponWords) + ") or false";
  const ordered_json* value = lines.field(entry, key, name, expected);
  if (value == nullptr) return std::nullopt;
  // The inner optional is spelled out because std::nullopt would empty the outer one and mean
  // unusable. False thus gives a filled outer optional holding an empty inner one, and a known
  // word fills both.
  if (value->is_boolean() && !value->get<bool>()) return std::optional<std::string>();
  // The kind test must come first: get_ref throws on a value that is no text.
  if (!value->is_string() || !oneOf(kWeaponWords, value->get_ref<const std::string&>())) {
    lines.error(key, name, "expected " + expected + ", found " + shown(*value));
    return std::nullopt;
  }
  return std::optional<std::string>(value->get<std::string>());
}

// Any value passes, null included; just a missing field is reported.
const ordered_json* checkElement(Lines& lines, const ordered_json& entry, std::string_view key) {
  return lines.field(entry, key, SkillFields::kElement.name, "a value");
}

void writeWeaponAndElement(ordered_json& entry, const std::optional<std::string>& weapon,
                           const ordered_json& element) {
  // A set without a weapon is written as false, which readWeapon turns back into nothing.
  entry[SkillFields::kWeapon.name] = weapon ? ordered_json(*weapon) : ordered_json(false);
  entry[SkillFields::kElement.name] = element;
}

}  // namespace

// ---------------------------------------------------------------- json/ability.json

JobSetEntry JobSetEntry::read(const ordered_json& entry, std::string_view key) {
  const std::string_view file = AbilityEntry::kFile;
  JobSetEntry set;
  set.job = entryValue(entry, file, key, kJob);
  set.divine = entryValue(entry, file, key, kDivine);
  set.advanced = entryValue(entry, file, key, kAdvanced);
  set.weapon = readWeapon(entry, file, key);
  // Copied without a kind test, since an element may be any JSON value.
  set.element = entryField(entry, file, key, SkillFields::kElement.name);
  set.priority = entryValue(entry, file, key, kPriority);
  return set;
}

JobSetEntry::Checked JobSetEntry::check(Lines& lines, const ordered_json& entry,
                                        std::string_view key,
                                        const std::function<void(const std::string&)>& onJob) {
  Checked out;
  // onJob is not called when Job is missing or no text; checkField has then already added the
  // line.
  if (const auto job = checkField(lines, entry, key, kJob)) onJob(*job);
  checkField(lines, entry, key, kDivine);
  checkField(lines, entry, key, kAdvanced);
  out.weapon = checkWeapon(lines, entry, key);
  out.element = checkElement(lines, entry, key);
  if (const auto priority = checkField(lines, entry, key, kPriority)) {
    // Both ends are valid tiers: 1 and 4 are kept, while 0 and 5 are reported and leave
    // out.priority empty, so the caller cannot mistake them for a tier.
    if (*priority < kFirstTier || *priority > kLastTier) {
      lines.error(
          key, kPriority.name,
          message("expected a tier from ", kFirstTier, " to ", kLastTier, ", found ", *priority));
    } else {
      out.priority = priority;
    }
  }
  return out;
}

void JobSetEntry::write(ordered_json& entry) const {
  // Assigning by name appends a new field and overwrites an existing one in place, so these lines
  // fix the field order for an entry that starts empty.
  entry[kJob.name] = job;
  entry[kDivine.name] = divine;
  entry[kAdvanced.name] = advanced;
  writeWeaponAndElement(entry, weapon, element);
  entry[kPriority.name] = priority;
}

bool AbilityEntry::readModRatio(const ordered_json& entry, std::string_view key) {
  return entryValue(entry, kFile, key, SkillFields::kModRatio);
}

void AbilityEntry::checkModRatio(Lines& lines, const ordered_json& entry, std::string_view key) {
  checkField(lines, entry, key, SkillFields::kModRatio);
}

ordered_json AbilityEntry::toJson() const {
  ordered_json entry = ordered_json::object();
  // The set's fields go before ModRatio. An ability that is not the first of its set gets ModRatio
  // alone.
  if (set) set->write(entry);
  entry[SkillFields::kModRatio.name] = modRatio;
  return entry;
}

// ---------------------------------------------------------------- json/capture.json

CaptureSetEntry CaptureSetEntry::read(const ordered_json& entry, std::string_view key) {
  const std::string_view file = CaptureEntry::kFile;
  CaptureSetEntry set;
  set.weapon = readWeapon(entry, file, key);
  set.element = entryField(entry, file, key, SkillFields::kElement.name);
  set.icon = entryValue(entry, file, key, kIcon);
  return set;
}

CaptureSetEntry::Checked CaptureSetEntry::check(Lines& lines, const ordered_json& entry,
                                                std::string_view key) {
  Checked out;
  out.weapon = checkWeapon(lines, entry, key);
  out.element = checkElement(lines, entry, key);
  // An Icon that is missing or no text was reported by checkField and comes back empty, so testing
  // icon first avoids both a second line and reading an empty optional.
  if (const auto icon = checkField(lines, entry, key, kIcon); icon && !oneOf(kIconWords, *icon)) {
    lines.error(
        key, kIcon.name,
        "expected an icon word (" + listed(kIconWords) + "), found " + shown(ordered_json(*icon)));
  }
  return out;
}

void CaptureSetEntry::write(ordered_json& entry) const {
  writeWeaponAndElement(entry, weapon, element);
  entry[kIcon.name] = icon;
}

void CaptureAbility::check(Lines& lines, const ordered_json& entry, std::string_view key) {
  // The four checks are independent and their results unused: an empty object gives four lines,
  // one for each field.
  checkField(lines, entry, key, kSP);
  checkField(lines, entry, key, kDescription);
  checkField(lines, entry, key, kRatio);
  checkField(lines, entry, key, SkillFields::kModRatio);
}

void CaptureAbility::write(ordered_json& entry) const {
  entry[kSP.name] = sp;
  entry[kDescription.name] = description;
  entry[kRatio.name] = ratio;
  entry[SkillFields::kModRatio.name] = modRatio;
}

ordered_json CaptureEntry::toJson() const {
  ordered_json entry = ordered_json::object();
  if (set) set->write(entry);
  ability.write(entry);
  return entry;
}

// ---------------------------------------------------------------- json/weapons.json

const ordered_json& WeaponWeights::ofJob(const ordered_json& data, const std::string& job) {
  const auto weights = data.find(job);
  // The end test guards the dereference after it. A missing job and one whose value is no object
  // end in the same message.
  require(weights != data.end() && weights->is_object(), kFile, " has no weights for the job \"",
          job, "\"");
  return *weights;
}

double WeaponWeights::weight(const ordered_json& weights, const std::string& job,
                             const std::string& weapon) {
  const auto value = weights.find(weapon);
  require(value != weights.end(), kFile, ": the job \"", job, "\" has no weight for \"", weapon,
          "\"");
  // Handled ahead of the number test, which a boolean would fail.
  if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
  require(value->is_number(), kFile, ": the weight of \"", weapon, "\" for \"", job,
          "\" is not a number");
  const double w = value->get<double>();
  // The comparison alone would let infinity through, hence isfinite. A weight of 0 passes and -0.5
  // throws.
  require(std::isfinite(w) && w >= 0, kFile, ": the weight of \"", weapon, "\" for \"", job,
          "\" is negative");
  return w;
}

void WeaponWeights::check(Lines& lines, const std::string& job, const ordered_json& weights) {
  // Holds each listed weight to the conditions that weight sets, but goes on after a bad one. The
  // weapon word takes the place of the field name in the line.
  for (const auto& [word, w] : weights.items()) {
    const bool fine =
        w.is_boolean() || (w.is_number() && std::isfinite(w.get<double>()) && w.get<double>() >= 0);
    if (!fine) {
      lines.error(job, word, "expected a non-negative number or a boolean, found " + shown(w));
    }
  }
}

// ---------------------------------------------------------------- treasure slot files

bool TreasureEntry::readShuffle(const ordered_json& data, std::string_view file,
                                std::string_view slot) {
  return referenceValue<bool>(data, file, slot, kShuffle.name);
}

const ordered_json& TreasureEntry::readRegion(const ordered_json& data, std::string_view file,
                                              std::string_view slot) {
  // Returned as raw JSON because a region of another kind is no failure for a run. The reference
  // points into data and lives no longer than it does.
  return referenceField(data, file, slot, kRegion.name);
}

std::string TreasureEntry::readLocation(const ordered_json& data, std::string_view file,
                                        std::string_view slot) {
  return referenceValue<std::string>(data, file, slot, kLocation.name);
}

std::optional<std::string> TreasureEntry::readNpc(const ordered_json& entry, std::string_view file,
                                                  std::string_view slot) {
  // Having no NPC is normal, so it gives nothing; an NPC that is present but no text, null
  // included, throws in the next line.
  if (!entry.is_object() || !entry.contains(kNpc.name)) return std::nullopt;
  return entryValue(entry, file, slot, kNpc);
}

void TreasureEntry::checkShuffle(Lines& lines, const ordered_json& entry, std::string_view slot) {
  checkField(lines, entry, slot, kShuffle);
}

void TreasureEntry::check(Lines& lines, std::string_view key, const ordered_json& entry,
                          bool isSlot, std::string_view slotKind) {
  if (!entry.is_object()) {
    // A slot's entry was reported with its Shuffle.
    if (!isSlot) lines.error(key, "", "expected an object, found " + shown(entry));
    return;
  }
  // Static, so the list of names is joined once and not again for each entry.
  static const std::string regions =
      "one of the eight region names (" + listed(schema::kRegions) + ")";
  const ordered_json* region = lines.field(entry, key, kRegion.name, regions);
  // The missing Region is already reported, and the rules below all depend on its value.
  if (region == nullptr) return;
  // False for an empty text and for any other kind. The test below relies on it to stop before
  // get_ref meets a value that is no text.
  const bool named = region->is_string() && !region->get_ref<const std::string&>().empty();
  if (!named || !oneOf(schema::kRegions, region->get_ref<const std::string&>())) {
    // A slot that stays where it is under a region of its own ("Debug") is left out of the
    // logs on purpose; one that moves, or an empty region, leaves a gap in them.
    const auto shuffle = entry.find(kShuffle.name);
    // A Shuffle that is missing or no boolean counts as a slot that moves, so its unknown region
    // is reported.
    const bool stays = shuffle != entry.end() && shuffle->is_boolean() && !shuffle->get<bool>();
    // With Shuffle false, "Debug" passes silently while "" still gets a warning; with Shuffle
    // true, both get one.
    if (!stays || !named) {
      lines.warning(key, kRegion.name,
                    "expected " + regions + ", found " + shown(*region) +
                        "; the slot is never listed in the logs");
    }
    // Separate from the warning above, so one entry can get both lines.
    if (!isSlot) {
      lines.warning(key, "",
                    "expected a " + std::string(slotKind) + ", found none; nothing uses the entry");
    }
    // Location and NPC are not checked for an entry that the logs never list.
    return;
  }
  // With a known region the entry does reach the logs, so a key without a slot is an error here
  // and not a warning. The remaining fields are checked all the same.
  if (!isSlot) {
    lines.error(key, "",
                "expected a " + std::string(slotKind) + ", found none (the logs fail on it)");
  }
  checkField(lines, entry, key, kLocation);
  // Looked up directly and not through checkField, which would report an absent NPC although the
  // field is optional.
  if (const auto npc = entry.find(kNpc.name); npc != entry.end() && !npc->is_string()) {
    lines.error(key, kNpc.name,
                "expected " + std::string(kindName<std::string>()) + ", found " + shown(*npc));
  }
}

ordered_json TreasureEntry::toJson() const {
  ordered_json entry = ordered_json::object();
  entry[kShuffle.name] = shuffle;
  entry[kRegion.name] = region;
  entry[kLocation.name] = location;
  // Left out when there is none: a null would be a present field of the wrong kind, which readNpc
  // and check both refuse.
  if (npc) entry[kNpc.name] = *npc;
  return entry;
}

// ---------------------------------------------------------------- json/purchase.json

ordered_json PurchaseEntry::toJson() const {
  ordered_json entry = ordered_json::object();
  // The names shared with the treasure files come from TreasureEntry, so renaming a field there
  // changes this file's output too.
  entry[TreasureEntry::kRegion.name] = region;
  entry[TreasureEntry::kLocation.name] = location;
  if (npc) entry[TreasureEntry::kNpc.name] = *npc;
  // NPC and Shop are tested independently; nothing here demands that exactly one of them is set.
  if (shop) entry[kShop.name] = *shop;
  entry[kItem.name] = item;
  return entry;
}

}  // namespace orvanta
