/*
 * Shuffles by moving pointers: the constructors collect one Treasure record per slot from the
 * tables, shuffle() changes which slot points at which record, and the two update steps write each
 * slot's new record into its row. The mappings chests, hidden and npc keep pointing at the records
 * collected for their slots, while slots holds the result, so spoilerRows can set before and after
 * side by side. One generator serves both pools and prices in a fixed order, so adding or moving a
 * draw changes what a seed produces. The log writer works from the finished rows alone.
 */
#include "randomizers/treasures.h"

#include "randomizers/reference_data.h"
#include "randomizers/spoiler_log.h"
#include "support/numbers.h"
#include "support/random.h"

namespace orvanta {
namespace {

// NPC prices at or below this stay as they are.
constexpr uint64_t kLowestRerolledPrice = 20;
// With these bounds a price of 100 comes out between 50 and 110, so a re-roll lowers prices more
// often than it raises them.
constexpr double kPriceFactorLow = 0.5;
constexpr double kPriceFactorHigh = 1.1;

// Log columns.
constexpr size_t kLocationWidth = 30;
// Used only in rows that name an NPC; the other rows leave the column out instead of padding it.
constexpr size_t kNpcWidth = 25;
constexpr size_t kContentWidth = 30;
constexpr std::string_view kIndent = "     ";
constexpr std::string_view kArrow = " <-- ";

}  // namespace

void TreasureSlots::assign(std::string_view name, Treasure* record) {
  const auto it = index_.find(name);
  if (it != index_.end()) {
    slots_[it->second].second = record;
    return;
  }
  // Read before the append, slots_.size() is the position the new pair will get. Nothing is erased
  // from slots_, so stored positions stay right, where pointers to its elements would not survive
  // the vector's growth.
  index_.emplace(std::string(name), slots_.size());
  slots_.emplace_back(std::string(name), record);
}

Treasure* TreasureSlots::find(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? nullptr : slots_[it->second].second;
}

TREASURES::Inputs TREASURES::Inputs::fromSettings(const RunSettings& settings) {
  Inputs in;
  in.chestsOn = settings.itemsChests();
  in.hiddenOn = settings.itemsHidden();
  in.npcOn = settings.itemsNpc();
  in.separately = settings.itemsSeparately();
  // A category's own switch counts only together with the general one. With items-separately off,
  // all enabled categories share the mixed pool.
  in.separateChests = settings.itemsSeparateChests() && in.separately;
  in.separateHidden = settings.itemsSeparateHidden() && in.separately;
  in.separateNPC = settings.itemsSeparateNpc() && in.separately;
  return in;
}

TREASURES::TREASURES(OBJECTS& objectTable, SHOPS& shopTable, ITEMS& itemTable,
                     const RunSettings& settings)
    : TREASURES(objectTable, shopTable, itemTable, [&settings] {
        // The settings are read before any file is loaded, so a bad setting is reported first.
        Inputs in = Inputs::fromSettings(settings);
        in.hidden = loadReference(kHiddenFile);
        in.chests = loadReference(kChestsFile);
        in.shops = loadReference(kShopsFile);
        return in;
      }()) {}

TREASURES::TREASURES(OBJECTS& objectTable, SHOPS& shopTable, ITEMS& itemTable,
                     const RunSettings& settings, ordered_json hiddenData, ordered_json chestsData,
                     ordered_json shopsData)
    : TREASURES(objectTable, shopTable, itemTable, [&] {
        Inputs in = Inputs::fromSettings(settings);
        in.hidden = std::move(hiddenData);
        in.chests = std::move(chestsData);
        in.shops = std::move(shopsData);
        return in;
      }()) {}

TREASURES::TREASURES(OBJECTS& objectTable, SHOPS& shopTable, ITEMS& itemTable, Inputs in)
    : objects(objectTable),
      shops(shopTable),
      items(itemTable),
      shuffleChests(in.chestsOn),
      shuffleHidden(in.hiddenOn),
      shuffleNPC(in.npcOn),
      keepSeparate(in.separately),
      separateChests(in.separateChests),
      separateHidden(in.separateHidden),
      separateNPC(in.separateNPC),
      dataHidden(std::move(in.hidden)),
      dataChests(std::move(in.chests)),
      dataShops(std::move(in.shops)) {
  // Runs in the body because it fills the mappings and records_, which must be constructed by
  // then.
  collect();
}

void TREASURES::collect() {
  for (const auto& entry : objects.table) {
    const std::string row(entry.name);
    const std::optional<uint64_t> type = objects.readByte(row, schema::objects::kObjectType);
    require(type.has_value(), "ObjectData row ", row, ": ObjectType holds no byte value");
    if (*type == schema::objects::kNoTreasure) continue;
    Treasure& record = records_.emplace_back();
    record.IsMoney = objects.readBool(row, schema::objects::kIsMoney);
    record.HaveItemLabel = objects.readName(row, schema::objects::kItemLabel);
    record.HaveItemCnt = objects.readInt(row, schema::objects::kItemCount);
    // A field item needs a price too, because the shuffle may carry it to an NPC slot, where
    // updateShops requires one. Money is skipped, since its label need not name an item.
    if (!record.IsMoney) record.Price = items.getBuyPrice(record.HaveItemLabel);
    (*type == schema::objects::kHiddenItem ? hidden : chests).assign(row, &record);
  }
  for (const auto& entry : shops.table) {
    const std::string row(entry.name);
    // A zero arrival status marks a row that is not an NPC item; it gets no record, so neither the
    // shuffle nor the price re-roll touches it.
    if (shops.readInt(row, schema::purchases::kArrivalStatus) == 0) continue;
    Treasure& record = records_.emplace_back();
    record.IsMoney = false;
    record.HaveItemLabel = shops.readName(row, schema::purchases::kItemLabel);
    record.HaveItemCnt = 1;
    record.Price = shops.readInt(row, schema::purchases::kPrice);
    npc.assign(row, &record);
  }
}

TreasureSlots TREASURES::pool(const TreasureSlots& records, const ordered_json& data,
                              std::string_view file) const {
  TreasureSlots out;
  for (const auto& [name, record] : records) {
    // A slot left out here never enters slots, so the update steps skip its row and it keeps its
    // content and price.
    if (TreasureEntry::readShuffle(data, file, name)) out.assign(name, record);
  }
  return out;
}

void TREASURES::shuffle(Random& random) {
  TreasureSlots mixed;
  const auto add = [&](const TreasureSlots& records, const ordered_json& data,
                       std::string_view file, bool separate) {
    const TreasureSlots taking = pool(records, data, file);
    if (separate) {
      // A separate pool is shuffled at once, so its draws come before those of the mixed pool,
      // which is still being filled.
      _shuffle(taking, random);
      return;
    }
    for (const auto& [name, record] : taking) mixed.assign(name, record);
  };
  // NPC slots must be added first. If chests stood ahead of them in the mixed pool, they could use
  // up the item records and leave an NPC slot with nothing but money, and the redraw in _shuffle
  // would not end.
  if (shuffleNPC) add(npc, dataShops, kShopsFile, separateNPC);
  if (shuffleChests) add(chests, dataChests, kChestsFile, separateChests);
  if (shuffleHidden) add(hidden, dataHidden, kHiddenFile, separateHidden);
  _shuffle(mixed, random);
  // Both updates wait until every pool is shuffled. Only updateShops draws numbers, so the price
  // draws follow all the shuffle draws.
  updateObjects();
  updateShops(random);
}

// A forward Fisher-Yates walk. An NPC slot redraws while the drawn record is money; NPC slots
// stand first in every pool that holds them and each brought a record that is no money, so
// one always lies at or after the slot's position and the redraw ends.
void TREASURES::_shuffle(const TreasureSlots& pool, Random& random) {
  // The views point into the pool's own strings, which outlive this call. names stays in slot
  // order while records is permuted beside it.
  std::vector<std::string_view> names;
  std::vector<Treasure*> records;
  names.reserve(pool.size());
  records.reserve(pool.size());
  for (const auto& [name, record] : pool) {
    names.push_back(name);
    records.push_back(record);
  }
  const auto n = static_cast<int64_t>(records.size());
  for (int64_t i = 0; i < n; ++i) {
    // The range includes i, so a slot can keep its record, and excludes n. With records A, B, C
    // and draws 2, 1, 2, the first swap gives C, B, A and the other two change nothing, so the
    // first slot receives C.
    int64_t j = random.uniformRange(i, n);
    if (npc.contains(names[static_cast<size_t>(i)])) {
      while (records[static_cast<size_t>(j)]->IsMoney) j = random.uniformRange(i, n);
    }
    std::swap(records[static_cast<size_t>(i)], records[static_cast<size_t>(j)]);
  }
  // Adds to slots rather than replacing it, so the results of successive pools gather in one
  // mapping.
  for (size_t k = 0; k < names.size(); ++k) slots.assign(names[k], records[k]);
}

uint64_t TREASURES::rerolledPrice(uint64_t price, double factor) {
  // The tie rule shows at 0.5: a price of 50 gives 2.5, rounded to 2 and returned as 20, while 70
  // gives 3.5, rounded to 4 and returned as 40.
  const double tens = factor * static_cast<double>(price) / 10.0;
  return static_cast<uint64_t>(roundHalfToEven(tens)) * 10;
}

void TREASURES::updateObjects() {
  for (const auto& entry : objects.table) {
    const Treasure* record = slots.find(entry.name);
    if (record == nullptr) continue;
    const std::string row(entry.name);
    // The label may come from a shop row or another package's item, so its entry is added to the
    // object package before patchName writes the label.
    objects.uasset.addEntry(items.uasset.getEntry(record->HaveItemLabel));
    objects.patchName(row, schema::objects::kItemLabel, record->HaveItemLabel);
    objects.patchBool(row, schema::objects::kIsMoney, record->IsMoney);
    objects.patchInt(row, schema::objects::kItemCount, static_cast<int64_t>(record->HaveItemCnt));
  }
}

void TREASURES::updateShops(Random& random) {
  for (const auto& entry : shops.table) {
    // Not const, because the new price is stored in the record itself as well as in the table.
    Treasure* record = slots.find(entry.name);
    if (record == nullptr) continue;
    const std::string row(entry.name);
    shops.uasset.addEntry(items.uasset.getEntry(record->HaveItemLabel));
    require(record->Price.has_value(), "PurchaseItemTable row ", row, " received ",
            record->HaveItemLabel, ", which has no price");
    // A price of 20 or less uses no draw, so the number of draws depends on which items landed
    // here. The smallest price that is re-rolled, 21, still gives at least 10, never 0.
    if (*record->Price > kLowestRerolledPrice) {
      const double factor = random.uniform(kPriceFactorLow, kPriceFactorHigh);
      record->Price = rerolledPrice(*record->Price, factor);
    }
    // Checked for kept prices as well as re-rolled ones, before the cast to a signed value. The
    // largest price accepted is 2147483646.
    require(*record->Price < 2147483647u, "PurchaseItemTable row ", row, ": the price ",
            *record->Price, " does not fit FCPrice");
    shops.patchInt(row, schema::purchases::kPrice, static_cast<int64_t>(*record->Price));
    shops.patchName(row, schema::purchases::kItemLabel, record->HaveItemLabel);
  }
}

namespace {

struct TreasureLog {
  std::string_view kind;
  std::string_view fileName;
  std::string_view title;
};

// The order must match sources in spoilerRows, which uses one index for both arrays. The kind
// strings also tie each row to its log in writeTreasureLogs.
constexpr TreasureLog kTreasureLogs[] = {
    {"hidden", "spoiler_treasures_hidden_items.log", " HIDDEN ITEMS "},
    {"chest", "spoiler_treasures_chests.log", " CHESTS "},
    {"npc", "spoiler_treasures_npc_items.log", " NPC ITEMS "},
};

}  // namespace

std::vector<TreasureRow> TREASURES::spoilerRows() const {
  struct Source {
    std::string_view dataFile;
    const ordered_json& data;
    const TreasureSlots& records;
  };
  const Source sources[] = {
      {kHiddenFile, dataHidden, hidden},
      {kChestsFile, dataChests, chests},
      {kShopsFile, dataShops, npc},
  };
  const auto content = [this](const Treasure& record) {
    if (record.IsMoney) return std::to_string(record.HaveItemCnt) + " Leaves";
    return items.getName(record.HaveItemLabel);
  };
  std::vector<TreasureRow> rows;
  for (size_t k = 0; k < std::size(sources); ++k) {
    const Source& source = sources[k];
    // Going through the regions outermost groups the rows by region whatever the file's order. An
    // entry whose region is not a string, or is not in kRegions, yields no row.
    for (const std::string_view region : schema::kRegions) {
      for (const auto& [slot, entry] : source.data.items()) {
        const ordered_json& value = TreasureEntry::readRegion(source.data, source.dataFile, slot);
        if (!value.is_string() || value.get_ref<const std::string&>() != region) continue;
        TreasureRow row;
        row.kind = kTreasureLogs[k].kind;
        row.region = region;
        row.location = TreasureEntry::readLocation(source.data, source.dataFile, slot);
        // Still the slot's first content after a shuffle: only slots is reassigned, and a re-roll
        // changes the price alone, which the rows do not show.
        const Treasure* before = source.records.find(slot);
        require(before != nullptr, source.dataFile, ": \"", slot,
                "\" is not a slot of this kind in ",
                &source.records == &npc ? "PurchaseItemTable" : "ObjectData");
        row.npc = TreasureEntry::readNpc(entry, source.dataFile, slot);
        row.slot = slot;
        row.original = content(*before);
        // Before shuffle() slots is empty, so item stays unset in every row and the log prints the
        // original content without an arrow.
        if (const Treasure* now = slots.find(slot)) row.item = content(*now);
        rows.push_back(std::move(row));
      }
    }
  }
  return rows;
}

void writeTreasureLogs(const std::vector<TreasureRow>& rows, const std::filesystem::path& folder) {
  for (const TreasureLog& log : kTreasureLogs) {
    std::string out;
    out.append(banner(log.title)).append("\n\n");
    for (const std::string_view region : schema::kRegions) {
      out.append("\n\n").append(underlined(region)).append("\n\n");
      std::optional<std::string> previousLocation;
      for (const TreasureRow& row : rows) {
        if (row.kind != log.kind || row.region != region) continue;
        // A blank line separates runs of rows with the same location. previousLocation starts
        // empty for each region, so the first row always gets one too.
        if (row.location != previousLocation) out += '\n';
        previousLocation = row.location;
        out += kIndent;
        out += leftJustified(row.location, kLocationWidth);
        out += kIndent;
        if (row.npc) out += leftJustified(*row.npc, kNpcWidth);
        out += rightJustified(row.original, kContentWidth);
        if (row.item) {
          out += kArrow;
          out += leftJustified(*row.item, kContentWidth);
        }
        out += '\n';
      }
    }
    writeLog(folder / log.fileName, out);
  }
}

void TREASURES::printLog(const std::filesystem::path& folder) const {
  writeTreasureLogs(spoilerRows(), folder);
}

}  // namespace orvanta
