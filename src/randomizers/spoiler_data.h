// What a run's spoiler says, row by row, in the order of the spoiler logs. The randomizers fill
// it from their state after the tables were written back; the logs, spoiler.json and
// spoiler.html are all written from it, so that they cannot disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

// One treasure slot as its log lists it.
struct TreasureRow {
  std::string kind;  // "hidden", "chest" or "npc"
  std::string region;
  std::string location;
  std::optional<std::string> npc;   // only for slots whose reference entry names one
  std::string slot;                 // the table's row name
  std::string original;             // what the game put there (an item's name, or "N Leaves")
  std::optional<std::string> item;  // what lies there now; nothing when the slot took no part
};

// One job skill set in its job's list: the first ability's name, weapon, SP cost and the
// percent by which its power changed (nothing when it did not).
struct SkillRow {
  std::string job;
  int set = 0;  // 1 to 8, the place in the job's list
  std::string skill;
  std::optional<std::string> weapon;
  uint64_t sp = 0;
  std::optional<int64_t> powerChange;
};

struct SupportRow {
  std::string job;
  std::vector<std::string> skills;
};

// A stat row as the log prints it: each stat's name and its percent (base stats), or the
// percent it adds (subclass boosts, where 0 means unchanged).
struct StatRow {
  std::string job;
  std::vector<std::pair<std::string, int64_t>> values;
};

struct JpCostRow {
  std::string job;
  std::vector<uint64_t> costs;
};

// The sections of spoiler.json, one per kind of row of SpoilerData (below), in the document's
// order; each is one that a stage of the run can change.
enum class SpoilerSection { kTreasures, kSkills, kSupport, kStats, kJpCosts, kEm };

struct SpoilerData {
  std::vector<TreasureRow> treasures;  // hidden items, chests, NPC items; each by region
  std::vector<SkillRow> skills;
  std::vector<SupportRow> support;
  std::vector<StatRow> baseStats;
  std::vector<StatRow> boosts;
  std::vector<JpCostRow> jpCosts;
  std::optional<std::string> em;  // the job holding EM, only with support-EM
};

}  // namespace orvanta
