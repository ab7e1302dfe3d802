// The ability-set table (which four abilities make up a skill, and its menu icon) and the
// ability table (weapon restriction, SP cost, power, texts), with the Veteran Soldier cost
// change and the weapon-word rewrite of descriptions.
#pragma once

#include <array>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset/data.h"
#include "tables/text_tables.h"

namespace orvanta {

class ABILITYSETS : public DATA {
 public:
  // The four ability properties of a set, in order: no boost, boost levels 1, 2 and 3.
  static constexpr std::array<std::string_view, 4> kAbilityProperties = {
      "NoBoost_9_5F3694D44FCF934172D38CA963CBDE00",
      "BoostLv1_20_6927B43443FB3CE47121F39DA2C15C22",
      "BoostLv2_21_3FE6D59245093E75F972BF9CA26404E7",
      "BoostLv3_22_456F3637454862D5F56855AF92BD93CD",
  };
  static constexpr std::string_view kMenuIcon = "MenuIconType_26_AB552CEC45AFB2EAEBA942AF66BD2DF0";

  // Fails when the package cannot name one of the five icon enumerators.
  explicit ABILITYSETS(ROM& archive, std::ostream& out = std::cout);
  std::vector<std::string> getAbilityNames(std::string_view set) const;
  // names must hold exactly four names.
  void patchAbilityNames(std::string_view set, const std::vector<std::string>& names);
  // icon is "Physical", "Magic", "Heal", "Status" or "Enemy".
  void patchMenuIcon(std::string_view set, std::string_view icon);

  // Icon word -> enumerator reference in this package.
  const std::map<std::string, uint64_t, std::less<>> menuIcon;
};

class ABILITYDATA : public DATA {
 public:
  static constexpr std::string_view kDisplayName = "DisplayName_2_2B3FEB134F597EA30A348FA0C363502D";
  static constexpr std::string_view kDetail = "Detail_4_53AE223B402C375F484BDDBC10501FA3";
  static constexpr std::string_view kCostValue = "CostValue_122_F172DCF14B88805221987480B8CE3E0A";
  static constexpr std::string_view kCostType = "CostType_135_2A40421442DD635630B730BADB6816CA";
  static constexpr std::string_view kDependWeapon =
      "DependWeapon_142_EAFB8A4C423075211DFA71943E77D7E1";
  static constexpr std::string_view kRestrictWeapon =
      "RestrictWeapon_149_6B9AD27C4CCDCAD2BFA058B6FCAD4141";
  static constexpr std::string_view kAbilityRatio =
      "AbilityRatio_151_D3DF37E443ADA8AB346895979350AB0B";

  // gameText holds names and descriptions; it must outlive this table. Fails when the package
  // cannot name one of the six weapon enumerators or the SP cost enumerator.
  ABILITYDATA(ROM& archive, GAMETEXT& gameText, std::ostream& out = std::cout);

  // The weapon the ability needs, or nothing when it needs none.
  std::optional<std::string> getWeapon(std::string_view ability) const;
  void patchWeapon(std::string_view ability, std::string_view weapon);
  uint64_t getSP(std::string_view ability) const;
  // Writes the cost and makes it a cost in SP.
  void patchSP(std::string_view ability, int64_t sp);
  uint64_t getRatio(std::string_view ability) const;
  void patchRatio(std::string_view ability, int64_t ratio);
  std::string getDetailName(std::string_view ability) const;
  void patchDetailName(std::string_view ability, std::string_view name);
  std::string getDetail(std::string_view ability) const;
  void patchDetail(std::string_view ability, std::string_view text);
  std::string getDisplayName(std::string_view ability) const;
  std::string getDisplay(std::string_view ability) const;
  // Multiplies the cost of the four Veteran Soldier abilities by scale, all four from the
  // first one's cost; nothing changes unless "BT_ABI_471" is shown as "Veteran Soldier".
  void scaleVetsCost(int64_t scale);
  // Rewrites the old weapon word in the ability's description as the new one, minding the
  // article ("a sword" becomes "an axe", "an axe" becomes "a bow").
  void patchPhysicalDetail(std::string_view ability, std::string_view oldWeapon,
                           std::string_view newWeapon);

  GAMETEXT& gameText;
  // Weapon word -> enumerator reference in this package, and back.
  const std::map<std::string, uint64_t, std::less<>> weaponTypes;
  const std::map<uint64_t, std::string> typeToWeapon;
  const uint64_t costSpIndex;
};

}  // namespace orvanta
