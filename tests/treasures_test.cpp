// The treasure shuffle. On the sample game: each pool is a permutation of its own records over
// many seeds, the tables read back agree with the result, and one seed gives the same bytes. On
// a small hand-made game: collection, price rounding and bounds, the order of the draws, the
// failures, and the three logs line by line.
#include "randomizers/treasures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sample/sample_game.h"
#include "support/random.h"
#include "table_fixtures.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
namespace objectSchema = schema::objects;
namespace purchaseSchema = schema::purchases;
using namespace package;
using testing::readFile;
using testing::TempDir;

// Writes each key even when its switch is off, because a missing key can be an error rather than
// count as off (MissingSettingFails erases one). The last four parameters default to false, so
// settingsFor(true, true, true) asks for the three categories mixed in one pool.
Settings settingsFor(bool chests, bool hidden, bool npc, bool separately = false,
                     bool separateChests = false, bool separateHidden = false,
                     bool separateNpc = false) {
  Settings s = Settings::object();
  s["items-chests"] = chests;
  s["items-hidden"] = hidden;
  s["items-npc"] = npc;
  s["items-separately"] = separately;
  s["items-separate-chests"] = separateChests;
  s["items-separate-hidden"] = separateHidden;
  s["items-separate-npc"] = separateNpc;
  return s;
}

// A table decoded again from the bytes that update() rebuilt.
struct Reread {
  // Packs the table's two halves into a new archive under the table's own path and opens that, so
  // that the checks see what a reader of the written files would see and not the objects in
  // memory. Call update() on the table first.
  explicit Reread(const DATA& t)
      : rom(testing::makePak({{"Game/Content/" + t.fileName + ".uasset", t.uasset.data},
                              {"Game/Content/" + t.fileName + ".uexp", t.buildTable()}})),
        table(rom, t.fileName, log) {}
  // Members are initialised in the order they are declared here: log and rom must stay above
  // table, whose constructor uses both.
  std::ostringstream log;
  ROM rom;
  DATA table;
};

// The log tests pick files by position: 0 is hidden items, 1 chests, 2 NPC items. Reordering the
// list means changing those tests too.
const char* const kLogs[] = {"spoiler_treasures_hidden_items.log", "spoiler_treasures_chests.log",
                             "spoiler_treasures_npc_items.log"};

// ---------------------------------------------------------------- the sample game

const SampleGame& sampleGame() {
  // Built on the first call and kept for the whole program, so that the many seeds and parameter
  // sets don't build the game again.
  static const SampleGame game = buildSampleGame(Edition::pc, 1, 800);
  return game;
}

ROM& sampleRom() {
  // One archive reader shared by the sample runs; each SampleRun decodes its own tables from it,
  // so changes made by one shuffle don't reach the next. The game's static is complete before this
  // one and is therefore destroyed after it.
  static ROM rom(sampleGame().archives[0].bytes);
  return rom;
}

// The tables the shuffle touches, fresh from the sample game, in the run's order, and the
// shuffle over them with the reference data in json/.
struct SampleRun {
  // Later members are built from earlier ones: items needs text, and treasures needs objects,
  // shops and items. The declaration order below decides this, not the order of the initialisers,
  // so the two are kept the same.
  explicit SampleRun(const Settings& settings)
      : text(sampleRom(), log),
        objects(sampleRom(), log),
        items(sampleRom(), text, log),
        shops(sampleRom(), log),
        treasures(objects, shops, items, RunSettings(settings)) {}
  std::ostringstream log;
  GAMETEXT text;
  OBJECTS objects;
  ITEMS items;
  SHOPS shops;
  TREASURES treasures;
};

// Which categories share a pool: N (NPC items), C (chests), H (hidden items), one string per
// pool.
struct PoolCase {
  // Becomes the suffix of the test's name through the generator below, so it must be unique in the
  // list and made of letters and digits.
  const char* name;
  Settings settings;
  // Empty when no category is switched on; the test then expects the shuffle to leave the
  // generator untouched. The order of the letters within a string has no effect on the checks.
  std::vector<std::string> pools;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a failing
// parameter instead of the object's raw bytes.
void PrintTo(const PoolCase& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own: the test body builds a new SampleRun for every seed.
class TreasuresSample : public ::testing::TestWithParam<PoolCase> {};

// Each case pairs switches with the pools they should give. With NPC items separate and the other
// two not, for example, chests and hidden items still share a pool, hence {"N", "CH"}. The last
// case turns every separate switch on but no category, which must give no pool at all.
INSTANTIATE_TEST_SUITE_P(
    Pools, TreasuresSample,
    ::testing::Values(
        PoolCase{"Mixed", settingsFor(true, true, true), {"NCH"}},
        // The three separate switches do nothing while items-separately is off.
        PoolCase{"SeparateSwitchesWithoutSeparately",
                 settingsFor(true, true, true, false, true, true, true),
                 {"NCH"}},
        PoolCase{
            "AllSeparate", settingsFor(true, true, true, true, true, true, true), {"N", "C", "H"}},
        PoolCase{
            "NpcSeparate", settingsFor(true, true, true, true, false, false, true), {"N", "CH"}},
        PoolCase{"NpcAndHiddenMixed", settingsFor(false, true, true), {"NH"}},
        PoolCase{"NpcOnly", settingsFor(false, false, true), {"N"}},
        PoolCase{"FieldHiddenSeparate",
                 settingsFor(true, true, false, true, false, true, false),
                 {"H", "C"}},
        PoolCase{"CategoriesOff", settingsFor(false, false, false, true, true, true, true), {}}),
    [](const ::testing::TestParamInfo<PoolCase>& param) { return std::string(param.param.name); });

// Checks each seed in three steps: the slots against the records collected beforehand, then the
// object table and the purchase table as decoded from the rebuilt bytes. Whether anything moved is
// judged only after all seeds, since a single shuffle may leave a record where it was.
TEST_P(TreasuresSample, PoolsArePermutationsAndTablesAgree) {
  const PoolCase& c = GetParam();
  constexpr uint64_t kSeeds = 12;
  // Summed over all seeds: slots holding another record than their own, slots holding a record of
  // another category, and NPC slots whose price changed.
  size_t moved = 0, crossed = 0, repriced = 0;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SampleRun run(c.settings);
    const TREASURES& t = run.treasures;
    // What every record held before the shuffle, and which category it came from.
    std::map<const Treasure*, std::pair<Treasure, char>> before;
    // Maps a pool letter to the category's records and to its reference data, whose "Shuffle" flag
    // tells which of the records take part.
    const std::map<char, std::pair<const TreasureSlots*, const ordered_json*>> categories = {
        {'N', {&t.npc, &t.dataShops}},
        {'C', {&t.chests, &t.dataChests}},
        {'H', {&t.hidden, &t.dataHidden}}};
    for (const auto& [letter, category] : categories) {
      // The key is the record's address, which identifies it wherever it ends up; the value is a
      // copy, so that the later checks compare with the content from before the shuffle.
      for (const auto& [name, record] : *category.first) before[record] = {*record, letter};
    }
    // Copies of the rows in table order, compared by position further down with the decoded
    // tables. They must be taken before the shuffle runs.
    std::vector<Row> objectRows, shopRows;
    for (const auto& entry : run.objects.table) objectRows.push_back(entry.row);
    for (const auto& entry : run.shops.table) shopRows.push_back(entry.row);

    Random random(seed);
    run.treasures.shuffle(random);
    // With no pool the shuffle may not draw: the next number must be the first one that a fresh
    // generator with the same seed gives.
    if (c.pools.empty()) {
      EXPECT_EQ(random.next(), Random(seed).next()) << "the generator was used";
    }
    // Both updates have to follow the shuffle and come before the Reread objects, which take the
    // rebuilt bytes.
    run.objects.update();
    run.shops.update();

    // Each pool's slots hold exactly the pool's own records; nothing else took part.
    size_t taking = 0;
    for (const std::string& pool : c.pools) {
      // Multisets of addresses keep duplicates: if one record landed in two slots and another got
      // lost, now would hold the first twice and differ from own.
      std::multiset<const Treasure*> own, now;
      for (const char letter : pool) {
        const auto& [records, data] = categories.at(letter);
        for (const auto& [name, record] : *records) {
          // A record with "Shuffle" false belongs to neither set. Should it get a slot all the
          // same, the size check after the loop fails, because taking doesn't count it.
          if (!data->at(name).at("Shuffle").get<bool>()) continue;
          own.insert(record);
          now.insert(t.slots.find(name));
          ++taking;
          moved += t.slots.find(name) != record;
          // Looked up with find and not at(), so that a slot holding no known record shows up as a
          // difference between the sets instead of ending the test with an exception.
          const auto got = before.find(t.slots.find(name));
          crossed += got != before.end() && got->second.second != letter;
        }
      }
      EXPECT_EQ(now, own) << "pool " << pool;
    }
    // Together with the comparison of each pool, this rules out slots for names outside the pools.
    EXPECT_EQ(t.slots.size(), taking);

    // The object table: types never change; slots that took part hold their record's content,
    // every other row is unchanged.
    const Reread objects(run.objects);
    // Position in the saved rows. It advances for every entry, also for those that took part, or
    // the comparison of unchanged rows would drift.
    size_t row = 0;
    for (const auto& entry : objects.table.table) {
      const std::string name(entry.name);
      EXPECT_EQ(objects.table.readByte(name, objectSchema::kObjectType),
                run.objects.readByte(name, objectSchema::kObjectType))
          << name;
      if (const Treasure* now = t.slots.find(name)) {
        // now is the record that the slot holds after the shuffle; its content is looked up in the
        // copies from before, whichever category it came from.
        const Treasure& was = before.at(now).first;
        EXPECT_EQ(objects.table.readBool(name, objectSchema::kIsMoney), was.IsMoney) << name;
        EXPECT_EQ(objects.table.readName(name, objectSchema::kItemLabel), was.HaveItemLabel)
            << name;
        EXPECT_EQ(objects.table.readInt(name, objectSchema::kItemCount), was.HaveItemCnt) << name;
      } else {
        // Compares the whole row, so a change to any property of a row that took no part is
        // noticed.
        EXPECT_TRUE(entry.row == objectRows[row]) << name;
      }
      ++row;
    }

    // The purchase table: no money in an NPC slot; a price above 20 is re-rolled to a multiple
    // of 10 between half and 1.1 times the price (rounded), a lower one is kept.
    const Reread shops(run.shops);
    row = 0;
    for (const auto& entry : shops.table.table) {
      const std::string name(entry.name);
      if (const Treasure* now = t.slots.find(name)) {
        const Treasure& was = before.at(now).first;
        // An assertion that ends the test, because the price is dereferenced below and money
        // records are collected without one.
        ASSERT_FALSE(was.IsMoney) << name;
        EXPECT_EQ(shops.table.readName(name, purchaseSchema::kItemLabel), was.HaveItemLabel)
            << name;
        const uint64_t price = shops.table.readInt(name, purchaseSchema::kPrice);
        // Rounding to a multiple of 10 moves a value by at most 5, hence the margin on both
        // bounds. For a price of 255 they are 0.5 x 255 - 5 = 122.5 and 1.1 x 255 + 5 = 285.5. A
        // price of exactly 20 is already in the branch that keeps it.
        if (*was.Price > 20) {
          EXPECT_EQ(price % 10, 0u) << name;
          EXPECT_GE(static_cast<double>(price), 0.5 * static_cast<double>(*was.Price) - 5) << name;
          EXPECT_LE(static_cast<double>(price), 1.1 * static_cast<double>(*was.Price) + 5) << name;
          repriced += price != *was.Price;
        } else {
          EXPECT_EQ(price, *was.Price) << name;
        }
      } else {
        EXPECT_TRUE(entry.row == shopRows[row]) << name;
      }
      ++row;
    }
  }
  // The shuffle does move things, across categories exactly where pools mix them.
  if (!c.pools.empty()) {
    // Skipped without pools, where there is no slot that could count as moved.
    EXPECT_GT(moved, 0u);
  }
  // A pool string longer than one letter joins several categories. The comparison below works both
  // ways: records must cross in a mixed pool and must not cross when every pool has a single
  // category.
  const bool mixes = std::any_of(c.pools.begin(), c.pools.end(),
                                 [](const std::string& pool) { return pool.size() > 1; });
  EXPECT_EQ(crossed > 0, mixes);
  const bool withNpc = std::any_of(c.pools.begin(), c.pools.end(), [](const std::string& pool) {
    return pool.find('N') != std::string::npos;
  });
  // Prices are re-rolled in NPC slots only, so a changed price is expected exactly when some pool
  // contains N.
  EXPECT_EQ(repriced > 0, withNpc);
}

// Runs the complete path twice with seed 77 and once with 78, and compares the two halves of both
// tables as well as the logs.
TEST(TreasuresSameSeed, SameTablesAndLogs) {
  struct Outcome {
    Bytes objects, objectNames, shops, shopNames;
    std::vector<std::string> logs;
  };
  // Starts from freshly decoded tables each time, so that no run sees the result of the one
  // before.
  const auto runWith = [](uint64_t seed) {
    SampleRun run(settingsFor(true, true, true));
    Random random(seed);
    run.treasures.shuffle(random);
    run.objects.update();
    run.shops.update();
    const TempDir dir("orvanta-treasures");
    run.treasures.printLog(dir.path());
    Outcome out{run.objects.buildTable(),
                run.objects.uasset.data,
                run.shops.buildTable(),
                run.shops.uasset.data,
                {}};
    // The contents are read here because the folder is removed when dir goes out of scope at the
    // end of the lambda.
    for (const char* log : kLogs) out.logs.push_back(readFile(dir.path() / log));
    return out;
  };
  const Outcome first = runWith(77), again = runWith(77), other = runWith(78);
  EXPECT_TRUE(first.objects == again.objects);
  EXPECT_TRUE(first.objectNames == again.objectNames);
  EXPECT_TRUE(first.shops == again.shops);
  EXPECT_TRUE(first.shopNames == again.shopNames);
  EXPECT_EQ(first.logs, again.logs);
  // Without a differing result for another seed, a shuffle that ignored its generator would pass
  // the equalities above.
  EXPECT_FALSE(first.objects == other.objects);
  EXPECT_NE(first.logs, other.logs);
}

// ---------------------------------------------------------------- a small hand-made game

struct FixtureItem {
  // row names the item in the item table. nameRow is stored there as the name id and is also the
  // text table's row that holds name, so the two tables meet through it.
  const char* row;
  const char* nameRow;
  const char* name;
  int32_t buyPrice;
};
// buyPrice is what a chest or hidden item is worth when it is collected. The spear's name has 32
// characters, deliberately usable as one that overflows the logs' 30-character columns.
const FixtureItem kItems[] = {
    {"ITM_GRAPE", "ITEM_NAME_GRAPE", "Healing Grape", 30},
    {"ITM_RIBBON", "ITEM_NAME_RIBBON", "Spurning Ribbon", 800},
    {"ITM_SPEAR", "ITEM_NAME_SPEAR", "Spear of the Everlasting Sunrise", 900},
    {"ITM_OLIVE", "ITEM_NAME_OLIVE", "Olive of Life", 20},
    {"ITM_SOAP", "ITEM_NAME_SOAP", "Soap", 0},
    {"ITM_HERB", "ITEM_NAME_HERB", "Herb of Awakening", 270},
};

// Type 4 is collected as a hidden item and type 0 not at all; the other types used here (1, 2, 3
// and 5) are chests. For money, count is the amount and not a number of items.
struct FixtureObject {
  std::string row;
  int type;
  bool money;
  std::string label;
  int32_t count;
};
// The order counts: records are collected and shuffled in table order, and
// FailuresStopAtTheirStage changes entries 1 and 2 by index. A new row is best added at the end,
// and the expected lists in the tests below have to follow.
const std::vector<FixtureObject> kObjects = {
    {"CliffM_OBJ_01", 0, false, "None", 1},       {"CliffM_TB_01", 1, false, "ITM_GRAPE", 2},
    {"CliffM_HI_01", 4, true, "None", 500},       {"CliffF_TB_01", 3, false, "ITM_RIBBON", 1},
    {"SunM_TB_01", 2, true, "None", 120},         {"CliffM_TB_02", 5, false, "ITM_OLIVE", 3},
    {"SunM_HI_01", 4, false, "ITM_SPEAR", 1},     {"CliffM_TB_03", 1, false, "ITM_RIBBON", 1},
    {"TestMap_TB_01", 1, false, "ITM_GRAPE", 99},
};

struct FixturePurchase {
  const char* row;
  const char* label;
  int32_t price;
  int32_t arrival;
};
// The prices sit around the threshold for a re-roll: 21 is just above it, 20 just at it, and 0 is
// the lowest. CliffM_SHOP_2, the one row with arrival 0, has no reference entry either and is
// expected to stay out of the shuffle.
const FixturePurchase kPurchases[] = {
    {"CliffM_SHOP_1", "ITM_RIBBON", 255, 1}, {"CliffM_SHOP_2", "ITM_GRAPE", 30, 0},
    {"SunM_SHOP_1", "ITM_HERB", 273, 2},     {"SunM_SHOP_2", "ITM_SPEAR", 21, 1},
    {"SnowM_SHOP_1", "ITM_OLIVE", 20, 1},    {"SnowM_SHOP_2", "ITM_SOAP", 0, 1},
};

// The logs follow the order of these entries, not the table's: CliffF_TB_01 comes second in the
// table but fourth here, and is logged after CliffM_TB_02. CliffM_TB_03 is the chest that stays
// put, and TestMap_TB_01 is shuffled although its region has no heading in the log.
const char* const kChestsJson = R"({
  "CliffM_TB_01": {"Shuffle": true, "Region": "Cliftlands", "Location": "Graniteholm"},
  "SunM_TB_01": {"Shuffle": true, "Region": "Sunlands", "Location": "Sandport"},
  "CliffM_TB_02": {"Shuffle": true, "Region": "Cliftlands", "Location": "Graniteholm"},
  "CliffF_TB_01": {"Shuffle": true, "Region": "Cliftlands", "Location": "Graniteholm Road"},
  "CliffM_TB_03": {"Shuffle": false, "Region": "Cliftlands", "Location": "Graniteholm"},
  "TestMap_TB_01": {"Shuffle": true, "Region": "Debug", "Location": "Test Map"}
})";
// Listed in the opposite order to the table, so a shuffle that drew by this order instead of by
// table order would fail DrawsInTheFixedOrder.
const char* const kHiddenJson = R"({
  "SunM_HI_01": {"Shuffle": true, "Region": "Sunlands", "Location": "Sandport"},
  "CliffM_HI_01": {"Shuffle": true, "Region": "Cliftlands", "Location": "Graniteholm"}
})";
// NPC is an extra column of the NPC log.
const char* const kShopsJson = R"({
  "CliffM_SHOP_1": {"Shuffle": true, "Region": "Cliftlands", "Location": "Graniteholm",
                    "NPC": "Aldric, Noble"},
  "SunM_SHOP_1": {"Shuffle": true, "Region": "Sunlands", "Location": "Sandport",
                  "NPC": "Vera, Merchant"},
  "SunM_SHOP_2": {"Shuffle": true, "Region": "Sunlands", "Location": "Sandport",
                  "NPC": "Vera, Merchant"},
  "SnowM_SHOP_1": {"Shuffle": true, "Region": "Frostlands", "Location": "Rimeholt",
                   "NPC": "Old Bors"},
  "SnowM_SHOP_2": {"Shuffle": true, "Region": "Frostlands", "Location": "Rimeholt",
                   "NPC": "Old Bors"}
})";

// A game text value: 46 bytes that the text table carries over (flags, history type,
// namespace, key), then the string as a counted string.
TextProp textValue(std::string_view text) {
  // The count includes the closing zero byte: for "Soap" it is 5, so the value takes 46 + 4 + 5 =
  // 55 bytes.
  Bytes v(46, 0);
  le::append(v, text.size() + 1, 4);
  appendBytes(v, text);
  v.push_back(0);
  return TextProp{v};
}

// What the hand-made game and its reference data are made of; a test may change any part.
struct FixtureContents {
  // Each object starts with its own copies and freshly parsed data, so one test's changes don't
  // reach another. The ordered JSON type keeps the entries in the order they are written, which
  // the logs depend on.
  std::vector<FixtureObject> objects = kObjects;
  ordered_json hidden = ordered_json::parse(kHiddenJson);
  ordered_json chests = ordered_json::parse(kChestsJson);
  ordered_json shops = ordered_json::parse(kShopsJson);
};

// Builds four tables in memory, writes each as a .uasset and .uexp pair and packs the eight files
// into one archive, so that the fixture passes through the same decoding as the sample game.
Bytes fixturePak(const FixtureContents& contents) {
  DataTable text{.objectName = "GameTextEN", .rowStruct = "GameTextData"};
  DataTable items{.objectName = "ItemDB", .rowStruct = "ItemData"};
  for (const FixtureItem& item : kItems) {
    text.rows.push_back({item.nameRow, {{schema::gametext::kText, textValue(item.name)}}});
    items.rows.push_back({item.row,
                          {{schema::items::kNameId, NameProp{item.nameRow}},
                           {schema::items::kBuyPrice, IntProp{item.buyPrice}}}});
  }
  DataTable objects{.objectName = "ObjectData", .rowStruct = "ObjectData"};
  for (const FixtureObject& o : contents.objects) {
    objects.rows.push_back(
        {o.row,
         {{objectSchema::kObjectType, ByteProp{"None", static_cast<uint8_t>(o.type)}},
          {objectSchema::kIsMoney, BoolProp{static_cast<uint8_t>(o.money)}},
          {objectSchema::kItemLabel, NameProp{o.label}},
          {objectSchema::kItemCount, IntProp{o.count}}}});
  }
  DataTable shops{.objectName = "PurchaseItemTable", .rowStruct = "PurchaseItemData"};
  for (const FixturePurchase& p : kPurchases) {
    shops.rows.push_back({p.row,
                          {{purchaseSchema::kItemLabel, NameProp{p.label}},
                           {purchaseSchema::kPrice, IntProp{p.price}},
                           {purchaseSchema::kArrivalStatus, IntProp{p.arrival}}}});
  }
  std::vector<testing::FixtureFile> files;
  // The pointers refer to the local tables above, which outlive the loop that writes them.
  const std::vector<std::pair<std::string, const DataTable*>> tables = {
      {"Local/GameTextEN", &text},
      {"Database/ItemDB", &items},
      {"Database/ObjectData", &objects},
      {"Database/PurchaseItemTable", &shops}};
  for (const auto& [path, table] : tables) {
    const PackagePair pair = writeDataTable(*table);
    files.push_back({"Game/Content/" + path + ".uasset", pair.uasset});
    files.push_back({"Game/Content/" + path + ".uexp", pair.uexp});
  }
  return testing::makePak(files);
}

// Like SampleRun, but with its own archive and with the reference data passed in, so that a test
// can change either. The read-back helpers below work only after shuffle().
struct FixtureGame {
  explicit FixtureGame(const Settings& settings, const FixtureContents& contents = {})
      : rom(fixturePak(contents)),
        text(rom, log),
        objects(rom, log),
        items(rom, text, log),
        shops(rom, log),
        treasures(objects, shops, items, RunSettings(settings), contents.hidden, contents.chests,
                  contents.shops) {}

  // Shuffles with the seed, rebuilds both tables and decodes them again.
  void shuffle(uint64_t seed) {
    // A new generator for each call: a test can replay the draws with its own Random(seed).
    Random random(seed);
    treasures.shuffle(random);
    objects.update();
    shops.update();
    objectsBack = std::make_unique<Reread>(objects);
    shopsBack = std::make_unique<Reread>(shops);
  }
  // What a field slot holds, read back: "<label> x<count>" or "<n> money".
  std::string field(const std::string& row) const {
    const DATA& t = objectsBack->table;
    // For money the label has no use and the count is the amount, so SunM_TB_01 reads "120 money"
    // before a shuffle and CliffM_TB_01 "ITM_GRAPE x2".
    if (t.readBool(row, objectSchema::kIsMoney))
      return std::to_string(t.readInt(row, objectSchema::kItemCount)) + " money";
    return t.readName(row, objectSchema::kItemLabel) + " x" +
           std::to_string(t.readInt(row, objectSchema::kItemCount));
  }
  std::string npcLabel(const std::string& row) const {
    return shopsBack->table.readName(row, purchaseSchema::kItemLabel);
  }
  uint64_t npcPrice(const std::string& row) const {
    return shopsBack->table.readInt(row, purchaseSchema::kPrice);
  }

  // As in SampleRun, the order of the members is the order of construction; rom comes first here
  // because every table reads from it.
  std::ostringstream log;
  ROM rom;
  GAMETEXT text;
  OBJECTS objects;
  ITEMS items;
  SHOPS shops;
  TREASURES treasures;
  // Null until shuffle() has run, so field(), npcLabel() and npcPrice() must not be called
  // earlier.
  std::unique_ptr<Reread> objectsBack, shopsBack;
};

// The price is optional and shown only when there is one, which lets a test tell "no price"
// (money) from a price of 0 (the soap).
std::string describe(const Treasure& t) {
  std::string out = t.IsMoney ? "money " : "item ";
  out += t.HaveItemLabel + " x" + std::to_string(t.HaveItemCnt);
  if (t.Price) out += " at " + std::to_string(*t.Price);
  return out;
}

// Keeps the order in which the slots iterate, so comparing the result checks the order as well as
// the content.
std::vector<std::string> describe(const TreasureSlots& slots) {
  std::vector<std::string> out;
  for (const auto& [name, record] : slots) out.push_back(name + ": " + describe(*record));
  return out;
}

// Every category is switched off, yet all records are there: collection happens in the
// constructor, whatever the switches say. A field item's price comes from the item table and isn't
// multiplied by its count (two grapes at 30), while an NPC item keeps its purchase price (the
// ribbon at 255, not 800).
TEST(TreasuresFixture, CollectsTreasuresInTableOrder) {
  const FixtureGame game(settingsFor(false, false, false));
  const TREASURES& t = game.treasures;
  EXPECT_EQ(
      describe(t.chests),
      (std::vector<std::string>{
          "CliffM_TB_01: item ITM_GRAPE x2 at 30", "CliffF_TB_01: item ITM_RIBBON x1 at 800",
          "SunM_TB_01: money None x120", "CliffM_TB_02: item ITM_OLIVE x3 at 20",
          "CliffM_TB_03: item ITM_RIBBON x1 at 800", "TestMap_TB_01: item ITM_GRAPE x99 at 30"}));
  EXPECT_EQ(describe(t.hidden), (std::vector<std::string>{"CliffM_HI_01: money None x500",
                                                          "SunM_HI_01: item ITM_SPEAR x1 at 900"}));
  EXPECT_EQ(describe(t.npc),
            (std::vector<std::string>{
                "CliffM_SHOP_1: item ITM_RIBBON x1 at 255", "SunM_SHOP_1: item ITM_HERB x1 at 273",
                "SunM_SHOP_2: item ITM_SPEAR x1 at 21", "SnowM_SHOP_1: item ITM_OLIVE x1 at 20",
                "SnowM_SHOP_2: item ITM_SOAP x1 at 0"}));
  EXPECT_TRUE(t.slots.empty());
  EXPECT_FALSE(t.separateChests || t.separateHidden || t.separateNPC);
}

// The product is divided by 10, rounded and multiplied back. 250 x 0.5 = 125 gives 12.5, which
// goes to the even 12 and so 120; 270 x 0.5 = 135 gives 13.5 and goes to 14, so 140. The last case
// has a result above the largest signed 32-bit number.
TEST(TreasuresFixture, RerolledPriceRoundsHalvesToEven) {
  struct Case {
    uint64_t price;
    double factor;
    uint64_t expected;
  };
  for (const Case& c :
       {Case{250, 0.5, 120}, Case{270, 0.5, 140}, Case{30, 0.5, 20}, Case{21, 0.5, 10},
        Case{21, 1.1, 20}, Case{255, 1.1, 280}, Case{1000, 1.1, 1100}, Case{0, 1.0, 0},
        Case{4294967295, 0.5, 2147483650}}) {
    EXPECT_EQ(TREASURES::rerolledPrice(c.price, c.factor), c.expected)
        << c.price << " x " << c.factor;
  }
}

// Collects every price seen for each label over 60 seeds. A label identifies its original price
// here because each occurs once among the shuffled NPC items.
TEST(TreasuresFixture, NpcPricesStayInBounds) {
  std::map<std::string, std::set<uint64_t>> seen;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    FixtureGame game(settingsFor(false, false, true));
    game.shuffle(seed);
    for (const FixturePurchase& p : kPurchases) {
      // Keyed by the label and not by the row, since an item takes its price along to whichever
      // slot it reaches.
      seen[game.npcLabel(p.row)].insert(game.npcPrice(p.row));
    }
    EXPECT_EQ(game.npcLabel("CliffM_SHOP_2"), "ITM_GRAPE");
    EXPECT_EQ(game.npcPrice("CliffM_SHOP_2"), 30u);
  }
  // The factor gives 10.5 to 23.1, which rounds to 10 or 20; both must turn up.
  EXPECT_EQ(seen["ITM_SPEAR"], (std::set<uint64_t>{10, 20}));  // from 21
  EXPECT_EQ(seen["ITM_OLIVE"], (std::set<uint64_t>{20}));
  EXPECT_EQ(seen["ITM_SOAP"], (std::set<uint64_t>{0}));
  // The lowest and highest factor, rounded: 255 gives 127.5 to 280.5, so 130 to 280, and 273 gives
  // 136.5 to 300.3, so 140 to 300.
  for (const auto& [label, low, high] : {std::tuple{"ITM_RIBBON", 130u, 280u},   // from 255
                                         std::tuple{"ITM_HERB", 140u, 300u}}) {  // from 273
    SCOPED_TRACE(label);
    // Several different prices show that the factor varies from seed to seed.
    EXPECT_GT(seen[label].size(), 3u);
    for (const uint64_t price : seen[label]) {
      EXPECT_EQ(price % 10, 0u);
      EXPECT_GE(price, low);
      EXPECT_LE(price, high);
    }
  }
}

// The draws, in order: the separate NPC pool, the separate chest pool, the mixed pool (here the
// hidden items), then one draw per re-priced NPC slot in table order. Pools without a redraw
// come out as the generator's own shuffle of their records.
TEST(TreasuresFixture, DrawsInTheFixedOrder) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FixtureGame game(settingsFor(true, true, true, true, true, false, true));
    game.shuffle(seed);

    // A second generator with the same seed repeats the draws by hand. One draw too many or too
    // few on either side puts all later values out of step.
    Random r(seed);
    // Label and price move as one pair. The lists here and below are in table order, the order in
    // which the records enter their pools.
    std::vector<std::pair<std::string, uint64_t>> npc = {{"ITM_RIBBON", 255},
                                                         {"ITM_HERB", 273},
                                                         {"ITM_SPEAR", 21},
                                                         {"ITM_OLIVE", 20},
                                                         {"ITM_SOAP", 0}};
    // CliffM_TB_03 is missing because its entry says not to shuffle it; it is checked on its own
    // below.
    std::vector<std::string> chests = {"ITM_GRAPE x2", "ITM_RIBBON x1", "120 money", "ITM_OLIVE x3",
                                       "ITM_GRAPE x99"};
    std::vector<std::string> hidden = {"500 money", "ITM_SPEAR x1"};
    r.shuffle(npc);
    r.shuffle(chests);
    r.shuffle(hidden);
    const char* npcRows[] = {"CliffM_SHOP_1", "SunM_SHOP_1", "SunM_SHOP_2", "SnowM_SHOP_1",
                             "SnowM_SHOP_2"};
    for (size_t k = 0; k < 5; ++k) {
      const auto& [label, price] = npc[k];
      EXPECT_EQ(game.npcLabel(npcRows[k]), label);
      // The conditional draws only for a price above 20. Of the five records three qualify (255,
      // 273 and 21), so there are three draws per seed, taken in the order of the slots.
      const uint64_t expected =
          price > 20 ? TREASURES::rerolledPrice(price, r.uniform(0.5, 1.1)) : price;
      EXPECT_EQ(game.npcPrice(npcRows[k]), expected) << npcRows[k];
    }
    const char* chestRows[] = {"CliffM_TB_01", "CliffF_TB_01", "SunM_TB_01", "CliffM_TB_02",
                               "TestMap_TB_01"};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(game.field(chestRows[k]), chests[k]);
    EXPECT_EQ(game.field("CliffM_TB_03"), "ITM_RIBBON x1");
    EXPECT_EQ(game.field("CliffM_HI_01"), hidden[0]);
    EXPECT_EQ(game.field("SunM_HI_01"), hidden[1]);
  }
}

// An NPC slot draws again, from the same range, while the drawn record is money.
TEST(TreasuresFixture, NpcSlotRedrawsMoney) {
  FixtureContents contents;
  // Leaves one NPC item and one chest with money in a mixed pool of two, the smallest pool in
  // which an NPC slot can draw money.
  for (auto& [name, entry] : contents.shops.items()) entry["Shuffle"] = name == "SunM_SHOP_1";
  for (auto& [name, entry] : contents.chests.items()) entry["Shuffle"] = name == "SunM_TB_01";
  size_t redrawn = 0;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    FixtureGame game(settingsFor(true, false, true), contents);
    game.shuffle(seed);
    // Replays the NPC slot's draws: index 0 is the herb, index 1 the money, and each 1 means
    // another try over the same range.
    Random r(seed);
    while (r.uniformInt(0, 1) == 1) ++redrawn;
    // The draw for the remaining slot, which has just one record to choose from. It stays in the
    // replay so that the generator is in the same state when the price is drawn next.
    r.uniformInt(1, 1);
    EXPECT_EQ(game.npcLabel("SunM_SHOP_1"), "ITM_HERB");
    EXPECT_EQ(game.npcPrice("SunM_SHOP_1"), TREASURES::rerolledPrice(273, r.uniform(0.5, 1.1)));
    EXPECT_EQ(game.field("SunM_TB_01"), "120 money");
  }
  // At least one seed has to draw the money first, or the redraw would not have been exercised.
  EXPECT_GT(redrawn, 0u);
}

// In a mixed pool NPC items reach field slots (count 1, the name copied into the object
// table's package) and field items reach NPC slots (priced from the item table); money stays
// in the field.
TEST(TreasuresFixture, MixedPoolCrossesCategories) {
  // Counts crossings in both directions: the herb is sold only by an NPC, and among the records
  // that take part the grape lies only in chests.
  size_t herbInField = 0, grapeAtNpc = 0;
  // CliffM_SHOP_2 is left out, since it holds a grape without taking part and would be counted as
  // a crossing.
  const char* npcRows[] = {"CliffM_SHOP_1", "SunM_SHOP_1", "SunM_SHOP_2", "SnowM_SHOP_1",
                           "SnowM_SHOP_2"};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    FixtureGame game(settingsFor(true, true, true));
    game.shuffle(seed);
    for (const FixtureObject& o : kObjects) {
      if (o.type != 0 && game.field(o.row) == "ITM_HERB x1") ++herbInField;
    }
    for (const char* row : npcRows) {
      // In this game the money records carry the label "None", so this says that no money reached
      // an NPC.
      EXPECT_NE(game.npcLabel(row), "None") << row;
      if (game.npcLabel(row) != "ITM_GRAPE") continue;
      ++grapeAtNpc;
      // The grape's item price of 30 is above 20 and gets re-rolled: 15 to 33 rounds to 20 or 30.
      // The count of the chest, 2 or 99, plays no part.
      EXPECT_TRUE(game.npcPrice(row) == 20 || game.npcPrice(row) == 30) << game.npcPrice(row);
    }
  }
  EXPECT_GT(herbInField, 0u);
  EXPECT_GT(grapeAtNpc, 0u);
}

// The step at which a run fails; none means that it got through all of them.
enum class Stage { construct, shuffle, log, none };

struct FailureCase {
  const char* name;
  Settings settings;
  // Edits the contents before the game is built from them.
  std::function<void(FixtureContents&)> change;
  Stage failsAt;
};

TEST(TreasuresFixture, FailuresStopAtTheirStage) {
  // Some changes come twice, with a setting or region that makes them matter and one that doesn't.
  // A missing chest entry stops the shuffle only while chests are on, and an unknown label on
  // money does no harm until that money is in a pool.
  const std::vector<FailureCase> cases = {
      {"chest without reference entry", settingsFor(true, false, false),
       [](FixtureContents& s) { s.chests.erase("CliffF_TB_01"); }, Stage::shuffle},
      {"chest without reference entry, chests off", settingsFor(false, true, true),
       [](FixtureContents& s) { s.chests.erase("CliffF_TB_01"); }, Stage::none},
      {"entry without Shuffle", settingsFor(false, true, false),
       [](FixtureContents& s) { s.hidden["SunM_HI_01"].erase("Shuffle"); }, Stage::shuffle},
      {"Shuffle that is no boolean", settingsFor(false, false, true),
       [](FixtureContents& s) { s.shops["SunM_SHOP_2"]["Shuffle"] = "yes"; }, Stage::shuffle},
      {"chest item missing from the item table", settingsFor(false, false, false),
       [](FixtureContents& s) { s.objects[1].label = "ITM_GONE"; }, Stage::construct},
      {"money with a label the item table lacks", settingsFor(false, false, false),
       [](FixtureContents& s) { s.objects[2].label = "Gold"; }, Stage::none},
      {"that money moved", settingsFor(false, true, false),
       [](FixtureContents& s) { s.objects[2].label = "Gold"; }, Stage::shuffle},
      {"a listed entry of another kind", settingsFor(false, false, false),
       [](FixtureContents& s) {
         // CliffM_TB_01 is a chest, so the hidden items have no record for it. Its region has a
         // heading in the log, and the failure comes when the entry is to be printed.
         s.hidden["CliffM_TB_01"] = {
             {"Shuffle", true}, {"Region", "Cliftlands"}, {"Location", "Graniteholm"}};
       },
       Stage::log},
      {"an unlisted entry of another kind", settingsFor(false, false, false),
       [](FixtureContents& s) {
         // The same entry in a region that the log doesn't print, so it isn't reached.
         s.hidden["CliffM_TB_01"] = {
             {"Shuffle", true}, {"Region", "Debug"}, {"Location", "Graniteholm"}};
       },
       Stage::none},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureContents contents;
    c.change(contents);
    // Set to the next step before that step runs, so after an exception it names the step that
    // threw.
    Stage reached = Stage::construct;
    try {
      FixtureGame game(c.settings, contents);
      reached = Stage::shuffle;
      game.shuffle(1);
      reached = Stage::log;
      const TempDir dir("orvanta-treasures");
      game.treasures.printLog(dir.path());
      reached = Stage::none;
    } catch (const Error& e) {
      // Only Error is caught; any other exception leaves the test body and fails the test.
      EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(static_cast<int>(reached), static_cast<int>(c.failsAt));
  }
}

// A missing key must stop the run even while items-separately is off, when its value would change
// nothing. The braces matter: FixtureGame(settings) as a statement would declare a variable named
// settings.
TEST(TreasuresFixture, MissingSettingFails) {
  Settings settings = settingsFor(true, true, true);
  settings.erase("items-separate-hidden");
  EXPECT_THROW(FixtureGame{settings}, Error);
}

// ---------------------------------------------------------------- logs

std::vector<std::string> logLines(const fs::path& path) {
  const std::string text = readFile(path);
  // Checked apart because getline gives the same lines whether or not the last one ends with a
  // newline.
  EXPECT_TRUE(!text.empty() && text.back() == '\n') << path;
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void expectLines(const fs::path& path, const std::vector<std::string>& expected) {
  SCOPED_TRACE(path.filename().string());
  const std::vector<std::string> lines = logLines(path);
  for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
    EXPECT_EQ(i < lines.size() ? lines[i] : "<none>", i < expected.size() ? expected[i] : "<none>")
        << "line " << i + 1;
  }
}

// Expected lines are written column by column: 5 blanks, the location left-justified to 30,
// 5 blanks, [the NPC left-justified to 25], the old content right-justified to 30, [" <-- ", the
// new content left-justified to 30].
// clang-format off
const std::vector<std::string> kHiddenHead = {
    "==============", " HIDDEN ITEMS ", "==============", "", ""};
// The title has a blank on each side and the rules are as wide as the title with its blanks, 8
// characters here.
const std::vector<std::string> kChestsHead = {"========", " CHESTS ", "========", "", ""};
const std::vector<std::string> kNpcHead = {"===========", " NPC ITEMS ", "===========", "", ""};
// A region's heading is underlined to the length of its name, with two empty lines before and
// after it.
const std::vector<std::string> kCliftlands = {"", "", "Cliftlands", "----------", "", ""};
const std::vector<std::string> kSunlands = {"", "", "Sunlands", "--------", "", ""};
// Regions without any entry still get their heading. These five stand between Sunlands and
// Frostlands in every log.
const std::vector<std::string> kWoodlandsToCoastlands = {
    "", "", "Woodlands", "---------", "", "",
    "", "", "Highlands", "---------", "", "",
    "", "", "Flatlands", "---------", "", "",
    "", "", "Riverlands", "----------", "", "",
    "", "", "Coastlands", "----------", "", ""};
const std::vector<std::string> kFrostlands = {"", "", "Frostlands", "----------", "", ""};
// clang-format on

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(TreasuresLog, NothingShuffledHasNoArrows) {
  // The categories are on, but shuffle() isn't called: without a shuffle the log shows the old
  // contents alone.
  const FixtureGame game(settingsFor(true, true, true));
  const TempDir dir("orvanta-treasures");
  game.treasures.printLog(dir.path());

  // clang-format off
  expectLines(dir.path() / kLogs[0], concat({kHiddenHead, kCliftlands, {
      "",
      "     " "Graniteholm                   " "     " "                    500 Leaves",
      }, kSunlands, {
      "",
      "     " "Sandport                      " "     " "Spear of the Everlasting Sunrise",
      }, kWoodlandsToCoastlands, kFrostlands}));

  // Graniteholm, then Graniteholm again across an entry of another region (one group), then
  // Graniteholm Road, then Graniteholm after it (a new group). The test map is in no region.
  expectLines(dir.path() / kLogs[1], concat({kChestsHead, kCliftlands, {
      "",
      "     " "Graniteholm                   " "     " "                 Healing Grape",
      "     " "Graniteholm                   " "     " "                 Olive of Life",
      "",
      "     " "Graniteholm Road              " "     " "               Spurning Ribbon",
      "",
      "     " "Graniteholm                   " "     " "               Spurning Ribbon",
      }, kSunlands, {
      "",
      "     " "Sandport                      " "     " "                    120 Leaves",
      }, kWoodlandsToCoastlands, kFrostlands}));

  // The purchase without a reference entry, CliffM_SHOP_2, doesn't appear.
  expectLines(dir.path() / kLogs[2], concat({kNpcHead, kCliftlands, {
      "",
      "     " "Graniteholm                   " "     " "Aldric, Noble            "
          "               Spurning Ribbon",
      }, kSunlands, {
      "",
      "     " "Sandport                      " "     " "Vera, Merchant           "
          "             Herb of Awakening",
      "     " "Sandport                      " "     " "Vera, Merchant           "
          "Spear of the Everlasting Sunrise",
      }, kWoodlandsToCoastlands, kFrostlands, {
      "",
      "     " "Rimeholt                      " "     " "Old Bors                 "
          "                 Olive of Life",
      "     " "Rimeholt                      " "     " "Old Bors                 "
          "                          Soap",
      }}));
  // clang-format on
}

// Columns count characters, not bytes.
TEST(TreasuresLog, ColumnsCountCharacters) {
  FixtureContents contents;
  // The name has 11 characters but 12 bytes in UTF-8, so padding to 25 takes 14 blanks; counting
  // bytes would give 13.
  contents.shops["SnowM_SHOP_2"]["NPC"] = "Zo\u00eb, Weaver";
  const FixtureGame game(settingsFor(false, false, false), contents);
  const TempDir dir("orvanta-treasures");
  game.treasures.printLog(dir.path());
  const std::vector<std::string> lines = logLines(dir.path() / kLogs[2]);
  // Ends the test here if the log is empty, because back() needs at least one line.
  ASSERT_FALSE(lines.empty());
  // clang-format off
  EXPECT_EQ(lines.back(),
            "     " "Rimeholt                      " "     " "Zo\u00eb, Weaver              "
                "                          Soap");
  // clang-format on
}

// The two hidden items trade places: the arrow follows the old content, pushed right by a
// name longer than its column, and the new content is padded to 30.
TEST(TreasuresLog, ArrowsShowTheNewContent) {
  for (uint64_t seed = 1;; ++seed) {
    // Bounds the search: a pool of two either swaps or stays, so a swap should turn up long before
    // seed 64.
    ASSERT_LT(seed, 64u) << "the two hidden items never traded places";
    FixtureGame game(settingsFor(false, true, false));
    game.shuffle(seed);
    // One slot is enough to look at: with two records in the pool, the spear in this slot means
    // the money is in the other.
    if (game.field("CliffM_HI_01") != "ITM_SPEAR x1") continue;
    const TempDir dir("orvanta-treasures");
    game.treasures.printLog(dir.path());
    // clang-format off
    expectLines(dir.path() / kLogs[0], concat({kHiddenHead, kCliftlands, {
        "",
        "     " "Graniteholm                   " "     " "                    500 Leaves"
            " <-- " "Spear of the Everlasting Sunrise",
        }, kSunlands, {
        "",
        "     " "Sandport                      " "     " "Spear of the Everlasting Sunrise"
            " <-- " "500 Leaves                    ",
        }, kWoodlandsToCoastlands, kFrostlands}));
    // clang-format on
    // The other logs have no arrow.
    for (const char* log : {kLogs[1], kLogs[2]}) {
      // Chests and NPC items are switched off in this run, so nothing in their logs has new
      // content to show.
      for (const std::string& line : logLines(dir.path() / log)) {
        EXPECT_EQ(line.find("<--"), std::string::npos) << line;
      }
    }
    // The first seed with a swap settles the test; without this the loop would run on until the
    // assertion at its top fails.
    return;
  }
}

}  // namespace
}  // namespace orvanta
