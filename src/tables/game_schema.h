// The game's schema: what the program knows of the game's tables, each fact stated once. The
// table classes, the randomizers, the run, the sample game and the tests take these names,
// paths, orders and counts from here; nothing else spells them.
//
// Property names of the editor-made tables end in a number and 32 hexadecimal digits: they
// are the game's, and must match it byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::schema {

// ---------------------------------------------------------------- editions

// An edition of the game, as a game folder holds it and as a run writes for it.
struct GameEdition {
  // The word the settings ("system") and the run name the edition by.
  std::string_view system;
  // The project folder below the archives' mount point: the content root of every entry is
  // "<project>/Content/".
  std::string_view project;
  // The archives of the game's "Paks" folder: the base archive, and the update archive whose
  // entries take precedence (empty when the edition has none).
  std::string_view baseArchive;
  std::string_view updateArchive;
  // The patch archive a run writes.
  std::string_view patchArchive;

  std::string contentRoot() const { return std::string(project) + "/Content/"; }
};

inline constexpr GameEdition kPcEdition{"Steam", "Orvanta", "Orvanta-WindowsNoEditor.pak", "",
                                        "rando_P.pak"};
inline constexpr GameEdition kConsoleEdition{"Switch", "Vessamir", "Vessamir-Switch.pak",
                                             "Vessamir-Switch_0_P.pak", "Vessamir-Switch_8_P.pak"};

// ---------------------------------------------------------------- tables

// A data table: the name the program opens it by (its base name, with the folder before it
// where the base name alone is ambiguous; see ROM::extractFile), and its package's entry
// below the content root ("<project>/Content/"), without extension.
struct TablePath {
  std::string_view name;
  std::string_view entry;

  // The package's object: the entry's last component.
  constexpr std::string_view objectName() const { return entry.substr(entry.rfind('/') + 1); }
  // The entry's folder, with its trailing "/".
  constexpr std::string_view folder() const { return entry.substr(0, entry.rfind('/') + 1); }
};

// English game texts: one TextProperty per row. Every text has an empty namespace and a key of
// kKeyDigits hexadecimal digits.
namespace gametext {
inline constexpr TablePath kTable{"GameTextEN", "Local/DataTable/GameText/GameTextEN"};
inline constexpr std::string_view kText = "Text";
inline constexpr size_t kKeyDigits = 32;
}  // namespace gametext

// English talk texts: a StrProperty array per row, whose first string is the text.
namespace talk {
inline constexpr TablePath kTable{"TalkData_EN", "Local/DataTable/Talk/TalkData_EN"};
inline constexpr std::string_view kText = "Text";
}  // namespace talk

// Field objects: treasure chests, hidden items and everything else on the maps.
namespace objects {
inline constexpr TablePath kTable{"ObjectData", "DataTable/Field/ObjectData"};
inline constexpr std::string_view kObjectType = "ObjectType";
inline constexpr std::string_view kIsMoney = "IsMoney";
inline constexpr std::string_view kItemLabel = "HaveItemLabel";
inline constexpr std::string_view kItemCount = "HaveItemCnt";
// Object types: no treasure, a hidden item; any other type is a chest, a thief's chest being
// one kind and the plain chest another.
inline constexpr uint64_t kNoTreasure = 0;
inline constexpr uint64_t kHiddenItem = 4;
inline constexpr uint64_t kPlainChest = 1;
inline constexpr uint64_t kThiefChest = 3;
}  // namespace objects

// Items. Whether an item is a key item is told by a property known by the base of its name.
namespace items {
inline constexpr TablePath kTable{"ItemDB", "DataTable/Item/ItemDB"};
inline constexpr std::string_view kNameId = "ItemNameID_118_78CF4DCD438E1C10ADEE2D951C83C0BE";
inline constexpr std::string_view kSellPrice = "SellPrice_120_96A9EEEA44B3AF566241D4B1BA68F95C";
inline constexpr std::string_view kBuyPrice = "BuyPrice_123_321D5A2A48620022767D3BA718CCA37D";
inline constexpr std::string_view kKeyItemBase = "IsKeyItem";
}  // namespace items

// The playable characters.
namespace characters {
inline constexpr TablePath kTable{"PlayableCharacterDB", "DataTable/Character/PlayableCharacterDB"};
inline constexpr std::string_view kStats = "ParameterRevision_157_2E7BA813425EC911FA5A8AA5D18AF9A8";
inline constexpr std::string_view kItemLabels =
    "FirstBackpackItemLabel_177_20B342894C76B5718269B1ABB6CA89B2";
inline constexpr std::string_view kItemCounts =
    "FirstBackpackItemCnt_180_F5B228D34F07181C75FCB5A19499A681";
}  // namespace characters

// Goods sold in shops and by NPCs; an NPC's have an arrival status other than 0.
namespace purchases {
inline constexpr TablePath kTable{"PurchaseItemTable", "DataTable/Shop/PurchaseItemTable"};
inline constexpr std::string_view kItemLabel = "ItemLabel";
inline constexpr std::string_view kPrice = "FCPrice";
inline constexpr std::string_view kArrivalStatus = "ArrivalStatus";
inline constexpr std::string_view kProperSteal = "ProperSteal";
}  // namespace purchases

// Abilities. Their cost type, weapon category and menu icon are enumerators (see enumerator()).
namespace abilities {
inline constexpr TablePath kTable{"Database/AbilityData", "DataTable/Database/AbilityData"};
inline constexpr std::string_view kDisplayName = "DisplayName_2_2B3FEB134F597EA30A348FA0C363502D";
inline constexpr std::string_view kDetail = "Detail_4_53AE223B402C375F484BDDBC10501FA3";
inline constexpr std::string_view kCostValue = "CostValue_122_F172DCF14B88805221987480B8CE3E0A";
inline constexpr std::string_view kCostType = "CostType_135_2A40421442DD635630B730BADB6816CA";
inline constexpr std::string_view kDependWeapon =
    "DependWeapon_142_EAFB8A4C423075211DFA71943E77D7E1";
inline constexpr std::string_view kRestrictWeapon =
    "RestrictWeapon_149_6B9AD27C4CCDCAD2BFA058B6FCAD4141";
inline constexpr std::string_view kAbilityRatio =
    "AbilityRatio_151_D3DF37E443ADA8AB346895979350AB0B";

inline constexpr std::string_view kCostTypeEnum = "EABILITY_COST_TYPE";
// The cost type of a cost paid in SP.
inline constexpr int kCostSP = 1;
inline constexpr std::string_view kWeaponEnum = "EWEAPON_CATEGORY";
// The weapon words, in the order of their enumerators (0 to 5).
inline constexpr std::array<std::string_view, 6> kWeaponWords = {"sword", "polearm", "dagger",
                                                                 "axe",   "bow",     "staff"};
}  // namespace abilities

// Ability sets: the four abilities of a skill and its menu icon.
namespace abilitySets {
inline constexpr TablePath kTable{"AbilitySetData", "DataTable/Ability/AbilitySetData"};
// The four ability properties of a set, in order: no boost, boost levels 1, 2 and 3.
inline constexpr std::array<std::string_view, 4> kAbilities = {
    "NoBoost_9_5F3694D44FCF934172D38CA963CBDE00",
    "BoostLv1_20_6927B43443FB3CE47121F39DA2C15C22",
    "BoostLv2_21_3FE6D59245093E75F972BF9CA26404E7",
    "BoostLv3_22_456F3637454862D5F56855AF92BD93CD",
};
inline constexpr std::string_view kMenuIcon = "MenuIconType_26_AB552CEC45AFB2EAEBA942AF66BD2DF0";

inline constexpr std::string_view kIconEnum = "EABILITY_ICON_TYPE";
// The menu icon words, in the order of their enumerators, which count from kFirstIcon.
inline constexpr std::array<std::string_view, 5> kIconWords = {"Physical", "Magic", "Heal",
                                                               "Status", "Enemy"};
inline constexpr int kFirstIcon = 1;
// The rows that hold the capturable enemy skills start with this.
inline constexpr std::string_view kCapturePrefix = "INVADE_ABI_";
}  // namespace abilitySets

// Jobs: stats, JP costs and support abilities.
namespace jobs {
inline constexpr TablePath kTable{"Database/JobData", "DataTable/Database/JobData"};
inline constexpr std::string_view kStats = "ParameterRevision_9_5F8998A541B5EAF310E2C9A623913B9A";
inline constexpr std::string_view kJPCost = "JPCost_41_39D417E148D407A63AC22FA2F9F2FA9A";
inline constexpr std::string_view kSupport =
    "JobSupportAbility_42_641BDABF417D5189F1230CBD6276F10E";
}  // namespace jobs

// The tables of a run, in the order it opens them and writes them back. A table is opened
// after those it reads through (the items after the game texts, the jobs after the abilities
// and the talk texts).
inline constexpr auto kTables = std::to_array<TablePath>({
    gametext::kTable,
    talk::kTable,
    objects::kTable,
    items::kTable,
    characters::kTable,
    purchases::kTable,
    abilities::kTable,
    abilitySets::kTable,
    jobs::kTable,
});

// An enumerator's name as the tables store it: "<type>::NewEnumerator<index>".
std::string enumerator(std::string_view type, int index);

// ---------------------------------------------------------------- stats

// The twelve stats of a stats block (characters and jobs alike), in their order.
inline constexpr std::array<std::string_view, 12> kStatNames = {
    "HP", "MP", "BP", "SP", "ATK", "DEF", "MATK", "MDEF", "ACC", "EVA", "CON", "AGI"};

// ---------------------------------------------------------------- jobs

struct Job {
  std::string_view row;      // of the job table: "eFENCER"
  std::string_view display;  // its name in the game: "Warrior"
  int skillSets;             // the number in the rows of its skill sets, "JOB<nn>_ABI_<mm>"
  std::string_view orbCode;  // in the rows of its job-orb texts (orbTextRows)
};

inline constexpr size_t kJobCount = 12;
// The base jobs come first in the job table, and hold the skill set numbers below kBaseJobs.
inline constexpr size_t kBaseJobs = 8;
inline constexpr int kSkillSetsPerJob = 8;

// The jobs in the order of the job table.
inline constexpr std::array<Job, kJobCount> kJobs = {{
    {"eFENCER", "Warrior", 2, "MOD_2J0000"},
    {"eMERCHANT", "Merchant", 0, "SED_2J0000"},
    {"ePROFESSOR", "Scholar", 6, "PLD_2J0000"},
    {"eDANCER", "Dancer", 5, "DED_2J0000"},
    {"eHUNTER", "Hunter", 3, "FOD_2J0000"},
    {"eTHIEF", "Thief", 1, "CLD_2J0000"},
    {"ePRIEST", "Cleric", 4, "SND_2J0000"},
    {"eALCHEMIST", "Apothecary", 7, "RID_2J0000"},
    {"eWEAPON_MASTER", "Warmaster", 8, "RID_3J0000"},
    {"eWIZARD", "Sorcerer", 9, "FOD_3J0000"},
    {"eASTRONOMY", "Starseer", 10, "PLD_3J0000"},
    {"eRUNE_MASTER", "Runelord", 11, "MOD_3J0000"},
}};

// The job of the display name or of the skill set number, or nullptr when there is none.
const Job* jobByDisplay(std::string_view display);
const Job* jobBySkillSets(int skillSets);

// "JOB<job>", in two digits: what the rows of the job's skill sets start with.
std::string skillSetPrefix(int job);
// "JOB<job>_ABI_<set>", both in two digits; set counts from 1.
std::string skillSetRow(int job, int set);

// The talk rows of a job's orb: the text that names its support skills, then two lines that
// name two of them each.
std::array<std::string, 3> orbTextRows(const Job& job);

// ---------------------------------------------------------------- regions

// The eight regions, in the order of the treasure logs.
inline constexpr std::array<std::string_view, 8> kRegions = {
    "Cliftlands", "Sunlands",   "Woodlands",  "Highlands",
    "Flatlands",  "Riverlands", "Coastlands", "Frostlands"};

}  // namespace orvanta::schema
