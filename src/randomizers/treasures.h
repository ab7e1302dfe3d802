// TREASURES: the treasure shuffle. It redistributes what the game hands out at three kinds of
// treasure slot: chests and hidden items of the field-object table ("ObjectData") and NPC items,
// the purchase-table rows with an arrival status ("PurchaseItemTable"). Each slot's content, an
// item with a count or an amount of money, moves to a slot of the same pool (possibly its own);
// NPC slots never receive money, and every NPC slot that takes part gets a re-rolled price. It
// also writes the three treasure spoiler logs.
//
// Contract with the run:
//   - construct it once per run, after the tables, with the object, purchase and item tables
//     and the run's settings; the tables must outlive it, and it changes them only through
//     their accessors, in shuffle();
//   - call shuffle(random) at most once, right after reseeding the generator with the seed;
//   - call printLog(folder) after the tables were written back; it writes the logs whether or
//     not shuffle() ran.
// Every draw comes from the generator shuffle is given, in this order: the separate NPC pool,
// the separate chest pool, the separate hidden-item pool (each only when it exists), the mixed
// pool, then one draw per re-priced NPC slot in purchase-table order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "randomizers/reference_records.h"
#include "randomizers/spoiler_data.h"
#include "support/hjson.h"
#include "support/random.h"
#include "support/run_settings.h"
#include "tables/treasure_tables.h"

namespace orvanta {

// What a treasure slot hands out. Field names are the game's.
struct Treasure {
  bool IsMoney = false;
  // The item's row name in ItemDB; for money, whatever label the field object carries.
  std::string HaveItemLabel;
  // Number of items, or the amount of money.
  uint64_t HaveItemCnt = 0;
  // Only for items: the price at which an NPC sells it (the buy price for a field treasure).
  std::optional<uint64_t> Price;
};

// An ordered mapping from slot name (a row name) to a treasure record that it shares with
// other mappings; the records belong to the TREASURES that filled it.
class TreasureSlots {
 public:
  using value_type = std::pair<std::string, Treasure*>;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Gives the slot the record; a new slot goes last, a known one keeps its place.
  void assign(std::string_view name, Treasure* record);
  // The slot's record, or nullptr when the slot is not in the mapping.
  Treasure* find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != nullptr; }

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  const_iterator begin() const { return slots_.begin(); }
  const_iterator end() const { return slots_.end(); }

 private:
  std::vector<value_type> slots_;
  std::map<std::string, size_t, std::less<>> index_;
};

class TREASURES {
 public:
  static constexpr std::string_view kHiddenFile = TreasureEntry::kHiddenFile;
  static constexpr std::string_view kChestsFile = TreasureEntry::kChestsFile;
  static constexpr std::string_view kShopsFile = TreasureEntry::kShopsFile;

  // Reads the switches items-chests, items-hidden, items-npc, items-separately and
  // items-separate-{chests,hidden,npc}, loads the three reference data files (hidden, chests,
  // shops, in that order, through get_filename) and collects the records of the tables as they
  // are now. Throws Error when a setting or file is missing or malformed, or a field treasure
  // that is no money names no row of ItemDB.
  TREASURES(OBJECTS& objects, SHOPS& shops, ITEMS& items, const RunSettings& settings);
  // The same with the reference data given instead of read.
  TREASURES(OBJECTS& objects, SHOPS& shops, ITEMS& items, const RunSettings& settings,
            ordered_json dataHidden, ordered_json dataChests, ordered_json dataShops);
  TREASURES(const TREASURES&) = delete;
  TREASURES& operator=(const TREASURES&) = delete;

  // Builds the pools, shuffles them into slots and writes slots into the object table, then
  // into the purchase table, re-rolling the price of every NPC slot that takes part. Throws
  // Error when a slot of an enabled category has no reference entry or no boolean Shuffle, or
  // when a table write fails (a name unknown to ItemDB's package, a price too large).
  void shuffle(Random& random);

  // Writes spoiler_treasures_hidden_items.log, spoiler_treasures_chests.log and
  // spoiler_treasures_npc_items.log into folder (which must exist). Throws Error when an
  // entry listed in a region has no collected record of its kind, a field the log needs is
  // missing, an item name cannot be read, or a file cannot be written.
  void printLog(const std::filesystem::path& folder) const;
  // The rows of the three logs, in the logs' order (hidden items, chests, NPC items; each by
  // region in schema::kRegions order, then in reference file order). Throws as printLog does.
  std::vector<TreasureRow> spoilerRows() const;

  // The re-rolled price: factor times price, divided by 10, rounded to the nearest integer
  // with halves to even, times 10.
  static uint64_t rerolledPrice(uint64_t price, double factor);

  OBJECTS& objects;
  SHOPS& shops;
  ITEMS& items;

  const bool shuffleChests;
  const bool shuffleHidden;
  const bool shuffleNPC;
  const bool keepSeparate;
  // Each true only when keepSeparate is.
  const bool separateChests;
  const bool separateHidden;
  const bool separateNPC;

  const ordered_json dataHidden;
  const ordered_json dataChests;
  const ordered_json dataShops;

  // The collected records, by slot name in table order: every chest (ObjectType neither 0 nor
  // 4), every hidden item (ObjectType 4) and every NPC item (ArrivalStatus not 0). Filled by
  // the constructor; a re-rolled price shows here too, since records are shared.
  TreasureSlots chests;
  TreasureSlots hidden;
  TreasureSlots npc;
  // After shuffle(): each slot that took part, with the record it holds now. Empty before.
  TreasureSlots slots;

 private:
  // What the constructors take from the settings and the reference data files.
  struct Inputs {
    bool chestsOn = false, hiddenOn = false, npcOn = false, separately = false;
    bool separateChests = false, separateHidden = false, separateNPC = false;
    ordered_json hidden, chests, shops;
    // Reads all seven switches, so that a missing one fails whatever the others say.
    static Inputs fromSettings(const RunSettings& settings);
  };
  TREASURES(OBJECTS& objects, SHOPS& shops, ITEMS& items, Inputs inputs);

  void collect();
  // The slots of records whose entry in data has Shuffle true, in records' order.
  TreasureSlots pool(const TreasureSlots& records, const ordered_json& data,
                     std::string_view file) const;
  void _shuffle(const TreasureSlots& pool, Random& random);
  void updateObjects();
  void updateShops(Random& random);

  std::deque<Treasure> records_;  // stable addresses: the mappings point into it
};

// Writes the three treasure logs of rows (as spoilerRows gives them) into folder.
void writeTreasureLogs(const std::vector<TreasureRow>& rows, const std::filesystem::path& folder);

}  // namespace orvanta
