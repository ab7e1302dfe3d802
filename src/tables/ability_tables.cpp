/*
 * Reads and patches the rows of two game tables, one for skill sets and one for abilities. On
 * construction each table resolves the enumerators it needs to this package's references, and
 * later patches translate plain words such as "sword" through those maps. Names and descriptions
 * are not in the ability rows: a row holds the name of a text, and the text itself is read and
 * changed through the shared GAMETEXT. Edits to a description therefore land in that table, not in
 * this one.
 */
#include "tables/ability_tables.h"

#include <array>

#include "support/utf8.h"

namespace orvanta {
namespace {

namespace sets = schema::abilitySets;
namespace abilities = schema::abilities;

// Word -> reference of its enumerator of type, the words naming the enumerators from first on.
template <size_t N>
std::map<std::string, uint64_t, std::less<>> enumerators(
    const UASSET& uasset, std::string_view type, const std::array<std::string_view, N>& words,
    int first) {
  std::map<std::string, uint64_t, std::less<>> out;
  for (size_t i = 0; i < N; ++i) {
    // With first = 1, as for the menu icons, "Physical" becomes NewEnumerator1 and "Enemy"
    // NewEnumerator5; the weapons start at 0, so "axe" becomes NewEnumerator3.
    out.emplace(words[i], uasset.getIndex(schema::enumerator(type, first + static_cast<int>(i))));
  }
  return out;
}

std::map<uint64_t, std::string> inverse(const std::map<std::string, uint64_t, std::less<>>& words) {
  std::map<uint64_t, std::string> out;
  // Should two words share a reference, emplace keeps the one that sorts first.
  for (const auto& [word, reference] : words) out.emplace(reference, word);
  return out;
}

// Returns a reference into map, so the map must outlive its use. An unknown key throws, with what
// opening the message.
template <typename Map>
const auto& lookup(const Map& map, std::string_view key, std::string_view what) {
  const auto it = map.find(key);
  require(it != map.end(), what, " \"", shownName(key), "\" is not known");
  return it->second;
}

}  // namespace

ABILITYSETS::ABILITYSETS(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(sets::kTable.name), out),
      menuIcon(enumerators(uasset, sets::kIconEnum, sets::kIconWords, sets::kFirstIcon)) {}

std::vector<std::string> ABILITYSETS::getAbilityNames(std::string_view set) const {
  std::vector<std::string> names;
  for (std::string_view property : sets::kAbilities) names.push_back(readName(set, property));
  return names;
}

void ABILITYSETS::patchAbilityNames(std::string_view set, const std::vector<std::string>& names) {
  // Checked before the first write, so a list of the wrong length leaves the row as it was.
  require(names.size() == 4, "a skill set takes four abilities, not ", names.size());
  for (size_t i = 0; i < 4; ++i) patchName(set, sets::kAbilities[i], names[i]);
}

void ABILITYSETS::patchMenuIcon(std::string_view set, std::string_view icon) {
  // The word is looked up before patchByte runs, so an unknown icon changes nothing.
  patchByte(set, sets::kMenuIcon, lookup(menuIcon, icon, "menu icon"));
}

// Members are built in the order the class declares them, not the order written here: weaponTypes
// must stay declared before typeToWeapon, which is made from it.
ABILITYDATA::ABILITYDATA(ROM& archive, GAMETEXT& text, std::ostream& out)
    : DATA(archive, std::string(abilities::kTable.name), out),
      gameText(text),
      weaponTypes(enumerators(uasset, abilities::kWeaponEnum, abilities::kWeaponWords, 0)),
      typeToWeapon(inverse(weaponTypes)),
      costSpIndex(
          uasset.getIndex(schema::enumerator(abilities::kCostTypeEnum, abilities::kCostSP))) {}

std::optional<std::string> ABILITYDATA::getWeapon(std::string_view ability) const {
  // The flag decides first: without it the weapon category is not even read.
  if (!readBool(ability, abilities::kDependWeapon)) return std::nullopt;
  const std::optional<uint64_t> type = readByte(ability, abilities::kRestrictWeapon);
  require(type.has_value(), fileName, ": ", shownName(ability), " has no weapon enumerator");
  const auto it = typeToWeapon.find(*type);
  // The category may be an enumerator outside kWeaponWords, which has no word to return.
  require(it != typeToWeapon.end(), fileName, ": ", shownName(ability),
          " needs a weapon that is none of the six weapon categories");
  return it->second;
}

// Changes only the category, not the flag that getWeapon tests first, so an ability without that
// flag still reports no weapon.
void ABILITYDATA::patchWeapon(std::string_view ability, std::string_view weapon) {
  patchByte(ability, abilities::kRestrictWeapon, lookup(weaponTypes, weapon, "weapon"));
}

uint64_t ABILITYDATA::getSP(std::string_view ability) const {
  return readInt(ability, abilities::kCostValue);
}

void ABILITYDATA::patchSP(std::string_view ability, int64_t sp) {
  patchInt(ability, abilities::kCostValue, sp);
  // Without this, an ability whose cost was of another type would keep that type with the new
  // number.
  patchByte(ability, abilities::kCostType, costSpIndex);
}

uint64_t ABILITYDATA::getRatio(std::string_view ability) const {
  return readInt(ability, abilities::kAbilityRatio);
}

void ABILITYDATA::patchRatio(std::string_view ability, int64_t ratio) {
  patchInt(ability, abilities::kAbilityRatio, ratio);
}

std::string ABILITYDATA::getDetailName(std::string_view ability) const {
  return readName(ability, abilities::kDetail);
}

// Points the ability at another text row; patchDetail instead rewrites the text of the row it
// points at now.
void ABILITYDATA::patchDetailName(std::string_view ability, std::string_view name) {
  patchName(ability, abilities::kDetail, name);
}

std::string ABILITYDATA::getDetail(std::string_view ability) const {
  return gameText.getText(getDetailName(ability));
}

// Abilities that share a detail name share the text, so this changes the description of them all.
void ABILITYDATA::patchDetail(std::string_view ability, std::string_view text) {
  gameText.patchText(getDetailName(ability), text);
}

std::string ABILITYDATA::getDisplayName(std::string_view ability) const {
  return readName(ability, abilities::kDisplayName);
}

std::string ABILITYDATA::getDisplay(std::string_view ability) const {
  return gameText.getText(getDisplayName(ability));
}

void ABILITYDATA::scaleVetsCost(int64_t scale) {
  if (getDisplay("BT_ABI_471") != "Veteran Soldier") return;
  int64_t cost = 0;
  // The product is checked before any row is written, so a scale that overflows leaves all four
  // costs alone.
  require(!__builtin_mul_overflow(
              static_cast<int64_t>(readInt("BT_ABI_471", abilities::kCostValue)), scale, &cost),
          "Veteran Soldier's cost times ", scale, " is out of range");
  // A first cost of 10 and a scale of 3 give 30 in all four rows, whatever the other three held.
  for (std::string_view row : {"BT_ABI_471", "BT_ABI_472", "BT_ABI_473", "BT_ABI_474"}) {
    patchInt(row, abilities::kCostValue, cost);
  }
}

void ABILITYDATA::patchPhysicalDetail(std::string_view ability, std::string_view oldWeapon,
                                      std::string_view newWeapon) {
  if (oldWeapon == newWeapon) return;
  const std::string detail = getDetail(ability);
  if (detail.find(oldWeapon) == std::string::npos) return;
  // For "axe" this makes "a axe", which proper text does not hold, so that weapon goes on to the
  // "an axe" test below.
  const std::string withArticle = "a " + std::string(oldWeapon);
  std::string search, replacement;
  if (detail.find(withArticle) != std::string::npos) {
    search = withArticle;
    // Article and word are replaced together: from sword to axe, "with a sword" becomes "with an
    // axe", not "with a axe".
    replacement = newWeapon == "axe" ? "an axe" : "a " + std::string(newWeapon);
  } else if (detail.find("an axe") != std::string::npos) {
    search = "an axe";
    replacement = "a " + std::string(newWeapon);
  } else {
    // The word stands without an article, so it is swapped alone.
    search = oldWeapon;
    replacement = newWeapon;
  }
  patchDetail(ability, replaceAll(detail, search, replacement));
}

}  // namespace orvanta
