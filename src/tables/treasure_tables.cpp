/*
 * Connects the item, field-object and purchase tables to their schema names and adds lookups and
 * fixed edits on top of DATA. Item names take two steps, through an id in the item's row to the
 * text table.
 */
#include "tables/treasure_tables.h"

namespace orvanta {
namespace {

namespace items = schema::items;
namespace objects = schema::objects;
namespace purchases = schema::purchases;

}  // namespace

ITEMS::ITEMS(ROM& archive, GAMETEXT& gameText, std::ostream& out)
    : DATA(archive, std::string(items::kTable.name), out), text(gameText) {}

// The row holds the id of a text, not the text itself, so a change made through text shows up here
// at once.
std::string ITEMS::getName(std::string_view item) const {
  return text.getText(readName(item, items::kNameId));
}

uint64_t ITEMS::getBuyPrice(std::string_view item) const { return readInt(item, items::kBuyPrice); }

OBJECTS::OBJECTS(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(objects::kTable.name), out) {}

// Rewrites the type byte alone, and only in rows that hold the thief type; the other properties of
// such a chest stay as they are.
void OBJECTS::noThiefChests() {
  for (const auto& entry : table) {
    if (readByte(entry.name, objects::kObjectType) == objects::kThiefChest) {
      patchByte(entry.name, objects::kObjectType, objects::kPlainChest);
    }
  }
}

SHOPS::SHOPS(ROM& archive, std::ostream& out)
    : DATA(archive, std::string(purchases::kTable.name), out) {}

void SHOPS::perfectKeyItemThievery() {
  static constexpr std::string_view kRows[] = {
      "DesertF22_SHOP_FC_01_1", "DesertF22_SHOP_FC_02_1", "DesertF22_SHOP_FC_03_1",
      "DesertS_SHOP_FC_10_1",   "DesertS_SHOP_FC_11_1",   "PlainM_SHOP_FC_06_1",
      "PlainM_SHOP_FC_11_1",    "PlainM_SHOP_FC_17_1",    "SnowM_SHOP_FC_01_1",
      "SnowM_SHOP_FC_02_1",
  };
  for (std::string_view row : kRows) patchInt(row, purchases::kProperSteal, -15);
}

}  // namespace orvanta
