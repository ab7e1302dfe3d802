// The item table, the field-object table (treasure chests and hidden items) and the NPC
// purchase table, with the quality-of-life changes that live on them.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "asset/data.h"
#include "tables/text_tables.h"

namespace orvanta {

class ITEMS : public DATA {
 public:
  static constexpr std::string_view kNameId = "ItemNameID_118_78CF4DCD438E1C10ADEE2D951C83C0BE";
  static constexpr std::string_view kBuyPrice = "BuyPrice_123_321D5A2A48620022767D3BA718CCA37D";
  static constexpr std::string_view kSellPrice = "SellPrice_120_96A9EEEA44B3AF566241D4B1BA68F95C";

  // text holds the item names; it must outlive this table.
  ITEMS(ROM& archive, GAMETEXT& text, std::ostream& out = std::cout);
  std::string getName(std::string_view item) const;
  uint64_t getBuyPrice(std::string_view item) const;

  GAMETEXT& text;
};

class OBJECTS : public DATA {
 public:
  explicit OBJECTS(ROM& archive, std::ostream& out = std::cout);
  // Field objects of type 3 (thief chests) become type 1.
  void noThiefChests();
};

class SHOPS : public DATA {
 public:
  explicit SHOPS(ROM& archive, std::ostream& out = std::cout);
  // Ten key items sold by NPCs get a stealing value of -15.
  void perfectKeyItemThievery();
};

}  // namespace orvanta
