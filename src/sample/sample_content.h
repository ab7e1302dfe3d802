// What the sample game holds, before it is encoded: the rows of the game's tables as plain
// values, and the facts that the reference data files state about them. One source feeds both the
// tables (sample_game.cpp) and the files in json/ (sampleReferenceData), so they cannot drift.
//
// Everything here is a pure function of the scale: no clock, no library distribution, one small
// fixed generator of our own.
//
// Scaling: the scale multiplies the bulk that no reference data describes (game and talk texts,
// items, abilities and ability sets beyond the named ones, field objects that are no treasure,
// shop goods without an arrival status). Treasure slots, NPC goods, jobs, characters, job skill
// sets and capture sets are the same at every scale, so the shipped json/ fits every scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/hjson.h"
#include "tables/game_schema.h"

namespace orvanta::sample {

// The sample game's dice: splitmix64, small, fixed, and the same on every platform. Its
// draws are not uniform to the last bit; they need only be the same every time.
class Dice {
 public:
  explicit Dice(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n); n > 0.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  // In [lo, hi].
  int range(int lo, int hi) {
    return lo + static_cast<int>(below(static_cast<size_t>(hi - lo + 1)));
  }
  bool percent(int p) { return static_cast<int>(below(100)) < p; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

 private:
  uint64_t state_;
};

// Cost types: what an ability's cost is paid in.
enum CostType : int {
  kCostNone = 0,
  kCostSP = schema::abilities::kCostSP,
  kCostHP = 2,
  kCostLeaves = 3
};

struct TextRow {
  std::string row;
  std::string text;    // ASCII
  bool utf16 = false;  // stored as a 16-bit counted string (a few bulk rows only)
};

struct TalkRow {
  std::string row;
  std::string text;
  std::string speaker;
};

struct Item {
  std::string row;
  std::string nameRow;
  std::string detailRow;
  int buyPrice = 0;
  int sellPrice = 0;
  int category = 0;
  int rarity = 0;
  bool keyItem = false;
};

struct Ability {
  std::string row;
  std::string nameRow;
  std::string detailRow;
  int cost = 0;
  int costType = kCostNone;
  bool dependWeapon = false;
  int restrictWeapon = 0;  // weapon enumerator, also stored when not weapon-dependent
  int ratio = 0;
  int abilityType = 0;
  int target = 0;
  int attribute = 0;
};

struct AbilitySet {
  std::string row;
  std::array<std::string, 4> abilities;  // no boost, boost levels 1 to 3
  int icon = 0;                          // icon enumerator index
  std::string nameRow;
};

// What json/ability.json says of a job skill set.
struct SkillSetInfo {
  std::string row;
  std::array<std::string, 4> abilities;
  std::string job;  // display name; a key of json/weapons.json
  bool divine = false;
  bool advanced = false;
  std::string weapon;  // a weapon word, or empty for none
  std::string element;
  int priority = 0;
  std::array<bool, 4> modRatio{};
};

// What json/capture.json says of a capture set.
struct CaptureInfo {
  std::string row;
  std::array<std::string, 4> abilities;
  std::string weapon;  // a weapon word, or empty for none
  std::string element;
  std::string icon;
  std::array<int, 4> sp{};
  std::array<int, 4> ratio{};
  std::array<std::string, 4> description;
  std::array<bool, 4> modRatio{};
};

// A row of the field-object table; the last four fields are reference data of treasures.
struct FieldObject {
  std::string row;
  uint64_t objectType = schema::objects::kNoTreasure;
  bool isMoney = false;
  std::string label = "None";
  int count = 0;
  int mapId = 0;
  bool shuffle = false;
  std::string region;
  std::string location;
};

// A row of the purchase table. NPC goods have an arrival status and an NPC; shop goods have
// neither but name their shop.
struct Purchase {
  std::string row;
  std::string label;
  int price = 0;
  int arrivalStatus = 0;
  int properSteal = 0;
  int stock = 0;
  bool shuffle = false;
  std::string region;
  std::string location;
  std::string npc;
  std::string shop;
};

using StatsBlock = std::array<uint32_t, schema::kStatNames.size()>;  // in the schema's order

struct Character {
  std::string row;
  std::string nameRow;
  StatsBlock stats{};
  std::vector<std::string> itemLabels;
  std::vector<int> itemCounts;  // 0 marks a free slot
  int firstJob = 0;
};

struct Job {
  std::string row;
  std::string nameRow;
  StatsBlock stats{};
  std::array<int, 8> jpCosts{};
  std::array<std::string, 4> support;
  std::array<int, 4> supportParams{};
  std::array<std::string, 8> skillSets;
  std::array<bool, 6> weapons{};
  bool advanced = false;
};

struct Content {
  std::vector<TextRow> gameText;
  std::vector<TalkRow> talk;
  std::vector<Item> items;
  std::vector<FieldObject> objects;
  std::vector<Purchase> purchases;
  std::vector<Character> characters;
  std::vector<Job> jobs;
  std::vector<AbilitySet> abilitySets;
  std::vector<Ability> abilities;

  std::vector<SkillSetInfo> skillSets;  // the 96 job skill sets, JOB00_ABI_01 first
  std::vector<CaptureInfo> captures;    // in table order
  ordered_json weaponWeights;           // job display name -> weapon word -> weight
};

// The game at the given scale (1 or more), newest version of every table.
Content makeContent(int scale);

// The older versions of the game text and item tables that the console edition's base archive
// holds (its update archive holds the newest): a few texts and prices differ.
std::vector<TextRow> olderGameText(const std::vector<TextRow>& current);
std::vector<Item> olderItems(const std::vector<Item>& current);

// The reference data files describing the content, by file name ("ability.json" ...), in the
// order ability, capture, weapons, chests, hidden, shops, purchase.
std::vector<std::pair<std::string, ordered_json>> referenceData(const Content& content);

}  // namespace orvanta::sample
