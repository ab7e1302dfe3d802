// The nine game table classes: text records, items, objects, shops, stats blocks, starting
// items, support abilities, job-orb texts, ability sets and abilities.
#include <gtest/gtest.h>

#include <sstream>

#include "table_fixtures.h"
#include "tables/ability_tables.h"
#include "tables/game_schema.h"
#include "tables/job_tables.h"
#include "tables/text_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {
namespace {

using namespace package;

// A game text value: flags, history type, empty namespace, a 32-digit key, then the string.
TextProp gameText(std::string_view text) {
  // Both string lengths count the closing zero, hence 33 for the key and size + 1 for the text.
  // The text's length stands at offset 46 and the text at 50, so "New Game" makes a value of 59
  // bytes. The record tests below rely on these offsets.
  Bytes v = {0, 0, 0, 0, 0};
  le::append(v, 0, 4);
  le::append(v, 33, 4);
  for (int i = 0; i < 32; ++i) v.push_back(static_cast<uint8_t>('A' + i % 6));
  v.push_back(0);
  le::append(v, text.size() + 1, 4);
  appendBytes(v, text);
  v.push_back(0);
  return TextProp{v};
}

// Gives each stat a different value, base plus its position, so a value written to the wrong place
// shows. With base 7 the first stat is 7 and the twelfth 18.
Fields statsFields(int base) {
  Fields f;
  for (size_t i = 0; i < schema::kStatNames.size(); ++i) {
    f.push_back({schema::kStatNames[i], IntProp{base + static_cast<int>(i)}});
  }
  return f;
}

// One element of a job's support array; its encoded size of 70 bytes is what the parameter offsets
// in the support test build on.
Fields supportElement(const std::string& ability, int parameter) {
  return {{"Ability", NameProp{ability}}, {"Parameter", IntProp{parameter}}};
}

// One package pair per table, each with the few rows the tests touch.
std::vector<testing::FixtureFile> miniGame() {
  // Collects path and table in pairs; the loop at the end turns each into its .uasset and .uexp
  // files. The rows refer to one another by name, from ability to text for instance, so renaming a
  // row here means changing the rows that point to it.
  std::vector<std::pair<std::string, DataTable>> tables;

  DataTable text{.objectName = "GameTextEN", .rowStruct = "GameTextData"};
  for (const auto& [row, value] :
       std::vector<std::pair<std::string, std::string>>{{"TITLE_START_BUTTON", "New Game"},
                                                        {"ITEM_NAME_041", "Spurning Ribbon"},
                                                        {"ITEM_NAME_001", "Healing Grape"},
                                                        {"ABI_NAME_471", "Veteran Soldier"},
                                                        {"ABI_NAME_100", "Cross Strike"},
                                                        {"ABI_NAME_101", "Thunderclap"},
                                                        {"ABI_NAME_102", "Vim"},
                                                        {"ABI_NAME_103", "Hide"},
                                                        {"ABI_DETAIL_100", "Strikes with a sword."},
                                                        {"ABI_DETAIL_101", "Swings an axe twice."},
                                                        {"ABI_DETAIL_102", "Throws daggers."},
                                                        {"BAD_TEXT", "x"}}) {
    text.rows.push_back({row, {{schema::gametext::kText, gameText(value)}}});
  }
  tables.emplace_back("Local/EN/GameTextEN", text);

  DataTable talk{.objectName = "TalkData_EN", .rowStruct = "TalkData"};
  for (const char* job : {"Thief", "Warrior"}) {
    // The row names come from the schema, so the table holds the very rows that are looked up for
    // these two jobs.
    for (const std::string& row : schema::orbTextRows(*schema::jobByDisplay(job))) {
      talk.rows.push_back(
          {row, {{schema::talk::kText, ArrayProp{StrArray{{std::string("old text")}}}}}});
    }
  }
  tables.emplace_back("Local/EN/TalkData_EN", talk);

  DataTable items{.objectName = "ItemDB", .rowStruct = "ItemData"};
  for (const auto& [row, name, price] : std::vector<std::tuple<std::string, std::string, int>>{
           {"ITM_AC_041", "ITEM_NAME_041", 800}, {"ITM_CSM_001", "ITEM_NAME_001", 20}}) {
    // The sell price is half the buy price: 400 for the ribbon. It has to differ from 0 so that
    // the ribbon test can see it being cleared.
    items.rows.push_back({row,
                          {{schema::items::kNameId, NameProp{name}},
                           {schema::items::kSellPrice, IntProp{price / 2}},
                           {schema::items::kBuyPrice, IntProp{price}}}});
  }
  tables.emplace_back("Database/ItemDB", items);

  DataTable objects{.objectName = "ObjectData", .rowStruct = "ObjectData"};
  // Type 3 appears twice, the second time after a 4, so a change that stops at the first match is
  // noticed.
  for (int type : {0, 1, 2, 3, 4, 3}) {
    objects.rows.push_back(
        {"OBJ_" + std::to_string(objects.rows.size()),
         {{schema::objects::kObjectType, ByteProp{"None", static_cast<uint8_t>(type)}}}});
  }
  tables.emplace_back("Database/ObjectData", objects);

  DataTable shops{.objectName = "PurchaseItemTable", .rowStruct = "PurchaseItem"};
  // Ten rows that the thievery patch must change, and "Other_SHOP_1", which it must leave alone.
  for (const char* row : {"DesertF22_SHOP_FC_01_1", "DesertF22_SHOP_FC_02_1",
                          "DesertF22_SHOP_FC_03_1", "DesertS_SHOP_FC_10_1", "DesertS_SHOP_FC_11_1",
                          "PlainM_SHOP_FC_06_1", "PlainM_SHOP_FC_11_1", "PlainM_SHOP_FC_17_1",
                          "SnowM_SHOP_FC_01_1", "SnowM_SHOP_FC_02_1", "Other_SHOP_1"}) {
    shops.rows.push_back({row, {{schema::purchases::kProperSteal, IntProp{30}}}});
  }
  tables.emplace_back("Database/PurchaseItemTable", shops);

  DataTable pc{.objectName = "PlayableCharacterDB", .rowStruct = "PCData"};
  for (int i = 1; i <= 8; ++i) {
    // Character 1 has its first two slots in use. The others have a label in slot 0 with a count
    // of 0, and 5 pieces in slot 1, so the tests can tell whether a free slot is found by its
    // count or by its label.
    const std::vector<int32_t> counts =
        i == 1 ? std::vector<int32_t>{1, 1, 0, 0} : std::vector<int32_t>{0, 5, 0, 0};
    pc.rows.push_back(
        {std::to_string(i),
         {{schema::characters::kStats, StructProp{"Param", {}, statsFields(100 * i), {}}},
          {schema::characters::kItemLabels,
           ArrayProp{NameArray{{"ITM_CSM_001", "ITM_CSM_001", "None", "None"}}}},
          {schema::characters::kItemCounts, ArrayProp{IntArray{counts}}}}});
  }
  tables.emplace_back("Database/PlayableCharacterDB", pc);

  DataTable jobs{.objectName = "JobData", .rowStruct = "JobData"};
  for (const char* job : {"eTHIEF", "eFENCER"}) {
    jobs.rows.push_back(
        {job,
         {{schema::jobs::kStats, StructProp{"Param", {}, statsFields(7), {}}},
          {schema::jobs::kJPCost, ArrayProp{IntArray{{10, 20, 30, 40, 50, 60, 70, 80}}}},
          {schema::jobs::kSupport,
           ArrayProp{
               StructArray{"Support",
                           {},
                           {supportElement("BT_ABI_100", 1), supportElement("BT_ABI_101", 2),
                            supportElement("BT_ABI_102", 3), supportElement("BT_ABI_103", 4)}}}}}});
  }
  tables.emplace_back("Database/JobData", jobs);

  DataTable sets{.objectName = "AbilitySetData", .rowStruct = "AbilitySet"};
  namespace setSchema = schema::abilitySets;
  // The row below uses only the first enumerator. The others are added to the package's names by
  // hand, because patchMenuIcon writes an icon as an index into those names and "Enemy" needs
  // number 5.
  for (int i = 1; i <= 5; ++i) sets.names.push_back({schema::enumerator(setSchema::kIconEnum, i)});
  Fields set;
  for (size_t i = 0; i < 4; ++i) {
    set.push_back({setSchema::kAbilities[i], NameProp{"BT_ABI_10" + std::to_string(i)}});
  }
  set.push_back(
      {setSchema::kMenuIcon,
       ByteProp{setSchema::kIconEnum, NameRef(schema::enumerator(setSchema::kIconEnum, 1))}});
  sets.rows.push_back({"JOB00_ABI_01", set});
  tables.emplace_back("Database/AbilitySetData", sets);

  DataTable abilities{.objectName = "AbilityData", .rowStruct = "AbilityData"};
  namespace abilitySchema = schema::abilities;
  // As with the icons, enumerators that no row uses still have to be among the names, so that the
  // tests can switch an ability to another weapon.
  for (int i = 0; i <= 1; ++i) {
    abilities.names.push_back({schema::enumerator(abilitySchema::kCostTypeEnum, i)});
  }
  for (int i = 0; i <= 5; ++i) {
    abilities.names.push_back({schema::enumerator(abilitySchema::kWeaponEnum, i)});
  }
  // Adds one ability row with the first cost type and a ratio of 100. The weapon is an enumerator
  // number and counts only when depends is set.
  const auto ability = [&](const std::string& row, const std::string& name,
                           const std::string& detail, int cost, bool depends, int weapon) {
    abilities.rows.push_back(
        {row,
         {{abilitySchema::kDisplayName, NameProp{name}},
          {abilitySchema::kDetail, NameProp{detail}},
          {abilitySchema::kCostValue, IntProp{cost}},
          {abilitySchema::kCostType,
           ByteProp{abilitySchema::kCostTypeEnum,
                    NameRef(schema::enumerator(abilitySchema::kCostTypeEnum, 0))}},
          {abilitySchema::kDependWeapon, BoolProp{static_cast<uint8_t>(depends)}},
          {abilitySchema::kRestrictWeapon,
           ByteProp{abilitySchema::kWeaponEnum,
                    NameRef(schema::enumerator(abilitySchema::kWeaponEnum, weapon))}},
          {abilitySchema::kAbilityRatio, IntProp{100}}}});
  };
  ability("BT_ABI_100", "ABI_NAME_100", "ABI_DETAIL_100", 8, true, 0);
  ability("BT_ABI_101", "ABI_NAME_101", "ABI_DETAIL_101", 9, true, 3);
  // Carries a weapon but does not depend on it, the case in which getWeapon must answer nothing.
  ability("BT_ABI_102", "ABI_NAME_102", "ABI_DETAIL_102", 10, false, 2);
  ability("BT_ABI_103", "ABI_NAME_103", "ABI_DETAIL_102", 11, false, 5);
  // Four rows with one display name and the costs 20, 21, 22 and 23. The differing costs show
  // whether scaling starts from the first row or from each row's own cost.
  for (int i = 471; i <= 474; ++i) {
    ability("BT_ABI_" + std::to_string(i), "ABI_NAME_471", "ABI_DETAIL_100", 20 + i - 471, false,
            0);
  }
  tables.emplace_back("Database/AbilityData", abilities);

  std::vector<testing::FixtureFile> files;
  for (const auto& [path, table] : tables) {
    const PackagePair pair = writeDataTable(table);
    files.push_back({"Orvanta/Content/" + path + ".uasset", pair.uasset, true});
    files.push_back({"Orvanta/Content/" + path + ".uexp", pair.uexp, true});
  }
  return files;
}

// The nine tables of the mini game, opened in the run's order.
class Tables : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list. A table that takes
  // another one, such as items with text or jobs with abilities and talk, must be declared after
  // it.
  Tables()
      : rom(testing::makePak(miniGame())),
        text(rom, log),
        talk(rom, log),
        objects(rom, log),
        items(rom, text, log),
        pc(rom, items, log),
        shops(rom, log),
        abilities(rom, text, log),
        sets(rom, log),
        jobs(rom, abilities, talk, log) {}
  // Returns the stored bytes of one property, header included. For a plain property the header
  // takes 25 bytes, with the value's size at offset 16. The result is a view into the table, so
  // tests that compare before and after copy it first.
  ByteView record(const DATA& table, std::string_view row, std::string_view property) {
    return table.table.at(row).at(property);
  }

  // Declared first because the tables write to it while they are being built.
  std::ostringstream log;
  ROM rom;
  GAMETEXT text;
  TALKDATA talk;
  OBJECTS objects;
  ITEMS items;
  PC pc;
  SHOPS shops;
  ABILITYDATA abilities;
  ABILITYSETS sets;
  JOBDATA jobs;
};

// Fixes the exact wording and the load order, which follows the declarations in the fixture.
// Moving a member there changes this text.
TEST_F(Tables, EachTableAnnouncesItselfAsItLoads) {
  EXPECT_EQ(log.str(),
            "Loading data from GameTextEN\nLoading data from TalkData_EN\n"
            "Loading data from ObjectData\nLoading data from ItemDB\n"
            "Loading data from PlayableCharacterDB\nLoading data from PurchaseItemTable\n"
            "Loading data from Database/AbilityData\nLoading data from AbilitySetData\n"
            "Loading data from Database/JobData\n");
}

TEST_F(Tables, GameTextRecordsGrowWithTheirText) {
  EXPECT_EQ(text.getText("TITLE_START_BUTTON"), "New Game");
  text.patchText("TITLE_START_BUTTON", "RANDOMIZER");
  const ByteView r = record(text, "TITLE_START_BUTTON", schema::gametext::kText);
  // 25 bytes of header, 50 up to the text, then ten letters and a zero: 25 + 50 + 11 = 86. The
  // size field leaves out the header and holds 61, and the text's length at 25 + 46 = 71 holds 11.
  EXPECT_EQ(r.size(), 86u);
  EXPECT_EQ(le::getU(r, 16, 8), 61u);
  EXPECT_EQ(le::getU(r, 71, 4), 11u);
  EXPECT_EQ(text.getText("TITLE_START_BUTTON"), "RANDOMIZER");
  // U+2019 is stored as an apostrophe in game texts, kept as it is in talk texts.
  text.patchText("ITEM_NAME_001", "Thief\xE2\x80\x99s Grape");
  EXPECT_EQ(text.getText("ITEM_NAME_001"), "Thief's Grape");
  talk.patchText("TX_OBN_CLD_2J0000_0020", "Thief\xE2\x80\x99s");
  EXPECT_EQ(talk.getText("TX_OBN_CLD_2J0000_0020"), "Thief\xE2\x80\x99s");
}

// An array header is 33 bytes, as it also names the element type. The count follows at 33, the
// string's length at 37 and the text at 41. "abc" with its zero takes 4 bytes, so the record has
// 45 and its size field holds 45 - 33 = 12.
TEST_F(Tables, TalkTextRecordsGrowWithTheirTextAndKeepTheirCount) {
  const uint64_t count =
      le::getU(record(talk, "TX_OBD_CLD_2J0000_0010", schema::talk::kText), 33, 4);
  talk.patchText("TX_OBD_CLD_2J0000_0010", "abc");
  const ByteView r = record(talk, "TX_OBD_CLD_2J0000_0010", schema::talk::kText);
  EXPECT_EQ(r.size(), 45u);
  EXPECT_EQ(le::getU(r, 16, 8), 12u);
  EXPECT_EQ(le::getU(r, 37, 4), 4u);
  EXPECT_EQ(le::getU(r, 33, 4), count);
  EXPECT_EQ(talk.getText("TX_OBD_CLD_2J0000_0010"), "abc");
}

TEST_F(Tables, TextsThatCannotBeReadFail) {
  Row& row = text.table.at("BAD_TEXT");
  Bytes bad(row.at(schema::gametext::kText).begin(), row.at(schema::gametext::kText).end());
  // Offset 75 is the first byte of the text, after 25 bytes of header and 50 of value.
  bad[75] = 0xFF;  // not UTF-8
  // The text is the row's only property, hence position 0.
  row.replace(0, bad);
  EXPECT_THROW(text.getText("BAD_TEXT"), Error);
  // A negative length marks a string of 16-bit units, here two of them; getText must refuse this
  // form instead of reading it as bytes.
  le::set(bad, 71, static_cast<uint64_t>(-2), 4);  // 16-bit form
  row.replace(0, bad);
  EXPECT_THROW(text.getText("BAD_TEXT"), Error);
  EXPECT_THROW(text.getText("NO_SUCH_ROW"), Error);
}

TEST_F(Tables, ItemsAnswerNamesAndPrices) {
  // The item row holds only a text id, and the name itself comes from the text table.
  EXPECT_EQ(items.getName("ITM_AC_041"), "Spurning Ribbon");
  EXPECT_EQ(items.getBuyPrice("ITM_CSM_001"), 20u);
}

TEST_F(Tables, NoThiefChestsTurnsOnlyType3IntoType1) {
  objects.noThiefChests();
  std::vector<uint64_t> types;
  for (const auto& entry : objects.table)
    types.push_back(*objects.readByte(entry.name, schema::objects::kObjectType));
  EXPECT_EQ(types, (std::vector<uint64_t>{0, 1, 2, 1, 4, 1}));
}

// The value follows the 25-byte header. -15 is 0xFFFFFFF1, stored low byte first as F1 FF FF FF,
// while the row outside the list keeps its 30.
TEST_F(Tables, PerfectThieveryWritesMinus15IntoTheTenRows) {
  shops.perfectKeyItemThievery();
  for (const auto& entry : shops.table) {
    const ByteView value =
        record(shops, entry.name, schema::purchases::kProperSteal).subspan(25, 4);
    const bool key = entry.name != "Other_SHOP_1";
    EXPECT_EQ(Bytes(value.begin(), value.end()),
              key ? Bytes({0xF1, 0xFF, 0xFF, 0xFF}) : le::encode(30, 4))
        << entry.name;
  }
}

TEST_F(Tables, StatsAreReadAndWrittenByPosition) {
  // Copied, because the record is patched below and a view would not preserve the old bytes.
  const Bytes before(record(jobs, "eTHIEF", schema::jobs::kStats).begin(),
                     record(jobs, "eTHIEF", schema::jobs::kStats).end());
  StatsBlock stats = jobs.readStats("eTHIEF");
  ASSERT_EQ(stats.size(), 12u);
  EXPECT_EQ(stats[0], (std::pair<std::string, int64_t>{"HP", 7}));
  EXPECT_EQ(stats[11], (std::pair<std::string, int64_t>{"AGI", 18}));
  // Writing back what was just read must not change a byte.
  jobs.patchStats("eTHIEF", stats);
  const ByteView after = record(jobs, "eTHIEF", schema::jobs::kStats);
  EXPECT_EQ(Bytes(after.begin(), after.end()), before);
  // Another order of the same keys writes the values in that order.
  std::swap(stats[0], stats[1]);
  jobs.patchStats("eTHIEF", stats);
  EXPECT_EQ(jobs.readStats("eTHIEF")[0], (std::pair<std::string, int64_t>{"HP", 8}));
  // Character 3 starts at 300, and the fifth stat adds 4.
  EXPECT_EQ(pc.readStats("3")[4].second, 304);
  // One below and one above what four unsigned bytes can hold; both must be refused rather than
  // cut to fit.
  for (int64_t bad : {int64_t{-1}, int64_t{1} << 32}) {
    stats[5].second = bad;
    EXPECT_THROW(pc.patchStats("3", stats), Error) << bad;
  }
}

// A slot is free when its count is 0, whatever its label says. Character 1 gets the ribbon in slot
// 2, behind two grapes. Character 2 gets it in slot 0, where the old label is overwritten, and
// keeps the five in slot 1.
TEST_F(Tables, EveryCharacterStartsWithTheRibbonInItsFirstFreeSlot) {
  pc.startWithSpurningRibbon();
  // Labels are stored as indexes into the package's names, so the expected values are looked up
  // there.
  const uint64_t ribbon = pc.uasset.getIndex("ITM_AC_041");
  const uint64_t grape = pc.uasset.getIndex("ITM_CSM_001");
  const uint64_t none = pc.uasset.getIndex("None");
  EXPECT_EQ(pc.readArray("1", schema::characters::kItemLabels),
            (std::vector<uint64_t>{grape, grape, ribbon, none}));
  EXPECT_EQ(pc.readArray("1", schema::characters::kItemCounts),
            (std::vector<uint64_t>{1, 1, 1, 0}));
  EXPECT_EQ(pc.readArray("2", schema::characters::kItemLabels),
            (std::vector<uint64_t>{ribbon, grape, none, none}));
  EXPECT_EQ(pc.readArray("2", schema::characters::kItemCounts),
            (std::vector<uint64_t>{1, 5, 0, 0}));
  // The ribbon's sell price drops from 400 to 0 as part of the same call, through the items table
  // that PC was given.
  EXPECT_EQ(items.readInt("ITM_AC_041", schema::items::kSellPrice), 0u);
}

TEST_F(Tables, TheRibbonNeedsAFreeSlotEverywhere) {
  // Two calls fill both free slots of character 1. The third must fail even though the others
  // still have room.
  for (int i = 0; i < 4; ++i) {
    pc.startWithSpurningRibbon();  // the first character has two free slots, the others three
    if (i == 1) break;
  }
  EXPECT_THROW(pc.startWithSpurningRibbon(), Error);
}

TEST_F(Tables, SupportAbilitiesAreReadAndWrittenElementByElement) {
  EXPECT_EQ(jobs.readSupportArray("eTHIEF"),
            (std::vector<std::string>{"BT_ABI_100", "BT_ABI_101", "BT_ABI_102", "BT_ABI_103"}));
  const size_t length = record(jobs, "eTHIEF", schema::jobs::kSupport).size();
  // Reads the four parameters straight from the bytes, as readSupportArray returns only the
  // ability names.
  const auto parameters = [&] {
    const ByteView r = record(jobs, "eTHIEF", schema::jobs::kSupport);
    // The size at offset 53 covers the elements alone. They end the record, so counting back from
    // its end finds the first one.
    const size_t start = r.size() - le::getU(r, 53, 8);
    std::vector<uint64_t> out;
    // An element is 33 bytes for the ability, 29 for the parameter and 8 for the closing name, 70
    // in all. The parameter's value follows its own 25-byte header, at 33 + 25 = 58.
    for (size_t i = 0; i < 4; ++i) out.push_back(le::getU(r, start + 70 * i + 58, 4));
    return out;
  };
  const std::vector<std::string> turned = {"BT_ABI_103", "BT_ABI_102", "BT_ABI_101", "BT_ABI_100"};
  jobs.patchSupportArray("eTHIEF", turned);
  EXPECT_EQ(jobs.readSupportArray("eTHIEF"), turned);
  // Without a list of parameters the call writes 4 to 7 over the fixture's 1 to 4; the next call
  // passes its own.
  EXPECT_EQ(parameters(), (std::vector<uint64_t>{4, 5, 6, 7}));
  jobs.patchSupportArray("eTHIEF", turned, {3, 5, 6, 7});
  EXPECT_EQ(parameters(), (std::vector<uint64_t>{3, 5, 6, 7}));
  EXPECT_EQ(record(jobs, "eTHIEF", schema::jobs::kSupport).size(), length);
  // The array has four elements and keeps that number, so a shorter list is refused.
  EXPECT_THROW(jobs.patchSupportArray("eTHIEF", {"BT_ABI_100"}), Error);
  EXPECT_THROW(jobs.patchSupportArray("eTHIEF", {"A", "B", "C", "NOPE"}), Error);
  // The failed calls must leave the abilities as they were, with nothing half written.
  EXPECT_EQ(jobs.readSupportArray("eTHIEF"), turned);
}

// Follows the whole chain: the job's support array gives ability ids, those give text ids, and the
// text table gives the names that go into the talk rows. The long text lists the four names, and
// the two short ones take the first pair and the second pair.
TEST_F(Tables, TheThiefOrbNamesItsSupportSkills) {
  jobs.supportNameQOL("eTHIEF", "Thief");
  EXPECT_EQ(talk.getText("TX_OBD_CLD_2J0000_0010"),
            "You unlocked Thief as a secondary job!\nThe passive skills thee shall learn are\n"
            "\nCross Strike\nThunderclap\nVim\nHide");
  EXPECT_EQ(talk.getText("TX_OBN_CLD_2J0000_0020"), "Cross Strike, Thunderclap");
  EXPECT_EQ(talk.getText("TX_OBN_CLD_2J0000_0030"), "Vim, Hide");
  EXPECT_EQ(talk.getText("TX_OBN_MOD_2J0000_0020"), "old text");
  // The display name selects the talk rows, so one that belongs to no job must fail.
  EXPECT_THROW(jobs.supportNameQOL("eTHIEF", "Jester"), Error);
}

TEST_F(Tables, JPCostsAreAnIntegerArray) {
  EXPECT_EQ(jobs.readJPCosts("eFENCER"), (std::vector<uint64_t>{10, 20, 30, 40, 50, 60, 70, 80}));
  // The new costs are all different, so a shifted or reversed write would show.
  jobs.patchJPCosts("eFENCER", {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(jobs.readJPCosts("eFENCER"), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Tables, AbilitySetsNameFourAbilitiesAndAnIcon) {
  EXPECT_EQ(sets.getAbilityNames("JOB00_ABI_01"),
            (std::vector<std::string>{"BT_ABI_100", "BT_ABI_101", "BT_ABI_102", "BT_ABI_103"}));
  const std::vector<std::string> turned = {"BT_ABI_103", "BT_ABI_102", "BT_ABI_101", "BT_ABI_100"};
  sets.patchAbilityNames("JOB00_ABI_01", turned);
  EXPECT_EQ(sets.getAbilityNames("JOB00_ABI_01"), turned);
  // A set has four ability slots, and a list of any other length has no clear place to go.
  EXPECT_THROW(sets.patchAbilityNames("JOB00_ABI_01", {"BT_ABI_100"}), Error);
  sets.patchMenuIcon("JOB00_ABI_01", "Enemy");
  // The stored value is a name index and not the enumerator's number 5, so it is compared with the
  // index of that name.
  EXPECT_EQ(sets.readByte("JOB00_ABI_01", schema::abilitySets::kMenuIcon),
            sets.uasset.getIndex("EABILITY_ICON_TYPE::NewEnumerator5"));
  EXPECT_THROW(sets.patchMenuIcon("JOB00_ABI_01", "Fancy"), Error);
}

TEST_F(Tables, AbilitiesAnswerWeaponsCostsAndTexts) {
  EXPECT_EQ(abilities.getWeapon("BT_ABI_100"), "sword");
  EXPECT_EQ(abilities.getWeapon("BT_ABI_101"), "axe");
  EXPECT_EQ(abilities.getWeapon("BT_ABI_102"), std::nullopt);  // no weapon dependency
  abilities.patchWeapon("BT_ABI_100", "bow");
  EXPECT_EQ(abilities.getWeapon("BT_ABI_100"), "bow");
  EXPECT_THROW(abilities.patchWeapon("BT_ABI_100", "spoon"), Error);

  abilities.patchSP("BT_ABI_100", 33);
  EXPECT_EQ(abilities.getSP("BT_ABI_100"), 33u);
  // After the price change the cost type must still be SP, or the 33 would be charged as something
  // else.
  EXPECT_EQ(abilities.readByte("BT_ABI_100", schema::abilities::kCostType), abilities.costSpIndex);
  abilities.patchRatio("BT_ABI_100", 150);
  EXPECT_EQ(abilities.getRatio("BT_ABI_100"), 150u);
  EXPECT_EQ(abilities.getDisplay("BT_ABI_101"), "Thunderclap");
  // Points the ability at another text row without touching the text itself.
  abilities.patchDetailName("BT_ABI_101", "ABI_DETAIL_100");
  EXPECT_EQ(abilities.getDetail("BT_ABI_101"), "Strikes with a sword.");
  // Writes into the row the ability now points to, ABI_DETAIL_100. Other abilities that use this
  // row show the new text too.
  abilities.patchDetail("BT_ABI_101", "It\xE2\x80\x99s new.");
  EXPECT_EQ(text.getText("ABI_DETAIL_100"), "It's new.");
}

TEST_F(Tables, VeteranSoldierCostScalesFromTheFirstRow) {
  abilities.scaleVetsCost(3);
  // The first row's 20 times 3 is 60, and the other rows get the same 60 instead of 63, 66 and 69.
  for (int i = 471; i <= 474; ++i) EXPECT_EQ(abilities.getSP("BT_ABI_" + std::to_string(i)), 60u);
  // With the name changed, a second call must leave the cost at 60 and not raise it to 180.
  text.patchText("ABI_NAME_471", "Veteran soldier");
  abilities.scaleVetsCost(3);
  EXPECT_EQ(abilities.getSP("BT_ABI_474"), 60u);
}

TEST_F(Tables, WeaponWordsInDescriptionsKeepTheirArticle) {
  struct Case {
    const char* before;
    const char* oldWeapon;
    const char* newWeapon;
    const char* after;
  };
  // The article follows the new word, so "a sword" becomes "an axe" and "an axe" becomes "a bow".
  // Each mention is replaced, and a plural keeps its ending. In the last two cases nothing may
  // change, because the weapon stays the same or is not mentioned.
  const Case cases[] = {
      {"Cuts with a sword, then a sword again.", "sword", "axe",
       "Cuts with an axe, then an axe again."},
      {"Swings an axe twice.", "axe", "bow", "Swings a bow twice."},
      {"Throws daggers.", "dagger", "staff", "Throws staffs."},
      {"Cuts with a sword.", "sword", "sword", "Cuts with a sword."},
      {"Casts a spell.", "sword", "bow", "Casts a spell."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    // Each case writes its own text into the same row first, so none depends on the one before.
    text.patchText("ABI_DETAIL_100", c.before);
    const Bytes untouched(record(text, "ABI_DETAIL_100", schema::gametext::kText).begin(),
                          record(text, "ABI_DETAIL_100", schema::gametext::kText).end());
    abilities.patchPhysicalDetail("BT_ABI_100", c.oldWeapon, c.newWeapon);
    EXPECT_EQ(abilities.getDetail("BT_ABI_100"), c.after);
    // Where the text should stay the same, the whole record is compared as well, which also
    // catches a change in its header or key.
    if (std::string(c.before) == c.after) {
      const ByteView now = record(text, "ABI_DETAIL_100", schema::gametext::kText);
      EXPECT_EQ(Bytes(now.begin(), now.end()), untouched);
    }
  }
}

// Builds its own archive, as the fixture would open the complete tables. The one row holds a plain
// number, so no icon enumerator gets into the package's names and the constructor's lookup fails.
TEST(TablesOpening, MissingEnumeratorsFailConstruction) {
  DataTable sets{.objectName = "AbilitySetData", .rowStruct = "AbilitySet"};
  sets.rows.push_back({"JOB00_ABI_01", {{"X", IntProp{1}}}});
  const PackagePair pair = writeDataTable(sets);
  ROM rom(testing::makePak({{"G/AbilitySetData.uasset", pair.uasset, false},
                            {"G/AbilitySetData.uexp", pair.uexp, false}}));
  std::ostringstream log;
  // Caught by hand because the message is checked, not only the type of the exception.
  try {
    ABILITYSETS table(rom, log);
    FAIL() << "opened";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "EABILITY_ICON does not exist in this uasset");
  }
}

}  // namespace
}  // namespace orvanta
