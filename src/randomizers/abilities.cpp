/*
 * Deals the job skill sets out anew among the jobs' slots, turns some into capture skills, varies
 * SP costs and power, and logs the result. The constructor sorts the table's rows into records;
 * shuffleJobAbilities notes each slot's new set in Swap, retrying whole attempts until the slot
 * groups fill, and applySets then writes the table. The later steps look abilities up by slot, so
 * they act on what the slot holds by then. Capture skills overwrite SP and ratio, so randomSP and
 * randomRatio keep their effect only when they run afterwards.
 */
#include "randomizers/abilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "randomizers/reference_data.h"
#include "randomizers/spoiler_log.h"
#include "support/numbers.h"
#include "support/random.h"

namespace orvanta {
namespace {

constexpr int kJobs = static_cast<int>(schema::kJobCount);
constexpr int kBaseJobs = static_cast<int>(schema::kBaseJobs);
constexpr int kSetsPerJob = schema::kSkillSetsPerJob;

// Job display names by skill set number: JOB00 is Merchant, JOB01 Thief, and so on.
constexpr std::array<std::string_view, schema::kJobCount> kJobNames = [] {
  std::array<std::string_view, schema::kJobCount> names{};
  // Each name goes to the index given by skillSets, so the order of kJobs does not matter. An
  // index outside the array would stop the build, as this runs at compile time.
  for (const schema::Job& job : schema::kJobs)
    names[static_cast<size_t>(job.skillSets)] = job.display;
  return names;
}();

using schema::skillSetRow;

// The slots that attempt fills with tier 1 sets: two for each base job, which are sets 1 and 3 for
// Merchant and sets 1 and 2 for the others.
std::vector<std::string> makeInitSets() {
  std::vector<std::string> rows = {skillSetRow(0, 1), skillSetRow(0, 3)};
  for (int job = 1; job < kBaseJobs; ++job) {
    rows.push_back(skillSetRow(job, 1));
    rows.push_back(skillSetRow(job, 2));
  }
  return rows;
}

// The base jobs' slots that makeInitSets leaves over. The sorted order is the one the slot shuffle
// starts from, so another order would give another result for the same random draws.
std::vector<std::string> makeBaseSets() {
  const std::vector<std::string> init = makeInitSets();
  std::vector<std::string> rows;
  for (int job = 0; job < kBaseJobs; ++job) {
    for (int set = 1; set <= kSetsPerJob; ++set) {
      std::string row = skillSetRow(job, set);
      if (std::find(init.begin(), init.end(), row) == init.end()) rows.push_back(std::move(row));
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// endJob is excluded while the last set is included: makeJobSets(1, 2, 3) gives job 1's sets from
// 3 up to kSetsPerJob.
std::vector<std::string> makeJobSets(int firstJob, int endJob, int firstSet) {
  std::vector<std::string> rows;
  for (int job = firstJob; job < endJob; ++job) {
    for (int set = firstSet; set <= kSetsPerJob; ++set) rows.push_back(skillSetRow(job, set));
  }
  return rows;
}

// The lists of slots among which shuffleWithinJob reorders, in the order it walks them.
std::vector<std::vector<std::string>> reorderLists() {
  std::vector<std::vector<std::string>> lists;
  // The initSets slots are missing from these lists on purpose, so that the sets dealt to them in
  // tier 1 stay there. Advanced jobs have no such slots and take part from set 1.
  lists.push_back({skillSetRow(0, 2), skillSetRow(0, 4), skillSetRow(0, 5), skillSetRow(0, 6),
                   skillSetRow(0, 7), skillSetRow(0, 8)});
  for (int job = 1; job < kBaseJobs; ++job) lists.push_back(makeJobSets(job, job + 1, 3));
  for (int job = kBaseJobs; job < kJobs; ++job) lists.push_back(makeJobSets(job, job + 1, 1));
  return lists;
}

const ordered_json& object(const ordered_json& data, std::string_view file) {
  require(data.is_object(), file, " does not hold an object");
  return data;
}

// The nearest integer, halves to the even one.
int64_t nearestEven(double x) {
  const double result = roundHalfToEven(x);
  // The bound lies below the int64_t maximum of about 9.22e18, which keeps the cast defined; NaN
  // and infinity are refused too. Of two halves, 2.5 gives 2 and 3.5 gives 4.
  require(std::isfinite(result) && std::fabs(result) < 9.0e18, "value ", std::to_string(x),
          " is out of range");
  return static_cast<int64_t>(result);
}

}  // namespace

// These lists overlap: the divine base slots are also in baseSets and the divine advanced ones in
// advancedSets. A slot can therefore come up in several groups of one attempt, and shuffleSets
// passes over it once it is filled.
const std::vector<std::string> ABILITIES::initSets = makeInitSets();
const std::vector<std::string> ABILITIES::baseSets = makeBaseSets();
const std::vector<std::string> ABILITIES::divineBaseSets = makeJobSets(0, kBaseJobs, 8);
const std::vector<std::string> ABILITIES::advancedSets = makeJobSets(kBaseJobs, kJobs, 1);
const std::vector<std::string> ABILITIES::divineAdvancedSets = makeJobSets(kBaseJobs, kJobs, 8);

// A slot whose first ability is listed here is never given a capture set by randomCaptureSkills.
const std::vector<std::string> ABILITIES::dontAllow = {
    "BT_ABI_025", "BT_ABI_313", "BT_ABI_021", "BT_ABI_121", "BT_ABI_421", "BT_ABI_029",
    "BT_ABI_065", "BT_ABI_101", "BT_ABI_137", "BT_ABI_173", "BT_ABI_209", "BT_ABI_245",
    "BT_ABI_281", "BT_ABI_317", "BT_ABI_353", "BT_ABI_389", "BT_ABI_425"};

// For a set whose first ability is a key here, randomRatio changes the power of the mapped ability
// instead of the set's own abilities.
const std::map<std::string, std::string, std::less<>> ABILITIES::runeToAbility = {
    {"BT_ABI_397", "BT_ABI_FIRE"}, {"BT_ABI_401", "BT_ABI_ICE"},   {"BT_ABI_405", "BT_ABI_THUNDER"},
    {"BT_ABI_409", "BT_ABI_WIND"}, {"BT_ABI_413", "BT_ABI_LIGHT"}, {"BT_ABI_417", "BT_ABI_DARK"}};

ABILITIES::ABILITIES(ABILITYSETS& setTable, ABILITYDATA& data, const RunSettings& settings)
    : ABILITIES(setTable, data, settings, loadReference(kAbilityFile), loadReference(kCaptureFile),
                loadReference(kWeaponsFile)) {}

// Takes the reference data as arguments, so that it can be supplied without reading files. Each of
// the three must be a JSON object, which is checked before the indexes are built.
ABILITIES::ABILITIES(ABILITYSETS& setTable, ABILITYDATA& data, const RunSettings& settings,
                     ordered_json abilities, ordered_json captures, ordered_json weights)
    : abilitySets(setTable),
      abilityData(data),
      weaponShuffle(settings.skillsWeapons()),
      divineSeparately(settings.skillsOneDivine()),
      advancedSeparately(settings.skillsSeparate()),
      abilityJSON(object(abilities, kAbilityFile)),
      captureJSON(object(captures, kCaptureFile)),
      jobWeapons(object(weights, kWeaponsFile)),
      sets("job skill set"),
      candidates("job skill set"),
      capture("capture set"),
      ratioPercentChange("job skill set"),
      isCandAvail("job skill set") {
  // The indexes hold pointers into abilityJSON and captureJSON, so neither may be changed
  // afterwards.
  for (const auto& [key, entry] : abilityJSON.items()) abilityIndex_.emplace(key, &entry);
  for (const auto& [key, entry] : captureJSON.items()) captureIndex_.emplace(key, &entry);
  for (const auto& row : abilitySets.table) {
    const std::string name(row.name);
    const std::vector<std::string> names = abilitySets.getAbilityNames(name);
    const std::string& first = names[0];
    // The first ability decides what a row is: a job skill set if the ability file knows it,
    // otherwise a capture set if the capture file does. A row known to neither gets no record.
    if (abilityIndex_.contains(first)) {
      JobSetEntry entry = JobSetEntry::read(abilityEntry(first), first);
      // The candidate is built before the record, because the record moves weapon and element out
      // of entry.
      candidates.add(name, Candidate{name, entry.weapon, entry.element, row.row});
      sets.add(name, SetRecord{std::move(entry.job), entry.divine, entry.advanced,
                               std::move(entry.weapon), std::move(entry.element), entry.priority,
                               std::nullopt});
      for (const std::string& ability : names) {
        modRatio[ability] = AbilityEntry::readModRatio(abilityEntry(ability), ability);
      }
      // sets, candidates, ratioPercentChange and isCandAvail get the same keys in the same order;
      // filterSkills walks two of them side by side and relies on it.
      ratioPercentChange.add(name, 0);
      isCandAvail.add(name, true);
    } else if (captureIndex_.contains(first)) {
      CaptureSetEntry entry = CaptureSetEntry::read(captureEntry(first), first);
      capture.add(name, CaptureRecord{std::move(entry.weapon), std::move(entry.element),
                                      std::move(entry.icon)});
    }
  }
}

// The lookup throws with the file and the ability's name, so callers can use the entry without a
// check.
const ordered_json& ABILITIES::abilityEntry(std::string_view ability) const {
  const auto it = abilityIndex_.find(ability);
  require(it != abilityIndex_.end(), kAbilityFile, " has no entry \"", ability, "\"");
  return *it->second;
}

const ordered_json& ABILITIES::captureEntry(std::string_view ability) const {
  const auto it = captureIndex_.find(ability);
  require(it != captureIndex_.end(), kCaptureFile, " has no entry \"", ability, "\"");
  return *it->second;
}

// ---------------------------------------------------------------- skill set shuffle

std::vector<std::string> ABILITIES::filterSkills(int64_t priority, bool divine,
                                                 bool advanced) const {
  std::vector<std::string> out;
  // Both mappings hold the job skill sets in table order.
  auto record = sets.begin();
  for (const auto& [key, available] : isCandAvail) {
    // The record must advance for unavailable sets too, hence before the first continue; otherwise
    // keys and records would drift apart.
    const SetRecord& set = (record++)->second;
    if (!available) continue;
    // The priority is an upper bound, and 0 means none: with 3, sets of priority 1 and 2 that are
    // still free come along as well. Likewise a false divine or advanced sets no condition; it
    // does not exclude such sets.
    if (priority != 0 && set.Priority > priority) continue;
    if (divine && !set.Divine) continue;
    if (advanced && !set.Advanced) continue;
    out.push_back(key);
  }
  return out;
}

std::optional<std::string> ABILITIES::getSkillCandidate(std::string_view slot,
                                                        const std::vector<std::string>& pool,
                                                        Random& random) {
  // The weights depend on the job that owns the slot, not on the job a set came from.
  const std::string& job = sets.at(slot).Job;
  const ordered_json* weightsOfJob = nullptr;  // looked up at the first weapon met
  std::vector<double> weights;
  weights.reserve(pool.size());
  bool positive = false;
  for (const std::string& key : pool) {
    // Read from the candidate and not from the set's record, since shuffleWeapons may have given
    // the candidate another weapon. A set without a weapon suits every job equally and weighs 1.0.
    const std::optional<std::string>& weapon = candidates.at(key).Weapon;
    if (weapon && !weightsOfJob) weightsOfJob = &WeaponWeights::ofJob(jobWeapons, job);
    weights.push_back(weapon ? WeaponWeights::weight(*weightsOfJob, job, *weapon) : 1.0);
    positive = positive || weights.back() > 0;
  }
  // Also the way out for an empty pool, so weightedIndex is called only with at least one positive
  // weight.
  if (!positive) return std::nullopt;
  return pool[random.weightedIndex(weights)];
}

// Deals sets from pool to the unfilled slots in random order. It succeeds when either the pool or
// the slots run out, so slots may stay empty for a later group. It fails when no set left has a
// positive weight for the slot's job, which includes a pool that is empty at an unfilled slot.
// slots keeps its shuffled order for the caller, while pool is a copy.
bool ABILITIES::shuffleSets(std::vector<std::string>& slots, std::vector<std::string> pool,
                            Random& random) {
  random.shuffle(slots);
  for (const std::string& slot : slots) {
    SetRecord& set = sets.at(slot);
    if (set.Swap) continue;
    std::optional<std::string> pick = getSkillCandidate(slot, pool, random);
    if (!pick) {
      failedSlot_ = slot;
      return false;
    }
    pool.erase(std::find(pool.begin(), pool.end(), *pick));
    // Marks the set as used beyond this group, so that the next filterSkills of the attempt leaves
    // it out.
    isCandAvail.at(*pick) = false;
    set.Swap = std::move(pick);
    if (pool.empty()) return true;
  }
  return true;
}

// Permutes the weapons among the candidates whose sets need one. Sets without a weapon stay out of
// it, which upholds the rule that applySets checks. A repeated attempt goes on from the
// arrangement the last one left.
void ABILITIES::shuffleWeapons(Random& random) {
  std::vector<Candidate*> bound;
  for (const auto& [slot, set] : sets) {
    if (set.Weapon) bound.push_back(&candidates.at(slot));
  }
  const auto n = static_cast<int64_t>(bound.size());
  for (int64_t i = 0; i < n; ++i) {
    // Drawing j from i to the end, i included, lets a weapon stay where it is and gives every
    // order the same chance.
    const int64_t j = random.uniformInt(i, n - 1);
    std::swap(bound[static_cast<size_t>(i)]->Weapon, bound[static_cast<size_t>(j)]->Weapon);
  }
}

// Makes one try at filling the groups and stops at the first that fails, naming it and its slot.
// Swap may then be half filled, which does no harm because the next try starts by clearing it.
bool ABILITIES::attempt(std::string& failedGroup, std::string& failedSlot, Random& random) {
  for (auto& [key, available] : isCandAvail) available = true;
  for (auto& [slot, set] : sets) set.Swap.reset();
  if (weaponShuffle) shuffleWeapons(random);

  // The slot lists are passed as local copies, since shuffleSets reorders them and the static
  // lists must keep their order.
  const auto fill = [&](std::string_view group, std::vector<std::string>& slots,
                        std::vector<std::string> pool) {
    if (shuffleSets(slots, std::move(pool), random)) return true;
    failedGroup = group;
    failedSlot = failedSlot_;
    return false;
  };
  if (divineSeparately && advancedSeparately) {
    std::vector<std::string> divineAdvanced = divineAdvancedSets;
    std::vector<std::string> divineBase = divineBaseSets;
    std::vector<std::string> advanced = advancedSets;
    // The narrowest group goes first: the next two pools also admit sets that are both divine and
    // advanced, and could use them up.
    if (!fill("divineAdvancedSets", divineAdvanced, filterSkills(0, true, true))) return false;
    if (!fill("divineBaseSets", divineBase, filterSkills(0, true, false))) return false;
    if (!fill("advancedSets", advanced, filterSkills(0, false, true))) return false;
  } else if (divineSeparately) {
    std::vector<std::string> divine = divineBaseSets;
    divine.insert(divine.end(), divineAdvancedSets.begin(), divineAdvancedSets.end());
    if (!fill("divineBaseSets and divineAdvancedSets", divine, filterSkills(0, true, false))) {
      return false;
    }
  } else if (advancedSeparately) {
    std::vector<std::string> advanced = advancedSets;
    if (!fill("advancedSets", advanced, filterSkills(0, false, true))) return false;
  }

  // No later group contains these slots, so one left empty here stays empty and makes applySets
  // throw.
  std::vector<std::string> init = initSets;
  if (!fill("initSets (tier 1)", init, filterSkills(1, false, false))) return false;
  // Tiers 2 to 4 share one slot list; each shuffles it from the order the last one left.
  std::vector<std::string> rest = baseSets;
  rest.insert(rest.end(), advancedSets.begin(), advancedSets.end());
  for (int64_t tier = 2; tier <= 4; ++tier) {
    const std::string group = message("baseSets and advancedSets (tier ", tier, ")");
    // A tier also offers what earlier tiers left over: a free set of priority 1 can still be dealt
    // in tier 2. Slots filled by the separate groups above are skipped.
    if (!fill(group, rest, filterSkills(tier, false, false))) return false;
  }
  return true;
}

// Trades the dealt sets between slots of one job, so the choice made with that job's weapon
// weights still holds. It also lets a divine set that was dealt to slot 8 end up elsewhere in the
// job.
void ABILITIES::shuffleWithinJob(Random& random) {
  for (const std::vector<std::string>& list : reorderLists()) {
    const auto n = static_cast<int64_t>(list.size());
    for (int64_t i = 0; i < n; ++i) {
      const int64_t j = random.uniformInt(i, n - 1);
      std::swap(sets.at(list[static_cast<size_t>(i)]).Swap,
                sets.at(list[static_cast<size_t>(j)]).Swap);
    }
  }
}

void ABILITIES::applySets() {
  for (const auto& [slot, set] : sets) {
    require(set.Swap.has_value(), "the skill set shuffle left slot ", slot,
            " without a set: too few sets for its slot group");
    const Candidate& swap = candidates.at(*set.Swap);
    // The row is replaced first, so that getAbilityNames(slot) below names the abilities of the
    // set that moved in.
    abilitySets.table.at(slot) = swap.Data;
    if (!swap.Weapon) continue;
    // The set's record still has the weapon it started with, and patchPhysicalDetail needs both:
    // if shuffleWeapons turned a set's weapon from A to B, it is called with A and B.
    const std::optional<std::string>& own = sets.at(swap.Key).Weapon;
    require(own.has_value(), "set ", swap.Key, " received a weapon but needs none");
    for (const std::string& ability : abilitySets.getAbilityNames(slot)) {
      abilityData.patchWeapon(ability, *swap.Weapon);
      abilityData.patchPhysicalDetail(ability, *own, *swap.Weapon);
    }
  }
}

void ABILITIES::shuffleJobAbilities(Random& random) {
  // Checked before any draw, because the shuffle looks these slots up in sets and could not tell
  // whether the table row or the reference entry is missing.
  for (const std::vector<std::string>* group : {&initSets, &baseSets, &advancedSets}) {
    for (const std::string& slot : *group) {
      if (sets.contains(slot)) continue;
      // The slot's row is no job skill set: name what is missing, the row or its entry.
      require(abilitySets.table.find(slot) != nullptr, "AbilitySetData: \"", slot,
              "\": ", kSetRowMissing);
      throw Error(message(kAbilityFile, ": \"", abilitySets.getAbilityNames(slot).front(),
                          "\": ", firstAbilityMissing(slot)));
    }
  }
  // How often each slot group failed, and the slot at which it last did.
  std::map<std::string, std::pair<int, std::string>> failures;
  // A failed attempt is dropped whole, since an earlier pick may be what left the last slot
  // without a fitting set. The loop ends by break on success or by the throw after kMaxAttempts
  // failures.
  for (int attempts = 1;; ++attempts) {
    std::string group, slot;
    if (attempt(group, slot, random)) break;
    auto& [count, last] = failures[group];
    ++count;
    last = slot;
    if (attempts == kMaxAttempts) {
      // failures has at least one entry here, as this attempt was just counted. With 7 failures in
      // one group and 3 in another, the message names the first with its last slot.
      const auto worst = std::max_element(failures.begin(), failures.end(), [](auto& a, auto& b) {
        return a.second.first < b.second.first;
      });
      throw Error(message("the skill set shuffle found no complete assignment in ", kMaxAttempts,
                          " attempts: the slot group ", worst->first, " could not be filled (",
                          worst->second.first, " times; last at slot ", worst->second.second,
                          " of ", sets.at(worst->second.second).Job,
                          ", where no set left had a positive weight)"));
    }
  }
  // Both steps read the Swap values of the attempt that succeeded, and the reordering has to come
  // before the table is written.
  shuffleWithinJob(random);
  applySets();
}

// ---------------------------------------------------------------- capture skills

std::optional<std::string> ABILITIES::getCompatibleCapture(std::string_view slot,
                                                           const std::vector<std::string>& pool,
                                                           Random& random) {
  const SetRecord& own = sets.at(slot);
  std::vector<double> weights;
  weights.reserve(pool.size());
  bool any = false;
  for (const std::string& key : pool) {
    const CaptureRecord& set = capture.at(key);
    // Weapon and element must both equal those in the slot's record; a slot without a weapon
    // matches only a capture set without one.
    bool compatible = set.Weapon == own.Weapon && set.Element == own.Element;
    if (std::find(std::begin(kSpecialCaptures), std::end(kSpecialCaptures), key) !=
        std::end(kSpecialCaptures)) {
      // Drawn for every special set in the pool, compatible or not, so the number of draws does
      // not depend on the slot. A draw of 0.02 keeps a compatible set and one of 0.5 rules it out
      // for this slot.
      const double draw = random.real();
      compatible = compatible && draw < 0.03;
    }
    weights.push_back(compatible ? 1.0 : 0.0);
    any = any || compatible;
  }
  if (!any) return std::nullopt;
  return pool[random.weightedIndex(weights)];
}

// Turns the slot's four abilities into those of the capture set, pair by pair. The slot keeps its
// own ability names; only the rows behind them change. Both sets must have at least four
// abilities.
void ABILITIES::applyCapture(const std::string& slot, const std::string& set) {
  abilitySets.patchMenuIcon(slot, capture.at(set).Icon);
  const std::vector<std::string> own = abilitySets.getAbilityNames(slot);
  const std::vector<std::string> enemy = abilitySets.getAbilityNames(set);
  for (size_t k = 0; k < 4; ++k) {
    const std::string& target = own[k];
    const std::string& source = enemy[k];
    // Read before the copy overwrites it and put back afterwards, so the ability keeps its own
    // detail name.
    const std::string detailName = abilityData.getDetailName(target);
    // A copy: the enemy skill's own row stays as it is.
    abilityData.table.at(target) = abilityData.table.at(source);
    abilityData.patchDetailName(target, detailName);
    // SP, description and ratio come from the capture file and replace the values copied with the
    // enemy skill's row.
    const ordered_json& entry = captureEntry(source);
    abilityData.patchSP(target, entryValue(entry, kCaptureFile, source, CaptureAbility::kSP));
    abilityData.patchDetail(
        target, entryValue(entry, kCaptureFile, source, CaptureAbility::kDescription));
    abilityData.patchRatio(target,
                           entryValue(entry, kCaptureFile, source, CaptureAbility::kRatio));
    // randomRatio looks this up by the ability's own name, so the flag has to follow the new
    // skill.
    modRatio[target] = entryValue(entry, kCaptureFile, source, SkillFields::kModRatio);
  }
}

void ABILITIES::randomCaptureSkills(Random& random) {
  std::vector<std::string> eligible;
  for (const auto& [slot, set] : sets) {
    const std::string first = abilitySets.getAbilityNames(slot)[0];
    if (std::find(dontAllow.begin(), dontAllow.end(), first) == dontAllow.end()) {
      eligible.push_back(slot);
    }
  }
  random.shuffle(eligible);
  std::vector<std::string> pool;
  for (const auto& [set, record] : capture) pool.push_back(set);
  // Both ends are possible. This is an upper limit: slots without a compatible set are dropped
  // without being counted, so fewer may be swapped when the eligible slots run out.
  int64_t count = random.uniformInt(8, 16);

  captureSwaps.clear();
  while (count > 0 && !eligible.empty()) {
    const std::string slot = std::move(eligible.back());
    eligible.pop_back();
    const std::optional<std::string> pick = getCompatibleCapture(slot, pool, random);
    if (!pick) continue;
    captureSwaps.emplace_back(slot, *pick);
    pool.erase(std::find(pool.begin(), pool.end(), *pick));
    --count;
    if (std::find(std::begin(kSpecialCaptures), std::end(kSpecialCaptures), *pick) ==
        std::end(kSpecialCaptures)) {
      continue;
    }
    // One special set at most is handed out: the first one picked takes the others out of the
    // pool. They must all still be there at that point, so an absent one was never read into
    // capture.
    for (std::string_view other : kSpecialCaptures) {
      if (other == *pick) continue;
      const auto at = std::find(pool.begin(), pool.end(), other);
      require(at != pool.end(), "capture set ", other, " is missing from ", kCaptureFile);
      pool.erase(at);
    }
  }
  for (const auto& [slot, set] : captureSwaps) applyCapture(slot, set);
}

// ---------------------------------------------------------------- SP costs and power

void ABILITIES::randomSP(Random& random) {
  for (const auto& [slot, set] : sets) {
    const std::vector<std::string> names = abilitySets.getAbilityNames(slot);
    const auto cost = static_cast<int64_t>(abilityData.getSP(names[0]));
    const double u1 = random.real();
    // A cost of 30 with u1 = 0.4 gives 0.5 + 3.6 = 4.1, so a change of 4 and a new cost of 34 or
    // 26. The added 0.5 makes a cost of 1 move by 1 unless u1 is 0, while a cost of 0 stays 0.
    const int64_t change = nearestEven(0.5 + static_cast<double>(cost) * u1 * 0.3);
    const double u2 = random.real();
    const int64_t newCost = u2 > 0.5 ? cost + change : cost - change;
    // The first ability's cost decides for the set, so its abilities end up with one common cost.
    for (const std::string& name : names) abilityData.patchSP(name, newCost);
  }
}

// With value 0.2 and sign -1, a ratio of 100 gives 20.5, rounded to the even 20, and becomes 80; a
// ratio of 105 gives 21.5, rounded to 22, and becomes 83.
void ABILITIES::changePower(const std::string& ability, double value, int64_t sign) {
  const auto ratio = static_cast<int64_t>(abilityData.getRatio(ability));
  abilityData.patchRatio(ability,
                         ratio + sign * nearestEven(0.5 + static_cast<double>(ratio) * value));
}

void ABILITIES::randomRatio(Random& random) {
  for (const auto& [slot, set] : sets) {
    // Value and sign are drawn once per slot, so the set's abilities move in the same direction by
    // the same share.
    const double value = random.real() * 0.3;
    const int64_t sign = random.real() > 0.5 ? 1 : -1;
    const std::vector<std::string> names = abilitySets.getAbilityNames(slot);
    // Cut to whole percent for the log: 0.157 is recorded as 15, though the power changes by the
    // full value.
    const int64_t percent = sign * static_cast<int64_t>(std::trunc(100 * value));
    const auto ratioOf = [&](const std::string& ability) {
      const auto it = modRatio.find(ability);
      require(it != modRatio.end(), "no ModRatio of the ability ", ability);
      return it->second;
    };
    std::optional<int64_t>& record = ratioPercentChange.at(slot);
    // The first ability speaks for the set: without a ModRatio the slot has no percentage and the
    // log shows dashes.
    record = ratioOf(names[0]) ? std::optional<int64_t>(percent) : std::nullopt;
    const auto rune = runeToAbility.find(names[0]);
    if (rune != runeToAbility.end()) {
      changePower(rune->second, value, sign);
      record = percent;
      continue;
    }
    for (const std::string& name : names) {
      if (ratioOf(name)) changePower(name, value, sign);
    }
  }
}

// ---------------------------------------------------------------- log

std::vector<SkillRow> ABILITIES::spoilerRows() const {
  std::vector<SkillRow> rows;
  for (int job = 0; job < kJobs; ++job) {
    for (int set = 1; set <= kSetsPerJob; ++set) {
      // Merchant's second and third sets change places.
      const int shown = job == 0 && (set == 2 || set == 3) ? 5 - set : set;
      // For Merchant, position 2 shows slot 5 - 2 = 3 and position 3 shows slot 2, which puts the
      // two initSets slots first as for the other base jobs. The number stored in the row is the
      // position, not the slot.
      const std::string row = skillSetRow(job, shown);
      const std::string first = abilitySets.getAbilityNames(row)[0];
      rows.push_back({std::string(kJobNames[job]), set, abilityData.getDisplay(first),
                      abilityData.getWeapon(first), abilityData.getSP(first),
                      ratioPercentChange.at(row)});
    }
  }
  return rows;
}

// Expects the rows of a job to stand together, because the heading is written wherever the job
// differs from the row before. Without rows only the banner comes out.
std::string jobSkillLogText(const std::vector<SkillRow>& rows) {
  std::string log = banner(" JOB SKILLS ") + "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const SkillRow& skill = rows[i];
    if (i == 0 || rows[i - 1].job != skill.job) {
      log += underlined(skill.job) + "\n";
      // The 32 blanks match the indent of 2 and the skill column of 30 below; the other widths
      // must agree in both places too.
      log += std::string(32, ' ') + rightJustified("Weapon", 10) + rightJustified("SP", 10) +
             rightJustified("Power Change", 15) + "\n\n";
    }
    log += "  " + leftJustified(skill.skill, 30) +
           (skill.weapon ? rightJustified(*skill.weapon, 10) : std::string(10, ' ')) +
           rightJustified(std::to_string(skill.sp), 10) +
           rightJustified(skill.powerChange ? std::to_string(*skill.powerChange) + "%" : "---",
                          15) +
           "\n";
    if (i + 1 == rows.size() || rows[i + 1].job != skill.job) log += "\n\n\n";
  }
  return log;
}

// Built from the tables at the time of the call, so it shows only the changes made before it.
std::string ABILITIES::jobSkillLog() const { return jobSkillLogText(spoilerRows()); }

void ABILITIES::printLog(const std::filesystem::path& folder) const {
  writeLog(folder / "spoiler_job_skills.log", jobSkillLog());
}

}  // namespace orvanta
