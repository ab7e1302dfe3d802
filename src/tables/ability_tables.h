// The ability-set table (which four abilities make up a skill, and its menu icon) and the
// ability table (weapon restriction, SP cost, power, texts), with the Veteran Soldier cost
// change and the weapon-word rewrite of descriptions. Their properties and enumerators are
// named in tables/game_schema.h.
#pragma once

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset/data.h"
#include "tables/game_schema.h"
#include "tables/text_tables.h"

namespace orvanta {

class ABILITYSETS : public DATA {
 public:
  // Fails when the package cannot name one of the five icon enumerators.
  explicit ABILITYSETS(ROM& archive, std::ostream& out = std::cout);
  std::vector<std::string> getAbilityNames(std::string_view set) const;
  // names must hold exactly four names.
  void patchAbilityNames(std::string_view set, const std::vector<std::string>& names);
  // icon is one of schema::abilitySets::kIconWords.
  void patchMenuIcon(std::string_view set, std::string_view icon);

  // Icon word -> enumerator reference in this package.
  const std::map<std::string, uint64_t, std::less<>> menuIcon;
};

class ABILITYDATA : public DATA {
 public:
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
