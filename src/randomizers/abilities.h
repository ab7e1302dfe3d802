// ABILITIES: the skill randomizer. It deals the 96 job skill sets (eight per job) out to the
// jobs anew, optionally permuting the weapons of weapon-bound sets; turns some job skill sets
// into enemy skills (capture sets); rolls new SP costs and new power for every job skill set;
// and writes the job skill spoiler log.
//
// Contract with the run:
//  - Construct it once per run, after the tables are loaded and before any stage runs, with the
//    ability-set table, the ability table and the settings. It keeps references to both tables
//    (they must outlive it; the ability table's GAMETEXT too), reads the switches
//    skills-weapons, skills-one-divine and skills-separate once (a missing one fails
//    construction), loads json/ability.json, json/capture.json and json/weapons.json in that
//    order through get_filename, and records every job skill set and capture set with the
//    table's rows as they stand.
//  - Stages, each right after reseeding the generator: shuffleJobAbilities (setting skills),
//    randomCaptureSkills (skills-capture, only together with skills, right after the shuffle),
//    randomSP (skills-sp-costs), randomRatio (skills-power).
//  - printLog after the tables have been written back; it writes the log whatever ran.
// The reference data are expected to describe the 96 job skill sets JOB00_ABI_01 to
// JOB11_ABI_08 and enough first-tier sets for the sixteen initial slots; data of another shape
// fail with an Error where an operation meets it. Every draw comes from the generator the
// operation is given, in the order each operation documents; the tables change only through
// their accessors and by replacing whole rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "randomizers/reference_records.h"
#include "randomizers/spoiler_data.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/random.h"
#include "support/run_settings.h"
#include "tables/ability_tables.h"

namespace orvanta {

// An ordered mapping from row name to record, in the order the names were added.
template <typename T>
class RowMap {
 public:
  using value_type = std::pair<std::string, T>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  // what names the records in error messages ("no <what> <name>").
  explicit RowMap(std::string what) : what_(std::move(what)) {}

  // Adds a name at the end; a name added twice fails.
  T& add(std::string name, T value) {
    require(index_.emplace(name, entries_.size()).second, what_, " ", name, " is recorded twice");
    entries_.emplace_back(std::move(name), std::move(value));
    return entries_.back().second;
  }
  bool contains(std::string_view name) const { return index_.find(name) != index_.end(); }
  // The record; fails, naming what the mapping holds, when the name is not in it.
  T& at(std::string_view name) { return entries_[position(name)].second; }
  const T& at(std::string_view name) const { return entries_[position(name)].second; }

  size_t size() const { return entries_.size(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  size_t position(std::string_view name) const {
    const auto it = index_.find(name);
    require(it != index_.end(), "no ", what_, " ", name);
    return it->second;
  }
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::string what_;
  std::vector<value_type> entries_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
};

class ABILITIES {
 public:
  static constexpr std::string_view kAbilityFile = AbilityEntry::kFile;
  static constexpr std::string_view kCaptureFile = CaptureEntry::kFile;
  static constexpr std::string_view kWeaponsFile = WeaponWeights::kFile;

  // Attempts of shuffleJobAbilities before it gives up. On data that admit a complete
  // assignment an attempt fails only when the weighted picks paint a slot group into a corner:
  // on the sample game about one attempt in four succeeds (3.7 attempts on average, 32 at most,
  // over 2,400 seeds and switch settings), so running out by chance is far less likely than
  // 1 in 10^1000. A failing attempt costs well under a millisecond.
  static constexpr int kMaxAttempts = 10000;

  // Slot groups: fixed lists of job skill set rows.
  static const std::vector<std::string> initSets;            // 16 initial slots of base jobs
  static const std::vector<std::string> baseSets;            // 48 other base slots, sorted
  static const std::vector<std::string> divineBaseSets;      // JOB00_ABI_08 .. JOB07_ABI_08
  static const std::vector<std::string> advancedSets;        // JOB08 .. JOB11, all 32
  static const std::vector<std::string> divineAdvancedSets;  // JOB08_ABI_08 .. JOB11_ABI_08
  // Capture sets of which at most one is placed per run.
  static constexpr std::string_view kSpecialCaptures[] = {"INVADE_ABI_129", "INVADE_ABI_130",
                                                          "INVADE_ABI_131"};
  // A slot whose current set starts with one of these never receives a capture set.
  static const std::vector<std::string> dontAllow;

  // A job skill set, keyed by its slot. All but Swap are copied from the ability file's
  // record of the set's first ability and never change.
  struct SetRecord {
    std::string Job;
    bool Divine = false;
    bool Advanced = false;
    std::optional<std::string> Weapon;  // nothing: the set needs no weapon
    ordered_json Element;               // only compared for equality
    int64_t Priority = 0;
    // The key of the candidate assigned to the slot; nothing until an assignment.
    std::optional<std::string> Swap;
  };
  // A job skill set as something to deal out.
  struct Candidate {
    std::string Key;                    // its own row name
    std::optional<std::string> Weapon;  // permuted by the weapon shuffle
    ordered_json Element;
    Row Data;  // the set's row of the ability-set table as it stood at construction
  };
  struct CaptureRecord {
    std::optional<std::string> Weapon;
    ordered_json Element;
    std::string Icon;
  };

  ABILITIES(ABILITYSETS& abilitySets, ABILITYDATA& abilityData, const RunSettings& settings);
  // The same with the reference data given instead of read.
  ABILITIES(ABILITYSETS& abilitySets, ABILITYDATA& abilityData, const RunSettings& settings,
            ordered_json abilityJSON, ordered_json captureJSON, ordered_json jobWeapons);
  ABILITIES(const ABILITIES&) = delete;
  ABILITIES& operator=(const ABILITIES&) = delete;

  // The skill set shuffle. Repeats attempts (each: every set available and every slot open;
  // the weapon shuffle with skills-weapons; the separation groups; tiers 1 to 4) until one
  // fills every group, then reorders sets within jobs and applies the result: each slot's row
  // is replaced by its set's row, and weapon-bound sets get their (possibly new) weapon written
  // into their four abilities with descriptions rewritten to name it. Fails after kMaxAttempts
  // failed attempts, naming the slot group that could not be filled, and when a slot group
  // names a row that is no job skill set or a slot is left without a set.
  void shuffleJobAbilities(Random& random);

  // Turns 8 to 16 (fewer when eligible slots run out) job skill sets into capture sets of the
  // same weapon and element as the slot's own set. Draws: the shuffle of the eligible slots,
  // the count, then per slot tried the draws of getCompatibleCapture.
  void randomCaptureSkills(Random& random);
  // A new SP cost for every job skill set, the same for its four abilities: per slot two reals.
  void randomSP(Random& random);
  // A new power for every job skill set, recorded in ratioPercentChange: per slot two reals.
  void randomRatio(Random& random);

  // Writes "spoiler_job_skills.log" into the folder (which must exist). Fails when a row the log
  // names cannot be read, a slot has no recorded power change, or the file cannot be written.
  void printLog(const std::filesystem::path& folder) const;
  // The text of that log.
  std::string jobSkillLog() const;
  // Its rows: the eight sets of every job, in the log's order.
  std::vector<SkillRow> spoilerRows() const;

  // The steps of the stages, public so that each can be exercised alone.
  //
  // The available job skill sets in table order, kept to Priority at most priority (when not
  // 0), to divine sets (when divine) and to advanced sets (when advanced).
  std::vector<std::string> filterSkills(int64_t priority, bool divine, bool advanced) const;
  // Shuffles slots in place and gives each open slot a weighted pick from pool; false when
  // an open slot finds no candidate of positive weight. Succeeds early when the pool runs out.
  bool shuffleSets(std::vector<std::string>& slots, std::vector<std::string> pool, Random& random);
  // One of pool drawn with the weight of its weapon for the slot's job (1 without a weapon), or
  // nothing (no draw) when no weight is positive.
  std::optional<std::string> getSkillCandidate(std::string_view slot,
                                               const std::vector<std::string>& pool,
                                               Random& random);
  // Permutes the candidates' weapons among the weapon-bound sets.
  void shuffleWeapons(Random& random);
  // Reorders the assigned sets among each job's reorderable slots.
  void shuffleWithinJob(Random& random);
  // A capture set of the slot's own weapon and element, drawn from pool, or nothing. Each
  // special capture set still in pool costs one real and qualifies with chance 0.03.
  std::optional<std::string> getCompatibleCapture(std::string_view slot,
                                                  const std::vector<std::string>& pool,
                                                  Random& random);

  ABILITYSETS& abilitySets;
  ABILITYDATA& abilityData;
  const bool weaponShuffle;       // skills-weapons
  const bool divineSeparately;    // skills-one-divine
  const bool advancedSeparately;  // skills-separate
  const ordered_json abilityJSON;
  const ordered_json captureJSON;
  const ordered_json jobWeapons;

  RowMap<SetRecord> sets;                             // by slot, in table order
  RowMap<Candidate> candidates;                       // by job skill set, in table order
  RowMap<CaptureRecord> capture;                      // by capture set, in table order
  std::map<std::string, bool, std::less<>> modRatio;  // by ability row
  // By job skill set row: the recorded power change in percent, or nothing. 0 until
  // randomRatio runs.
  RowMap<std::optional<int64_t>> ratioPercentChange;
  static const std::map<std::string, std::string, std::less<>> runeToAbility;
  RowMap<bool> isCandAvail;  // by job skill set; rebuilt by every attempt
  // The swaps of randomCaptureSkills as (slot, capture set), in the order they were applied.
  std::vector<std::pair<std::string, std::string>> captureSwaps;

 private:
  // One attempt; on failure names the slot group and the slot that could not be filled.
  bool attempt(std::string& failedGroup, std::string& failedSlot, Random& random);
  void applySets();
  void applyCapture(const std::string& slot, const std::string& set);
  void changePower(const std::string& ability, double value, int64_t sign);
  // The entry of an ability in the ability or capture file; fails when there is none.
  const ordered_json& abilityEntry(std::string_view ability) const;
  const ordered_json& captureEntry(std::string_view ability) const;

  // The entries of the two files by key: the files hold their keys in a list.
  std::map<std::string_view, const ordered_json*, std::less<>> abilityIndex_;
  std::map<std::string_view, const ordered_json*, std::less<>> captureIndex_;

  std::string failedSlot_;  // the open slot at which shuffleSets last failed
};

// The job skill log's text for rows as ABILITIES::spoilerRows gives them.
std::string jobSkillLogText(const std::vector<SkillRow>& rows);

}  // namespace orvanta
