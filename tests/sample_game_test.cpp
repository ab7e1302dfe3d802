// The sample game: its nine tables decode and rebuild unchanged, its archives are sound, the
// console edition's update archive supplies the newest tables, the bytes never vary, and the
// reference data files in json/ describe exactly what the tables hold.
//
// The files in json/ are written by the sample game's own code. After changing the sample
// game, regenerate them with
//   orvanta-tests --gtest_also_run_disabled_tests --gtest_filter='*WriteReferenceData*'
#include "sample/sample_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "archive/pak_tools.h"
#include "archive/rom.h"
#include "asset/data.h"
#include "cli_runner.h"
#include "sample/sample_content.h"
#include "support/hjson.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

namespace objectSchema = schema::objects;
namespace purchaseSchema = schema::purchases;

// Most tests look at the tables; their games carry few other entries and are built once per
// test program and edition. Two tests build scale 1 in full.
constexpr size_t kOtherEntries = 800;

// Each static is built the first time its edition is asked for, so a filtered run pays only for
// the editions it uses. Callers share one const object for the rest of the program.
const SampleGame& game(Edition edition) {
  if (edition == Edition::pc) {
    static const SampleGame pc = buildSampleGame(Edition::pc, 1, kOtherEntries);
    return pc;
  }
  static const SampleGame console = buildSampleGame(Edition::console, 1, kOtherEntries);
  return console;
}

// What the full-size check wants of a base archive.
void expectFullBulk(ROM& base, Edition edition) {
  EXPECT_EQ(base.baseDir, "../../../");
  EXPECT_GE(base.entries().size(), 30000u);
  // Comparing with an empty vector, rather than testing for emptiness, makes gtest print the
  // reported problems when the check fails.
  EXPECT_EQ(checkPak(base), std::vector<std::string>{});
  // Every entry counts once as stored or compressed. The empty count overlaps both, so the three
  // do not add up to the number of entries.
  size_t stored = 0, compressed = 0, empty = 0;
  for (const PakEntry& e : base.entries()) {
    (e.isComp != 0 ? compressed : stored) += 1;
    empty += e.decompSize == 0;
    EXPECT_TRUE(e.name.starts_with(sampleContentRoot(edition)) || e.name.starts_with("Engine/") ||
                e.name.find("/Config/") != std::string_view::npos)
        << e.name;
  }
  // Lower bounds rather than exact numbers, so the content can change without touching this check
  // as long as both storage forms and empty files stay well represented.
  EXPECT_GT(stored, 5000u);
  EXPECT_GT(compressed, 5000u);
  EXPECT_GT(empty, 1000u);
}

// The edition's archives opened as the program opens them: the base archive with its updates.
std::unique_ptr<ROM> open(Edition edition, bool withUpdates = true) {
  const SampleGame& g = game(edition);
  std::vector<Bytes> updates;
  if (withUpdates) {
    // Archive 0 is the base, so the updates start at index 1. An edition with a single archive
    // gets an empty list, and withUpdates then makes no difference.
    for (size_t i = 1; i < g.archives.size(); ++i) updates.push_back(g.archives[i].bytes);
  }
  return std::make_unique<ROM>(g.archives[0].bytes, std::move(updates));
}

// The nine tables of one ROM, decoded.
struct Tables {
  // Decodes every table of the schema up front, so a table that cannot be read fails the test here
  // and not at its first use. update() takes no ROM argument, so the ROM given here has to outlive
  // this object.
  explicit Tables(ROM& rom) {
    for (const schema::TablePath& t : schema::kTables) {
      tables.emplace(t.name, std::make_unique<DATA>(rom, std::string(t.name), log));
    }
  }
  // at() throws for a table that is not in schema::kTables, where the map's own operator[] would
  // insert a null pointer to dereference.
  DATA& operator[](const schema::TablePath& table) { return *tables.at(table.name); }

  // Declared before tables and therefore destroyed after it, so the stream outlives every DATA
  // that was handed a reference to it.
  std::ostringstream log;
  // The keys are views of the names in schema::kTables, not copies of them.
  std::map<std::string_view, std::unique_ptr<DATA>> tables;
};

// The eight bytes at offset 8 of a record are a reference into the package's own name table, so
// the record must come from this same table; with another package the index would give an
// unrelated name.
std::string typeOf(const DATA& table, ByteView record) {
  return table.uasset.getName(DATA::readOffset(record, 8, 8));
}

// The string of a game text record (8-bit form).
std::string gameText(const DATA& text, const std::string& row) {
  const ByteView record = text.table.at(row).at(schema::gametext::kText);
  // The signed 4-byte length at offset 71 counts the closing zero byte, and the characters start
  // at 75. "NEW GAME" has 8 characters, so the length is 9 and bytes 75 to 82 are returned. The
  // length must be at least 1, which stands for an empty text.
  const auto n = static_cast<size_t>(le::getS(record, 71, 4));
  return std::string(record.begin() + 75, record.begin() + 75 + static_cast<ptrdiff_t>(n) - 1);
}

// Works like gameText, but in this table the length and the characters lie 34 bytes earlier, at 37
// and 41. The length again includes the closing zero, which is cut off.
std::string talkText(const DATA& talk, const std::string& row) {
  const ByteView record = talk.table.at(row).at(schema::talk::kText);
  const auto n = static_cast<size_t>(le::getS(record, 37, 4));
  return std::string(record.begin() + 41, record.begin() + 41 + static_cast<ptrdiff_t>(n) - 1);
}

// Keeps the table's own order, which lets callers check the order of the rows as well as their
// presence.
std::vector<std::string> rowNames(const DATA& table) {
  std::vector<std::string> names;
  for (const auto& entry : table.table) names.emplace_back(entry.name);
  return names;
}

// Gives the weapon word an ability requires, or an empty string if it depends on no weapon.
// weaponField maps the reference files to the same form, so the two results can be compared
// directly.
std::string weaponOf(const DATA& abilities, const std::string& row) {
  if (!abilities.readBool(row, schema::abilities::kDependWeapon)) return "";
  // The stored value is a reference to the enumerator's name, not its ordinal. Each ordinal is
  // therefore turned into its enumerator name and then into this package's index before comparing.
  const uint64_t ref = *abilities.readByte(row, schema::abilities::kRestrictWeapon);
  for (size_t w = 0; w < schema::abilities::kWeaponWords.size(); ++w) {
    const std::string enumerator =
        schema::enumerator(schema::abilities::kWeaponEnum, static_cast<int>(w));
    if (ref == abilities.uasset.getIndex(enumerator))
      return std::string(schema::abilities::kWeaponWords[w]);
  }
  // Differs from the empty string, so an unknown enumerator is not mistaken for an ability without
  // a weapon.
  return "?";
}

// The reference files write a boolean in place of a weapon word where no weapon is needed. It
// becomes the empty string that weaponOf returns for the same case.
std::string weaponField(const ordered_json& entry) {
  return entry.at("Weapon").is_boolean() ? "" : entry.at("Weapon").get<std::string>();
}

const ordered_json& reference(const std::string& file) {
  // Generated once and kept for the whole program, so the returned references stay valid.
  // Returning a reference into a temporary result would leave it dangling.
  static const auto data = sampleReferenceData();
  for (const auto& [name, content] : data) {
    if (name == file) return content;
  }
  // A misspelt file name ends the test with its name in the message.
  throw Error("no reference file " + file);
}

// Holds no state; it only gives TEST_P a suite that runs each of its tests once per edition.
class SampleEditions : public ::testing::TestWithParam<Edition> {};

// Supplies the last part of the test name, as in
// Both/SampleEditions.TablesResolveDecodeAndRebuildUnchanged/Pc. gtest accepts only letters,
// digits and underscores here, and the names must be unique.
std::string editionName(const ::testing::TestParamInfo<Edition>& edition) {
  return edition.param == Edition::pc ? "Pc" : "Console";
}

INSTANTIATE_TEST_SUITE_P(Both, SampleEditions, ::testing::Values(Edition::pc, Edition::console),
                         editionName);

// ---------------------------------------------------------------- archives and tables

TEST_P(SampleEditions, TablesResolveDecodeAndRebuildUnchanged) {
  std::unique_ptr<ROM> rom = open(GetParam());
  const std::string root = sampleContentRoot(GetParam());
  std::ostringstream candidates;
  // Sends what the ROM prints into a local stream, so the lookups below that are meant to fail do
  // not clutter the test's output. The text itself is not checked.
  rom->setOutput(candidates);
  for (const schema::TablePath& t : schema::kTables) {
    // A table's schema name must be specific enough to resolve to one entry, and that entry must
    // be the schema's path under the edition's content root.
    EXPECT_EQ(rom->getFullPath(std::string(t.name) + ".uexp"),
              root + std::string(t.entry) + ".uexp");
  }
  // The second JobData and AbilityData make the bare names ambiguous.
  EXPECT_THROW(rom->getFullPath("JobData.uasset"), Error);
  EXPECT_THROW(rom->getFullPath("AbilityData.uexp"), Error);

  Tables tables(*rom);
  for (const schema::TablePath& t : schema::kTables) {
    SCOPED_TRACE(t.name);
    DATA& table = tables[t];
    EXPECT_GT(table.table.size(), 0u);
    // Nothing was edited, so rebuilding must give back the original bytes. The ROM shows this by
    // marking neither half of the package as patched.
    table.update();
    EXPECT_FALSE(rom->isPatched(root + std::string(t.entry) + ".uasset"));
    EXPECT_FALSE(rom->isPatched(root + std::string(t.entry) + ".uexp"));
  }
  // Covers all files the ROM has cached, so a patch that landed on some path other than the
  // table's own two is noticed too.
  for (const CachedFile& file : rom->data()) EXPECT_FALSE(file.isPatched) << file.path;
}

TEST(SampleGame, ScaleOneHoldsTheFullBulk) {
  // Without the kOtherEntries argument the game is built in full, which is why this test does not
  // use the cached one. The console edition gets the same check in CommandWritesTheEditionsLayout.
  const SampleGame full = buildSampleGame(Edition::pc);
  // Must stop the test on failure, since the next line indexes the first archive.
  ASSERT_EQ(full.archives.size(), 1u);
  ROM base(full.archives[0].bytes);
  expectFullBulk(base, Edition::pc);
}

TEST(SampleGame, UpdateArchiveSuppliesTheNewestTables) {
  std::unique_ptr<ROM> updated = open(Edition::console);
  // The same console game without its update, to show that the differences below really come from
  // the update archive and are not already in the base.
  std::unique_ptr<ROM> baseOnly = open(Edition::console, false);
  std::unique_ptr<ROM> pc = open(Edition::pc);
  std::ostringstream log;
  const std::string textName(schema::gametext::kTable.name), itemName(schema::items::kTable.name);
  const DATA newText(*updated, textName, log), oldText(*baseOnly, textName, log);
  // The two versions differ only in the case of one letter, so the comparison has to be exact.
  EXPECT_EQ(gameText(newText, "ABI_NAME_BT_ABI_471"), "Veteran Soldier");
  EXPECT_EQ(gameText(oldText, "ABI_NAME_BT_ABI_471"), "Veteran soldier");
  const DATA newItems(*updated, itemName, log), oldItems(*baseOnly, itemName, log);
  EXPECT_EQ(newItems.readInt("ITM_AC_041", schema::items::kSellPrice), 2500u);
  EXPECT_EQ(oldItems.readInt("ITM_AC_041", schema::items::kSellPrice), 3000u);
  // Through the update, the console edition reads the same tables as the PC edition.
  for (const schema::TablePath& t : schema::kTables) {
    // Both halves are compared as raw bytes: the names in .uasset and the records in .uexp. That
    // is stricter than comparing decoded values, and it lets tests of table contents use the PC
    // edition alone.
    for (const char* ext : {".uasset", ".uexp"}) {
      const std::string name = std::string(t.name) + ext;
      EXPECT_EQ(*updated->extractFile(name), *pc->extractFile(name)) << name;
    }
  }
  // A file only the update archive holds is not part of the game.
  EXPECT_EQ(updated->extractFile("SK_Costume_0001.uasset"), std::nullopt);
}

TEST(SampleGame, SameBytesEveryTime) {
  for (Edition edition : {Edition::pc, Edition::console}) {
    // A fresh build compared with the one game() keeps. Anything that varies between two builds in
    // one process, such as the clock or unseeded random numbers, would show up here.
    const SampleGame again = buildSampleGame(edition, 1, kOtherEntries);
    const SampleGame& first = game(edition);
    EXPECT_EQ(again.paksFolder, first.paksFolder);
    // The loop indexes both lists with one counter, so unequal lengths must end the test first.
    ASSERT_EQ(again.archives.size(), first.archives.size());
    for (size_t i = 0; i < again.archives.size(); ++i) {
      EXPECT_EQ(again.archives[i].fileName, first.archives[i].fileName);
      // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing whole archives
      // byte by byte.
      EXPECT_TRUE(again.archives[i].bytes == first.archives[i].bytes) << again.archives[i].fileName;
    }
  }
}

TEST(SampleGame, CommandWritesTheEditionsLayout) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("orvanta-sample-" + std::to_string(::getpid()));
  // Ids are reused, so a folder left by an earlier process may still exist and must not mix with
  // the new output.
  std::filesystem::remove_all(dir);
  const testing::CliResult result =
      testing::runCli("sample-game --out " + dir.string() + " --edition console");
  EXPECT_EQ(result.status, 0) << result.out;
  const auto paks = dir / "RomFS/Vessamir/Content/Paks";
  // The output must be exactly the folder of the archives and a newline, so a script can use it as
  // a path.
  EXPECT_EQ(result.out, paks.string() + "\n");
  // The command writes scale 1 in full.
  ROM update(paks / "Vessamir-Switch_0_P.pak");
  EXPECT_EQ(checkPak(update), std::vector<std::string>{});
  ROM base(paks / "Vessamir-Switch.pak");
  expectFullBulk(base, Edition::console);
  // An unknown edition and a scale of zero must be refused with a nonzero exit status.
  EXPECT_NE(testing::runCli("sample-game --out " + dir.string() + " --edition wii").status, 0);
  EXPECT_NE(testing::runCli("sample-game --out " + dir.string() + " --scale 0").status, 0);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- what the program reads

TEST(SampleGame, HoldsEverythingTheProgramReads) {
  // The PC edition is enough here, since UpdateArchiveSuppliesTheNewestTables shows that the
  // console edition reads identical table files.
  std::unique_ptr<ROM> rom = open(Edition::pc);
  Tables t(*rom);
  DATA& text = t[schema::gametext::kTable];
  DATA& abilities = t[schema::abilities::kTable];
  DATA& sets = t[schema::abilitySets::kTable];
  DATA& jobs = t[schema::jobs::kTable];
  DATA& objectData = t[objectSchema::kTable];
  DATA& purchaseData = t[purchaseSchema::kTable];
  DATA& itemData = t[schema::items::kTable];
  DATA& characterData = t[schema::characters::kTable];

  // Bulk.
  EXPECT_GE(text.table.size(), 20000u);
  EXPECT_GE(objectData.table.size(), 2000u);
  EXPECT_GE(purchaseData.table.size(), 600u);
  EXPECT_GE(itemData.table.size(), 500u);
  EXPECT_GE(abilities.table.size(), 1500u);

  EXPECT_EQ(gameText(text, "TITLE_START_BUTTON"), "NEW GAME");

  // Jobs in the order of the schema; four support abilities, EM in a base job's array but not
  // first; eight JP costs.
  std::vector<std::string> jobRows;
  for (const schema::Job& job : schema::kJobs) jobRows.emplace_back(job.row);
  EXPECT_EQ(rowNames(jobs), jobRows);
  const uint64_t none = jobs.uasset.getIndex("None");
  for (size_t j = 0; j < jobRows.size(); ++j) {
    SCOPED_TRACE(jobRows[j]);
    EXPECT_EQ(jobs.readArray(jobRows[j], schema::jobs::kJPCost).size(), 8u);
    // The element data splits at the "None" reference into exactly four elements.
    const ByteView record = jobs.table.at(jobRows[j]).at(schema::jobs::kSupport);
    // The record stores the size of its element data in the 8 bytes at offset 53, and that data
    // lies at the very end of the record. Taking the last size bytes skips the header without
    // knowing its length.
    const auto size = static_cast<size_t>(DATA::readOffset(record, 53, 8));
    const ByteView elements = record.subspan(record.size() - size);
    std::vector<std::string> support;
    size_t start = 0;
    // Looks for the reference at every byte, because elements have no fixed size and need not
    // start at a multiple of 8.
    for (size_t at = 0; at + 8 <= elements.size(); ++at) {
      if (le::getU(elements, at, 8) != none) continue;
      // The name of the ability sits 25 bytes into its element, after that property's own header.
      support.push_back(jobs.uasset.getName(le::getU(elements, start + 25, 8)));
      start = at + 8;
      // Together with the loop's own step this skips the 8-byte reference. One found at offset 100
      // sets start to 108 and at to 107, and the next pass begins at 108.
      at += 7;
    }
    // The last reference must end exactly where the data ends, so no bytes are left outside an
    // element.
    EXPECT_EQ(start, elements.size());
    ASSERT_EQ(support.size(), 4u);
    for (const std::string& ability : support) {
      EXPECT_FALSE(
          gameText(text, abilities.readName(ability, schema::abilities::kDisplayName)).empty());
    }
    const auto em = std::find(support.begin(), support.end(), "BT_ABI_249");
    // Compares two truth values, so it fails both when the ability is missing from this job and
    // when any other job has it.
    EXPECT_EQ(em != support.end(), jobRows[j] == "ePROFESSOR");
    if (em != support.end()) {
      EXPECT_NE(em, support.begin());
    }
  }

  // Characters 1 to 8, each with a free starting-item slot; the ribbon's name is in the item
  // table's package and not yet in the character table's.
  for (int i = 1; i <= 8; ++i) {
    // The rows are named by plain decimal numbers, "1" to "8". A count of zero marks the free
    // slot.
    const auto counts = characterData.readArray(std::to_string(i), schema::characters::kItemCounts);
    EXPECT_NE(std::find(counts.begin(), counts.end(), 0u), counts.end()) << i;
  }
  // Walks the name table and returns a plain bool, so it can test for absence as well as presence.
  // A reference is an index into one package's table, so a name present in the item table is of no
  // use to the character table.
  auto hasEntry = [](const DATA& table, const std::string& name) {
    for (const auto& entry : table.uasset.entries()) {
      if (entry.name == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasEntry(itemData, "ITM_AC_041"));
  EXPECT_FALSE(hasEntry(characterData, "ITM_AC_041"));
  EXPECT_EQ(gameText(text, itemData.readName("ITM_AC_041", schema::items::kNameId)),
            "Spurning Ribbon");

  // The named abilities, with their texts.
  for (int k = 0; k < 4; ++k) {
    // Rows 471 to 474 are four separate abilities that share one display name.
    const std::string row = "BT_ABI_" + std::to_string(471 + k);
    EXPECT_EQ(gameText(text, abilities.readName(row, schema::abilities::kDisplayName)),
              "Veteran Soldier");
  }
  for (const char* rune : {"BT_ABI_397", "BT_ABI_401", "BT_ABI_405", "BT_ABI_409", "BT_ABI_413",
                           "BT_ABI_417", "BT_ABI_FIRE", "BT_ABI_ICE", "BT_ABI_THUNDER",
                           "BT_ABI_WIND", "BT_ABI_LIGHT", "BT_ABI_DARK"}) {
    EXPECT_NE(abilities.table.find(rune), nullptr) << rune;
  }
  std::set<std::string> firstAbilities;
  // Only rows beginning with "JOB" are job skill sets; the table also holds other sets, such as
  // the capture sets.
  for (const auto& entry : sets.table) {
    if (entry.name.starts_with("JOB"))
      firstAbilities.insert(
          sets.readName(std::string(entry.name), schema::abilitySets::kAbilities[0]));
  }
  for (const char* banned :
       {"BT_ABI_025", "BT_ABI_313", "BT_ABI_021", "BT_ABI_121", "BT_ABI_421", "BT_ABI_029",
        "BT_ABI_065", "BT_ABI_101", "BT_ABI_137", "BT_ABI_173", "BT_ABI_209", "BT_ABI_245",
        "BT_ABI_281", "BT_ABI_317", "BT_ABI_353", "BT_ABI_389", "BT_ABI_425"}) {
    // Each is the first ability of a job skill set, so the exclusion has work to do.
    EXPECT_TRUE(firstAbilities.contains(banned)) << banned;
  }
  // Every ability names existing texts; some descriptions carry weapon words with articles.
  std::set<std::string> details;
  for (const auto& entry : abilities.table) {
    const std::string row(entry.name);
    EXPECT_NO_THROW(gameText(text, abilities.readName(row, schema::abilities::kDisplayName)))
        << row;
    // A missing description throws here and ends the test, while a missing display name above is
    // recorded against its row and the loop goes on.
    details.insert(gameText(text, abilities.readName(row, schema::abilities::kDetail)));
  }
  auto described = [&](const std::string& words) {
    return std::any_of(details.begin(), details.end(),
                       [&](const std::string& d) { return d.find(words) != std::string::npos; });
  };
  EXPECT_TRUE(described("a sword"));
  EXPECT_TRUE(described("an axe"));
  EXPECT_TRUE(described("daggers"));

  // The enumerators the table classes resolve at construction.
  for (int w = 0; w < 6; ++w) {
    EXPECT_NO_THROW(
        abilities.uasset.getIndex(schema::enumerator(schema::abilities::kWeaponEnum, w)));
  }
  EXPECT_NO_THROW(abilities.uasset.getIndex(
      schema::enumerator(schema::abilities::kCostTypeEnum, schema::abilities::kCostSP)));
  // Icons are numbered from 1, unlike the weapon enumerators above, which start at 0.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NO_THROW(sets.uasset.getIndex(schema::enumerator(schema::abilitySets::kIconEnum, i)));
  }

  // Field objects of every kind, money among the chests.
  std::map<uint64_t, size_t> types;
  size_t money = 0;
  for (const auto& entry : objectData.table) {
    const std::string row(entry.name);
    const uint64_t type = *objectData.readByte(row, objectSchema::kObjectType);
    ++types[type];
    // The money flag is read only for rows that hold treasure, so a row without treasure does not
    // add to the count.
    if (type != objectSchema::kNoTreasure && objectData.readBool(row, objectSchema::kIsMoney))
      ++money;
  }
  // Indexing the map adds a zero for a kind that never occurred, so the check fails with the
  // kind's number instead of throwing.
  for (uint64_t type : {0, 1, 2, 3, 4, 5}) EXPECT_GT(types[type], 0u) << type;
  EXPECT_GT(money, 20u);

  // Goods with and without an arrival status; the ten rows of perfect thievery.
  size_t npc = 0;
  for (const auto& entry : purchaseData.table) {
    npc += purchaseData.readInt(std::string(entry.name), purchaseSchema::kArrivalStatus) != 0;
  }
  EXPECT_GT(npc, 100u);
  // Together with the bound above, this requires goods of both sorts: some with an arrival status
  // and at least one without.
  EXPECT_LT(npc, purchaseData.table.size());
  for (const char* row :
       {"DesertF22_SHOP_FC_01_1", "DesertF22_SHOP_FC_02_1", "DesertF22_SHOP_FC_03_1",
        "DesertS_SHOP_FC_10_1", "DesertS_SHOP_FC_11_1", "PlainM_SHOP_FC_06_1",
        "PlainM_SHOP_FC_11_1", "PlainM_SHOP_FC_17_1", "SnowM_SHOP_FC_01_1", "SnowM_SHOP_FC_02_1"}) {
    // Only asks that the row exists and has the property; its value is left open.
    EXPECT_NO_THROW(purchaseData.readInt(row, purchaseSchema::kProperSteal)) << row;
  }

  // The job-orb texts of all twelve orb codes.
  for (const schema::Job& job : schema::kJobs) {
    // A job can have several text rows. A missing row throws in talkText, and an empty text fails
    // the check.
    for (const std::string& row : schema::orbTextRows(job)) {
      EXPECT_FALSE(talkText(t[schema::talk::kTable], row).empty()) << row;
    }
  }

  // Every type of the codec, and bytes of both sizes, beyond what the program touches.
  std::set<std::string> propertyTypes, elementTypes;
  std::set<uint64_t> byteSizes;
  for (const schema::TablePath& path : schema::kTables) {
    const DATA& table = t[path];
    for (const auto& entry : table.table) {
      for (size_t i = 0; i < entry.row.size(); ++i) {
        const ByteView record = entry.row.record(i);
        const std::string type = typeOf(table, record);
        propertyTypes.insert(type);
        if (type == "ArrayProperty") {
          // For arrays, the 8 bytes at offset 24 name the type of the elements.
          elementTypes.insert(table.uasset.getName(DATA::readOffset(record, 24, 8)));
        }
        // Offset 16 holds the size of the value. A byte property is either 1 byte, a plain number,
        // or 8 bytes, a reference to an enumerator's name.
        if (type == "ByteProperty") byteSizes.insert(DATA::readOffset(record, 16, 8));
      }
    }
  }
  // Compares whole sets, so a type that newly appears in the sample tables fails just as a lost
  // one does, and the list must then be extended.
  EXPECT_EQ(propertyTypes,
            (std::set<std::string>{"ArrayProperty", "BoolProperty", "ByteProperty", "EnumProperty",
                                   "IntProperty", "NameProperty", "ObjectProperty",
                                   "StructProperty", "TextProperty"}));
  EXPECT_EQ(elementTypes, (std::set<std::string>{"BoolProperty", "ByteProperty", "IntProperty",
                                                 "NameProperty", "StrProperty", "StructProperty"}));
  EXPECT_EQ(byteSizes, (std::set<uint64_t>{1, 8}));
}

// ---------------------------------------------------------------- reference data

TEST(SampleReferenceData, FilesInJsonAreTheGeneratedOnes) {
  for (const auto& [name, content] : sampleReferenceData()) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = std::filesystem::path(ORVANTA_SOURCE_DIR) / "json" / name;
    // Binary mode prevents line-end conversion, so the comparison below sees the file's exact
    // bytes.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str() == referenceFileText(content))
        << path << " differs from what the sample game generates (see the head of this file)";
    // Reads the file through the program's own parser as well: equal text alone would not show
    // that it parses back to the same content.
    EXPECT_EQ(readHjsonFile(path), content);
  }
}

TEST(SampleReferenceData, SameAtEveryScale) {
  // A larger scale adds rows to the tables, as the three size checks show, yet the reference data
  // must stay equal. One json/ folder therefore serves every scale, and the added rows must not be
  // ones the files would list.
  const sample::Content scaled = sample::makeContent(3);
  const sample::Content one = sample::makeContent(1);
  EXPECT_GT(scaled.gameText.size(), 2 * one.gameText.size());
  EXPECT_GT(scaled.objects.size(), 2 * one.objects.size());
  EXPECT_GT(scaled.purchases.size(), one.purchases.size());
  EXPECT_EQ(sample::referenceData(scaled), sampleReferenceData());
}

TEST(SampleReferenceData, AgreeWithTheTables) {
  std::unique_ptr<ROM> rom = open(Edition::pc);
  std::ostringstream log;
  const DATA sets(*rom, std::string(schema::abilitySets::kTable.name), log);
  const DATA abilities(*rom, std::string(schema::abilities::kTable.name), log);
  const DATA objectData(*rom, std::string(objectSchema::kTable.name), log);
  const DATA shops(*rom, std::string(purchaseSchema::kTable.name), log);
  const DATA items(*rom, std::string(schema::items::kTable.name), log);
  const ordered_json& ability = reference("ability.json");
  const ordered_json& capture = reference("capture.json");
  const ordered_json& weapons = reference("weapons.json");

  for (const auto& [key, entry] : ability.items()) {
    EXPECT_NE(abilities.table.find(key), nullptr) << key;
  }
  for (const auto& [key, entry] : capture.items()) {
    EXPECT_NE(abilities.table.find(key), nullptr) << key;
  }

  std::vector<std::string> jobSets, expectedJobSets;
  for (int j = 0; j < static_cast<int>(schema::kJobCount); ++j) {
    for (int s = 1; s <= schema::kSkillSetsPerJob; ++s) {
      // Builds the expected row order, job by job and set by set. Jobs count from 0 and sets from
      // 1.
      expectedJobSets.push_back(schema::skillSetRow(j, s));
    }
  }
  // Pairs of weapon and element seen in job skill sets. The pairs are collected and looked up in
  // the same pass, so the table must list a matching job set before each capture set that relies
  // on it.
  std::set<std::pair<std::string, std::string>> jobCombos;
  std::vector<std::string> captureSets;
  size_t firstTier = 0;
  for (const auto& entry : sets.table) {
    const std::string row(entry.name);
    std::vector<std::string> names;
    for (std::string_view p : schema::abilitySets::kAbilities) {
      names.push_back(sets.readName(row, p));
    }
    // The file containing a set's first ability decides its kind. A set whose first ability is in
    // neither file is passed over.
    if (ability.contains(names[0])) {
      SCOPED_TRACE(row);
      jobSets.push_back(row);
      const ordered_json& first = ability.at(names[0]);
      for (const std::string& name : names) {
        // Stops the test before at() below would throw without naming the set.
        ASSERT_TRUE(ability.contains(name)) << name;
        EXPECT_TRUE(ability.at(name).at("ModRatio").is_boolean());
        // The weapon the file gives the set is the one its abilities require.
        EXPECT_EQ(weaponOf(abilities, name), weaponField(first)) << name;
      }
      const int priority = first.at("Priority").get<int>();
      EXPECT_GE(priority, 1);
      EXPECT_LE(priority, 4);
      // The divine sets are exactly those numbered 08 within their job.
      EXPECT_EQ(first.at("Divine").get<bool>(), row.ends_with("_08"));
      // A plain string comparison, which works because the job numbers have two digits: a row
      // beginning "JOB07" sorts below "JOB08", while "JOB08" followed by more characters sorts
      // above it.
      EXPECT_EQ(first.at("Advanced").get<bool>(), row >= "JOB08");
      EXPECT_TRUE(weapons.contains(first.at("Job").get<std::string>()));
      jobCombos.insert({weaponField(first), first.at("Element").get<std::string>()});
      // Counts the sets that have priority 1 and are neither divine nor advanced.
      firstTier +=
          priority == 1 && !first.at("Divine").get<bool>() && !first.at("Advanced").get<bool>();
    } else if (capture.contains(names[0])) {
      SCOPED_TRACE(row);
      captureSets.push_back(row);
      const ordered_json& first = capture.at(names[0]);
      for (const std::string& name : names) {
        ASSERT_TRUE(capture.contains(name)) << name;
        for (const char* field : {"SP", "Description", "Ratio", "ModRatio"}) {
          EXPECT_TRUE(capture.at(name).contains(field)) << name << " " << field;
        }
        EXPECT_EQ(weaponOf(abilities, name), weaponField(first)) << name;
      }
      // Every capture set can stand in for some job skill set.
      EXPECT_TRUE(jobCombos.contains({weaponField(first), first.at("Element").get<std::string>()}));
      const auto& icons = schema::abilitySets::kIconWords;
      EXPECT_NE(std::find(icons.begin(), icons.end(), first.at("Icon").get<std::string>()),
                icons.end());
    }
  }
  // Equality covers three things at once: no job set is missing, none is extra, and the order is
  // the schema's.
  EXPECT_EQ(jobSets, expectedJobSets);
  EXPECT_GE(firstTier, 16u) << "the sixteen initial slots need first-tier sets";
  EXPECT_GE(captureSets.size(), 24u);
  for (const char* special : {"INVADE_ABI_129", "INVADE_ABI_130", "INVADE_ABI_131"}) {
    EXPECT_NE(std::find(captureSets.begin(), captureSets.end(), special), captureSets.end());
  }
  // No ability belongs to two sets of the file.
  EXPECT_EQ(ability.size(), 4 * jobSets.size());
  // The loop found all four abilities of each set in its file, so 24 sets need 96 entries. An
  // ability shared by two sets would make the file smaller than that, and an entry outside any set
  // would make it larger.
  EXPECT_EQ(capture.size(), 4 * captureSets.size());

  // Every job weighs every weapon word; some weights are zero.
  size_t zeros = 0;
  for (const auto& [job, weights] : weapons.items()) {
    for (std::string_view view : schema::abilities::kWeaponWords) {
      const std::string word(view);
      ASSERT_TRUE(weights.contains(word)) << job << " " << word;
      const ordered_json& w = weights.at(word);
      // A weight is either a boolean or a number that is not negative. A false counts as zero in
      // the tally below, like a numeric 0.
      EXPECT_TRUE(w.is_boolean() || (w.is_number() && w.get<double>() >= 0)) << job << " " << word;
      zeros += w.is_boolean() ? !w.get<bool>() : w.get<double>() == 0;
    }
  }
  EXPECT_EQ(weapons.size(), 12u);
  EXPECT_GT(zeros, 0u);

  // Treasure slots: exactly the table's chests, hidden items and NPC goods, in table order.
  std::vector<std::string> chests, hidden, npc, all;
  for (const auto& entry : objectData.table) {
    const std::string row(entry.name);
    const uint64_t type = *objectData.readByte(row, objectSchema::kObjectType);
    if (type == objectSchema::kNoTreasure) continue;
    (type == objectSchema::kHiddenItem ? hidden : chests).push_back(row);
    // Money has no item to look up, so only the other treasures must name a row of the item table.
    if (!objectData.readBool(row, objectSchema::kIsMoney)) {
      EXPECT_NE(items.table.find(objectData.readName(row, objectSchema::kItemLabel)), nullptr)
          << row;
    }
  }
  for (const auto& entry : shops.table) {
    const std::string row(entry.name);
    // Collects every purchase row for the check of purchase.json at the end; shops.json lists only
    // those with an arrival status.
    all.push_back(row);
    if (shops.readInt(row, purchaseSchema::kArrivalStatus) != 0) npc.push_back(row);
    EXPECT_NE(items.table.find(shops.readName(row, purchaseSchema::kItemLabel)), nullptr) << row;
  }
  const std::set<std::string> regions(schema::kRegions.begin(), schema::kRegions.end());
  struct Case {
    const char* file;
    // Refers to the vectors above without copying them; they must be filled before the cases are
    // built.
    const std::vector<std::string>& rows;
    bool hasNpc;
  };
  for (const Case& c : {Case{"chests.json", chests, false}, Case{"hidden.json", hidden, false},
                        Case{"shops.json", npc, true}}) {
    SCOPED_TRACE(c.file);
    const ordered_json& file = reference(c.file);
    std::vector<std::string> keys;
    std::set<std::string> seenRegions;
    size_t kept = 0;
    for (const auto& [key, entry] : file.items()) {
      keys.push_back(key);
      EXPECT_TRUE(entry.at("Shuffle").is_boolean());
      // Counts the slots that are excluded from shuffling; each file needs at least one.
      kept += !entry.at("Shuffle").get<bool>();
      seenRegions.insert(entry.at("Region").get<std::string>());
      EXPECT_FALSE(entry.at("Location").get<std::string>().empty());
      // Checks both directions: shop entries must have the field, and chests and hidden items must
      // not.
      EXPECT_EQ(entry.contains("NPC"), c.hasNpc) << key;
    }
    // The keys must match the table's rows in order as well as in content, which relies on the
    // JSON type keeping insertion order.
    EXPECT_EQ(keys, c.rows);
    EXPECT_GT(kept, 0u);
    // Each file must reach every region of the schema. Regions outside the schema are not an error
    // here; the chest file is required to have some.
    for (const std::string& region : regions) EXPECT_TRUE(seenRegions.contains(region)) << region;
  }
  // The chest file lists a few slots of no region.
  size_t unlisted = 0;
  for (const auto& [key, entry] : reference("chests.json").items()) {
    unlisted += !regions.contains(entry.at("Region").get<std::string>());
  }
  EXPECT_GT(unlisted, 0u);

  std::vector<std::string> purchaseKeys;
  for (const auto& [key, entry] : reference("purchase.json").items()) purchaseKeys.push_back(key);
  EXPECT_EQ(purchaseKeys, all);
}

// Regenerates json/ from the sample game (run by hand; see the head of this file).
TEST(SampleReferenceData, DISABLED_WriteReferenceData) {
  // The DISABLED_ prefix keeps gtest from running this by default. In a normal run it would
  // overwrite the files that FilesInJsonAreTheGeneratedOnes is meant to check.
  for (const auto& [name, content] : sampleReferenceData()) {
    const std::filesystem::path path = std::filesystem::path(ORVANTA_SOURCE_DIR) / "json" / name;
    // Binary mode matches how the check reads the files, and truncating removes the rest of a
    // longer old version. The json folder must already exist, since opening a stream creates no
    // directories.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << referenceFileText(content);
    ASSERT_TRUE(out) << path;
  }
}

}  // namespace
}  // namespace orvanta
