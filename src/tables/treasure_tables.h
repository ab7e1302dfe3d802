// The item table, the field-object table (treasure chests and hidden items) and the NPC
// purchase table, with the quality-of-life changes that live on them. Their properties are
// named in tables/game_schema.h.
#pragma once

#include <iostream>
#include <string>
#include <string_view>

#include "asset/data.h"
#include "tables/game_schema.h"
#include "tables/text_tables.h"

namespace orvanta {

class ITEMS : public DATA {
 public:
  // text holds the item names; it must outlive this table.
  ITEMS(ROM& archive, GAMETEXT& text, std::ostream& out = std::cout);
  std::string getName(std::string_view item) const;
  uint64_t getBuyPrice(std::string_view item) const;

  GAMETEXT& text;
};

class OBJECTS : public DATA {
 public:
  explicit OBJECTS(ROM& archive, std::ostream& out = std::cout);
  // Thief chests become plain chests.
  void noThiefChests();
};

class SHOPS : public DATA {
 public:
  explicit SHOPS(ROM& archive, std::ostream& out = std::cout);
  // Ten key items sold by NPCs get a stealing value of -15.
  void perfectKeyItemThievery();
};

}  // namespace orvanta
