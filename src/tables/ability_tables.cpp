#include "tables/ability_tables.h"

#include "support/utf8.h"

namespace orvanta {
namespace {

std::map<std::string, uint64_t, std::less<>> enumerators(
    const UASSET& uasset, std::initializer_list<std::pair<const char*, const char*>> names) {
  std::map<std::string, uint64_t, std::less<>> out;
  for (const auto& [word, enumerator] : names) out.emplace(word, uasset.getIndex(enumerator));
  return out;
}

std::map<uint64_t, std::string> inverse(const std::map<std::string, uint64_t, std::less<>>& words) {
  std::map<uint64_t, std::string> out;
  for (const auto& [word, reference] : words) out.emplace(reference, word);
  return out;
}

template <typename Map>
const auto& lookup(const Map& map, std::string_view key, std::string_view what) {
  const auto it = map.find(key);
  require(it != map.end(), what, " \"", key, "\" is not known");
  return it->second;
}

}  // namespace

ABILITYSETS::ABILITYSETS(ROM& archive, std::ostream& out)
    : DATA(archive, "AbilitySetData", out),
      menuIcon(enumerators(uasset, {{"Physical", "EABILITY_ICON_TYPE::NewEnumerator1"},
                                    {"Magic", "EABILITY_ICON_TYPE::NewEnumerator2"},
                                    {"Heal", "EABILITY_ICON_TYPE::NewEnumerator3"},
                                    {"Status", "EABILITY_ICON_TYPE::NewEnumerator4"},
                                    {"Enemy", "EABILITY_ICON_TYPE::NewEnumerator5"}})) {}

std::vector<std::string> ABILITYSETS::getAbilityNames(std::string_view set) const {
  std::vector<std::string> names;
  for (std::string_view property : kAbilityProperties) names.push_back(readName(set, property));
  return names;
}

void ABILITYSETS::patchAbilityNames(std::string_view set, const std::vector<std::string>& names) {
  require(names.size() == 4, "a skill set takes four abilities, not ", names.size());
  for (size_t i = 0; i < 4; ++i) patchName(set, kAbilityProperties[i], names[i]);
}

void ABILITYSETS::patchMenuIcon(std::string_view set, std::string_view icon) {
  patchByte(set, kMenuIcon, lookup(menuIcon, icon, "menu icon"));
}

ABILITYDATA::ABILITYDATA(ROM& archive, GAMETEXT& text, std::ostream& out)
    : DATA(archive, "Database/AbilityData", out),
      gameText(text),
      weaponTypes(enumerators(uasset, {{"sword", "EWEAPON_CATEGORY::NewEnumerator0"},
                                       {"polearm", "EWEAPON_CATEGORY::NewEnumerator1"},
                                       {"dagger", "EWEAPON_CATEGORY::NewEnumerator2"},
                                       {"axe", "EWEAPON_CATEGORY::NewEnumerator3"},
                                       {"bow", "EWEAPON_CATEGORY::NewEnumerator4"},
                                       {"staff", "EWEAPON_CATEGORY::NewEnumerator5"}})),
      typeToWeapon(inverse(weaponTypes)),
      costSpIndex(uasset.getIndex("EABILITY_COST_TYPE::NewEnumerator1")) {}

std::optional<std::string> ABILITYDATA::getWeapon(std::string_view ability) const {
  if (!readBool(ability, kDependWeapon)) return std::nullopt;
  const std::optional<uint64_t> type = readByte(ability, kRestrictWeapon);
  require(type.has_value(), fileName, ": ", ability, " has no weapon enumerator");
  const auto it = typeToWeapon.find(*type);
  require(it != typeToWeapon.end(), fileName, ": ", ability,
          " needs a weapon that is none of the six weapon categories");
  return it->second;
}

void ABILITYDATA::patchWeapon(std::string_view ability, std::string_view weapon) {
  patchByte(ability, kRestrictWeapon, lookup(weaponTypes, weapon, "weapon"));
}

uint64_t ABILITYDATA::getSP(std::string_view ability) const { return readInt(ability, kCostValue); }

void ABILITYDATA::patchSP(std::string_view ability, int64_t sp) {
  patchInt(ability, kCostValue, sp);
  patchByte(ability, kCostType, costSpIndex);
}

uint64_t ABILITYDATA::getRatio(std::string_view ability) const {
  return readInt(ability, kAbilityRatio);
}

void ABILITYDATA::patchRatio(std::string_view ability, int64_t ratio) {
  patchInt(ability, kAbilityRatio, ratio);
}

std::string ABILITYDATA::getDetailName(std::string_view ability) const {
  return readName(ability, kDetail);
}

void ABILITYDATA::patchDetailName(std::string_view ability, std::string_view name) {
  patchName(ability, kDetail, name);
}

std::string ABILITYDATA::getDetail(std::string_view ability) const {
  return gameText.getText(getDetailName(ability));
}

void ABILITYDATA::patchDetail(std::string_view ability, std::string_view text) {
  gameText.patchText(getDetailName(ability), text);
}

std::string ABILITYDATA::getDisplayName(std::string_view ability) const {
  return readName(ability, kDisplayName);
}

std::string ABILITYDATA::getDisplay(std::string_view ability) const {
  return gameText.getText(getDisplayName(ability));
}

void ABILITYDATA::scaleVetsCost(int64_t scale) {
  if (getDisplay("BT_ABI_471") != "Veteran Soldier") return;
  int64_t cost = 0;
  require(!__builtin_mul_overflow(static_cast<int64_t>(readInt("BT_ABI_471", kCostValue)), scale,
                                  &cost),
          "Veteran Soldier's cost times ", scale, " is out of range");
  for (std::string_view row : {"BT_ABI_471", "BT_ABI_472", "BT_ABI_473", "BT_ABI_474"}) {
    patchInt(row, kCostValue, cost);
  }
}

void ABILITYDATA::patchPhysicalDetail(std::string_view ability, std::string_view oldWeapon,
                                      std::string_view newWeapon) {
  if (oldWeapon == newWeapon) return;
  const std::string detail = getDetail(ability);
  if (detail.find(oldWeapon) == std::string::npos) return;
  const std::string withArticle = "a " + std::string(oldWeapon);
  std::string search, replacement;
  if (detail.find(withArticle) != std::string::npos) {
    search = withArticle;
    replacement = newWeapon == "axe" ? "an axe" : "a " + std::string(newWeapon);
  } else if (detail.find("an axe") != std::string::npos) {
    search = "an axe";
    replacement = "a " + std::string(newWeapon);
  } else {
    search = oldWeapon;
    replacement = newWeapon;
  }
  patchDetail(ability, replaceAll(detail, search, replacement));
}

}  // namespace orvanta
