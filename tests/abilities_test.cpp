// The skill randomizer: the skill set shuffle, capture skills, SP costs and power, and the job
// skill log. Invariants are checked on the sample game over many seeds and every combination of
// the three shuffle switches; edge cases on a small game built here.
#include "randomizers/abilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/rom.h"
#include "asset/package_writer.h"
#include "pak_fixtures.h"
#include "sample/sample_game.h"
#include "support/random.h"
#include "tables/ability_tables.h"
#include "tables/game_schema.h"
#include "tables/text_tables.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

using testing::errorOf;
using testing::restoreRows;
using testing::saveRows;

// Writes all three keys even when they are false.
// TheRunsConstructorReadsTheReferenceFilesAndSwitches erases one key and expects an Error, so an
// absent switch is a failure and not another way to say off.
Settings switches(bool weapons, bool oneDivine, bool separate) {
  Settings s;
  s["skills-weapons"] = weapons;
  s["skills-one-divine"] = oneDivine;
  s["skills-separate"] = separate;
  return s;
}

// The slots among which a job's sets are reordered after the shuffle: all but the initial ones.
std::vector<std::string> reorderable(int job) {
  std::vector<std::string> slots;
  for (int set = 1; set <= 8; ++set) {
    // Jobs 0 to 7 have two initial slots: sets 1 and 3 for job 0, sets 1 and 2 for jobs 1 to 7.
    // Jobs 8 to 11 have none. So this yields 6 slots for each of the first eight jobs and 8 for
    // each of the last four, 48 + 32 = 80, and the remaining 16 of the 96 are the initial ones.
    const bool initial = job < 8 && (set == 1 || set == (job == 0 ? 3 : 2));
    if (!initial) slots.push_back(schema::skillSetRow(job, set));
  }
  return slots;
}

// The three tables the randomizer works on, opened once, with their rows as the game holds them
// so that every run can start from the game's state.
struct Game {
  // Opens the tables from the pak bytes and copies their rows straight away, before a randomizer
  // can touch them. These copies are what reset and gameSetRow work from, so nothing may change a
  // table between the opening and the three saveRows calls.
  explicit Game(const Bytes& pak)
      : rom(pak), text(rom, log), abilities(rom, text, log), sets(rom, log) {
    textRows = saveRows(text);
    abilityRows = saveRows(abilities);
    setRows = saveRows(sets);
  }
  // Puts the saved rows back into the open tables, which spares parsing the pak for each run. The
  // text table belongs to it as well: names and descriptions of abilities live there, and a run
  // rewrites descriptions when weapons move or captures are written.
  void reset() {
    restoreRows(text, textRows);
    restoreRows(abilities, abilityRows);
    restoreRows(sets, setRows);
  }
  // Finds the row a set had when the game was opened, whatever the table holds under that name
  // now. The saved rows carry no names, so the position of the name in the table serves as the
  // index. That works because a run replaces rows under fixed names and neither adds, removes nor
  // reorders them. An unknown name throws.
  const Row& gameSetRow(std::string_view name) const {
    size_t i = 0;
    for (const auto& entry : sets.table) {
      if (entry.name == name) return setRows.at(i);
      ++i;
    }
    throw Error("no set row " + std::string(name));
  }

  // The order of these members matters, as C++ initialises them in the order of declaration: the
  // stream comes first because the three tables are handed it, then the archive they read from,
  // then the text table that the ability table is given.
  std::ostringstream log;
  ROM rom;
  GAMETEXT text;
  ABILITYDATA abilities;
  ABILITYSETS sets;
  std::vector<Row> textRows, abilityRows, setRows;
};

// The reference files write a set without a weapon as false in place of a word. Turning this into
// an empty string lets callers compare, count and test weapons as plain strings.
std::string weaponWord(const ordered_json& entry) {
  const ordered_json& w = entry.at("Weapon");
  return w.is_string() ? w.get<std::string>() : "";
}

// A weight may be a number or a boolean, where true counts as 1 and false as 0. The boolean needs
// its own branch because get<double> throws on a JSON boolean. A job or weapon the file does not
// list throws from at().
double weightOf(const ordered_json& weights, const std::string& job, const std::string& weapon) {
  const ordered_json& w = weights.at(job).at(weapon);
  return w.is_boolean() ? (w.get<bool>() ? 1.0 : 0.0) : w.get<double>();
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// ================================================================ the sample game

struct Reference {
  // ability is keyed by ability row, and the entry of a set's first ability also carries what
  // holds for the whole set: job, tier, weapon, element and the two flags. capture has the same
  // shape for enemy abilities. weapons is keyed by job name, then by weapon word.
  ordered_json ability, capture, weapons;
};

// Picks the three files the randomizer needs out of the sample's reference data, once, and ignores
// the rest. A file that is absent would leave its field null, and the first lookup in it would
// then throw.
const Reference& sampleReference() {
  static const Reference data = [] {
    Reference r;
    for (const auto& [name, content] : sampleReferenceData()) {
      if (name == "ability.json") r.ability = content;
      if (name == "capture.json") r.capture = content;
      if (name == "weapons.json") r.weapons = content;
    }
    return r;
  }();
  return data;
}

// Built once for the whole test program (it takes a second).
Game& sample() {
  // Held by a pointer that is not deleted, so no destructor runs at exit. Tests share these
  // tables, and whatever the last run wrote stays in them, so a user has to reset before reading
  // them as the game's own state; sampleRun and SampleSets do.
  static Game* game = new Game(buildSampleGame(Edition::pc, 1, 200).archives.at(0).bytes);
  return *game;
}

// Resets the shared tables first and constructs the randomizer afterwards, so that it starts from
// the game's rows and not from those of the run before. Since each run works on the same tables,
// the results of one must be read or copied before sampleRun is called again.
std::unique_ptr<ABILITIES> sampleRun(const Settings& settings) {
  sample().reset();
  const Reference& r = sampleReference();
  return std::make_unique<ABILITIES>(sample().sets, sample().abilities, RunSettings(settings),
                                     r.ability, r.capture, r.weapons);
}

// What the game holds for a job skill set, found by the first ability of a row wherever it
// moved.
struct SampleSets {
  // Records the game's sets from freshly reset tables. The reset is needed because this object is
  // built on first use, and an earlier test may already have shuffled the shared tables by then.
  SampleSets() {
    Game& game = sample();
    game.reset();
    for (const auto& entry : game.sets.table) {
      const std::string row(entry.name);
      const std::vector<std::string> names = game.sets.getAbilityNames(row);
      // A set counts as a job skill set when the ability file knows its first ability. The table
      // also holds sets the file does not describe, such as the enemy sets used for captures, and
      // those are left out.
      if (!sampleReference().ability.contains(names[0])) continue;
      jobSets.push_back(row);
      // The shuffle moves whole rows between slots, so the first ability travels with its set and
      // identifies it wherever it lands. This needs first abilities to be unique among the job
      // sets.
      setOfFirst[names[0]] = row;
      abilities[row] = names;
      // Descriptions are kept for all four abilities, since a weapon change rewrites the text of
      // each and the shuffle test compares before with after.
      for (const std::string& name : names) description[name] = game.abilities.getDetail(name);
    }
  }
  // The game's set whose row the slot holds now.
  std::string origin(const std::string& slot) const {
    // Reads the slot as it is now and maps its first ability back to the set it came from. It
    // still works after capture swaps, because these overwrite ability rows and leave the ability
    // names in the set row alone.
    return setOfFirst.at(sample().sets.getAbilityNames(slot)[0]);
  }
  // The ability file's entry of a game set.
  const ordered_json& entry(const std::string& set) const {
    return sampleReference().ability.at(abilities.at(set)[0]);
  }

  // Slot names in table order. A name such as JOB00_ABI_04 stands both for a slot and for the set
  // the game keeps there; the tests tell the two apart by calling the second one origin, held or
  // own.
  std::vector<std::string> jobSets;
  std::map<std::string, std::string> setOfFirst;
  std::map<std::string, std::vector<std::string>> abilities;
  std::map<std::string, std::string> description;
};

// Building this resets the shared sample tables, so a test has to ask for it before it starts a
// run. Otherwise the first call could wipe the results of that run.
const SampleSets& sampleSets() {
  static const SampleSets sets;
  return sets;
}

struct Combination {
  bool weapons, oneDivine, separate;
};

class AbilitiesShuffle : public ::testing::TestWithParam<Combination> {};

// GoogleTest accepts only non-empty, unique names of letters, digits and underscores for
// parameters, so the case with all switches off, whose parts join to an empty string, is called
// Plain. Weapons and separate on gives WeaponsSeparate.
std::string combinationName(const ::testing::TestParamInfo<Combination>& info) {
  const Combination& c = info.param;
  std::string name = std::string(c.weapons ? "Weapons" : "") + (c.oneDivine ? "OneDivine" : "") +
                     (c.separate ? "Separate" : "");
  return name.empty() ? "Plain" : name;
}

INSTANTIATE_TEST_SUITE_P(
    AbilitiesSwitches, AbilitiesShuffle,
    ::testing::Values(Combination{false, false, false}, Combination{true, false, false},
                      Combination{false, true, false}, Combination{true, true, false},
                      Combination{false, false, true}, Combination{true, false, true},
                      Combination{false, true, true}, Combination{true, true, true}),
    combinationName);

TEST_P(AbilitiesShuffle, SampleGameInvariantsHoldOverManySeeds) {
  const Combination c = GetParam();
  const SampleSets& game = sampleSets();
  const Reference& ref = sampleReference();
  Game& tables = sample();
  // Twelve jobs with eight sets each. An assertion and not an expectation, because the permutation
  // check below counts on this number.
  ASSERT_EQ(game.jobSets.size(), 96u);

  // What the seeds show between them.
  bool divineMoved = false, mixedDivine = false, unseparated = false, weaponMoved = false;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    auto abilities = sampleRun(switches(c.weapons, c.oneDivine, c.separate));
    Random random(seed);
    abilities->shuffleJobAbilities(random);

    // Each slot holds one of the game's sets, whole; each set lands in exactly one slot.
    std::map<std::string, std::string> held;
    std::set<std::string> landed;
    for (const std::string& slot : game.jobSets) {
      // The row in the slot is compared whole with the game's row of the set it came from, so a
      // shuffle that moved the first ability but mixed up the other three, or lost the menu icon,
      // would be noticed.
      const std::string set = game.origin(slot);
      held[slot] = set;
      landed.insert(set);
      EXPECT_TRUE(tables.sets.table.at(slot) == tables.gameSetRow(set)) << slot << " <- " << set;
    }
    // With 96 slots read, 96 different sets mean that none was dealt twice and none was lost.
    // Later checks look sets up by slot and rely on that.
    ASSERT_EQ(landed.size(), 96u);

    for (const std::string& slot : ABILITIES::initSets) {
      // The initial slots take only first-tier sets. They are left out of the reorder within jobs,
      // so this still holds at the end, when the tables are read.
      EXPECT_LE(game.entry(held[slot]).at("Priority").get<int>(), 1) << slot;
    }

    // Separation, seen through the reorder within jobs: a job's reorderable slots keep what the
    // separation gave them, in some order.
    for (int job = 0; job < 12; ++job) {
      // Counts the divine sets among the reorderable slots of one job. The reorder stays within a
      // job, so it can change which slot holds a divine set but not how many the job has.
      int divine = 0;
      for (const std::string& slot : reorderable(job)) {
        const ordered_json& entry = game.entry(held[slot]);
        const bool isDivine = entry.at("Divine").get<bool>();
        const bool isAdvanced = entry.at("Advanced").get<bool>();
        divine += isDivine;
        // The separation hands divine sets to the slots ending in _08. With skills-one-divine on,
        // a divine set found in another slot can therefore only have come there through the later
        // reorder.
        if (isDivine && !slot.ends_with("_08")) divineMoved = true;
        // True for a divine advanced set in a base job or a divine base set in an advanced job.
        // That is allowed when only skills-one-divine is on, because both kinds are then dealt as
        // one group.
        if (isDivine && (job >= 8) != isAdvanced) mixedDivine = true;
        if (job >= 8 && !isAdvanced) unseparated = true;
        if (c.separate && job >= 8) {
          EXPECT_TRUE(isAdvanced) << slot << " <- " << held[slot];
        }
      }
      if (c.oneDivine) {
        EXPECT_EQ(divine, 1) << "job " << job;
        if (c.separate) {
          // Both on: the divine advanced sets went to the advanced jobs.
          for (const std::string& slot : reorderable(job)) {
            const ordered_json& entry = game.entry(held[slot]);
            if (entry.at("Divine").get<bool>()) {
              EXPECT_EQ(entry.at("Advanced").get<bool>(), job >= 8) << slot;
            }
          }
        }
      } else if (divine != 1) {
        // With skills-one-divine off, a job holding no divine set or several shows that divine
        // sets were dealt freely. The flag is only judged when both separation switches are off.
        unseparated = true;
      }
    }

    // Weapons: bound sets stay bound, free ones free; the weapons are the game's, permuted
    // only with skills-weapons; no job receives a weapon of weight 0; descriptions follow.
    std::multiset<std::string> gameWeapons, weapons;
    for (const std::string& slot : game.jobSets) {
      const std::string& set = held[slot];
      const std::string own = weaponWord(game.entry(set));
      // The job comes from the slot and not from the set lying in it, as it is the job that owns
      // the slot which has to wield the weapon. The weight looked up below is therefore that of
      // the receiving job.
      const std::string job = game.entry(slot).at("Job").get<std::string>();
      const std::vector<std::string>& names = game.abilities.at(set);
      const std::optional<std::string> weapon = tables.abilities.getWeapon(names[0]);
      EXPECT_EQ(weapon.has_value(), !own.empty()) << slot << " <- " << set;
      gameWeapons.insert(own);
      weapons.insert(weapon.value_or(""));
      if (!weapon) continue;
      if (!c.weapons) {
        EXPECT_EQ(*weapon, own) << set;
      }
      weaponMoved = weaponMoved || *weapon != own;
      EXPECT_GT(weightOf(ref.weapons, job, *weapon), 0) << job << " received " << *weapon;
      for (const std::string& name : names) {
        EXPECT_EQ(tables.abilities.getWeapon(name), weapon) << name;
        const std::string& before = game.description.at(name);
        const std::string after = tables.abilities.getDetail(name);
        // A description has to stay untouched in two cases: the set kept its weapon, or its text
        // never named the weapon. In the other case the new word must appear in it.
        if (*weapon == own || before.find(own) == std::string::npos) {
          EXPECT_EQ(after, before) << name;
          continue;
        }
        EXPECT_NE(after.find(*weapon), std::string::npos) << after;
        // The article has to follow the weapon word: of the six words only axe takes an. So a text
        // with an axe that moves to swords must read a sword, and the other way round. These
        // checks look for the two wrong pairings.
        EXPECT_EQ(after.find("a axe"), std::string::npos) << after;
        for (const char* word : {"sword", "polearm", "dagger", "bow", "staff"}) {
          EXPECT_EQ(after.find(std::string("an ") + word), std::string::npos) << after;
        }
      }
    }
    EXPECT_EQ(weapons, gameWeapons);
  }
  // Works both ways: with the switch off no weapon may differ from the file's, and with it on at
  // least one must differ over the sixteen seeds.
  EXPECT_EQ(weaponMoved, c.weapons);
  if (c.oneDivine) {
    EXPECT_TRUE(divineMoved) << "the reorder within jobs never moved a divine set";
    if (!c.separate) {
      EXPECT_TRUE(mixedDivine) << "divine sets never crossed base and advanced";
    }
  }
  if (!c.oneDivine && !c.separate) {
    EXPECT_TRUE(unseparated);
  }
}

// Capture skills after the shuffle: what was swapped, and what the swap wrote.
TEST(AbilitiesSample, CaptureSwapsMatchTheSlotsOwnSets) {
  const SampleSets& game = sampleSets();
  const Reference& ref = sampleReference();
  Game& tables = sample();
  bool followedOwnSet = false;
  std::set<size_t> counts;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE(seed);
    // Derives the switches from the seed so that different combinations are met without another
    // parameter: seed 1 has all off, seed 4 has weapons and separate on, seed 12 has all three on.
    auto abilities = sampleRun(switches(seed % 2 == 0, seed % 3 == 0, seed % 4 == 0));
    Random random(seed);
    abilities->shuffleJobAbilities(random);
    // Taken after the shuffle and not before it, because the shuffle may already have written
    // weapons into ability rows. Only the changes of the capture step should show up in the
    // comparison at the end.
    const std::vector<Row> before = saveRows(tables.abilities);
    std::map<std::string, std::string> detailNames;
    std::map<std::string, std::vector<std::string>> heldAbilities;
    for (const std::string& slot : game.jobSets) {
      heldAbilities[slot] = tables.sets.getAbilityNames(slot);
      for (const std::string& name : heldAbilities[slot]) {
        detailNames[name] = tables.abilities.getDetailName(name);
      }
    }
    // Each stage starts from the run's seed again, as in runAll, so its draws do not depend on how
    // many the shuffle used up.
    random.seed(seed);
    abilities->randomCaptureSkills(random);

    const auto& swaps = abilities->captureSwaps;
    counts.insert(swaps.size());
    EXPECT_GE(swaps.size(), 8u);
    EXPECT_LE(swaps.size(), 16u);
    std::set<std::string> slots, used, changed;
    int specials = 0;
    for (const auto& [slot, set] : swaps) {
      SCOPED_TRACE(slot + " <- " + set);
      EXPECT_TRUE(slots.insert(slot).second);
      EXPECT_TRUE(used.insert(set).second);
      // Adds 1 for each of the three special capture sets. Picking one rules out the other two, so
      // the sum may not exceed 1 in a run.
      specials += set == "INVADE_ABI_129" || set == "INVADE_ABI_130" || set == "INVADE_ABI_131";
      const std::vector<std::string> enemy = tables.sets.getAbilityNames(set);
      const ordered_json& capture = ref.capture.at(enemy[0]);
      // own is what the file says about the set the game keeps in this slot, and current, further
      // down, is about the set the shuffle put there. Captures are matched by weapon and element
      // against own, so a match with current would be the wrong thing to expect.
      const ordered_json& own = game.entry(slot);
      EXPECT_EQ(capture.at("Weapon"), own.at("Weapon"));
      EXPECT_EQ(capture.at("Element"), own.at("Element"));
      const ordered_json& current = game.entry(game.setOfFirst.at(heldAbilities[slot][0]));
      // Only a seed where the two entries differ can tell the two ways of matching apart. At least
      // one such swap has to be found, or the checks above would prove nothing about it.
      if (current.at("Weapon") != own.at("Weapon") || current.at("Element") != own.at("Element")) {
        followedOwnSet = true;
      }
      // Unlike the matching, the exclusion looks at the set now in the slot: dontAllow lists first
      // abilities, and one of these must not be overwritten wherever the shuffle has moved it.
      EXPECT_FALSE(contains(ABILITIES::dontAllow, heldAbilities[slot][0]));
      // The icon belongs to the set row, so it is written once per slot. It comes from the file
      // entry of the capture set's first ability, which holds it as a word that menuIcon turns
      // into the byte stored in the table.
      EXPECT_EQ(tables.sets.readByte(slot, schema::abilitySets::kMenuIcon),
                tables.sets.menuIcon.at(capture.at("Icon").get<std::string>()));
      // The job skill keeps its rows and its description key and takes the rest.
      EXPECT_EQ(tables.sets.getAbilityNames(slot), heldAbilities[slot]);
      // The four abilities are matched by position: the first job ability takes over from the
      // first enemy ability, and so on. The target names are gathered in changed for the check
      // over the whole table below.
      for (size_t k = 0; k < 4; ++k) {
        const std::string& target = heldAbilities[slot][k];
        const std::string& source = enemy[k];
        const ordered_json& data = ref.capture.at(source);
        changed.insert(target);
        EXPECT_EQ(tables.abilities.getDisplayName(target), tables.abilities.getDisplayName(source));
        EXPECT_EQ(tables.abilities.getWeapon(target), tables.abilities.getWeapon(source));
        // The key of the description stays the target's own, while the text behind it is replaced.
        // Had the enemy's key been taken over, writing the text would have changed the enemy
        // skill's description as well.
        EXPECT_EQ(tables.abilities.getDetailName(target), detailNames.at(target));
        EXPECT_EQ(tables.abilities.getSP(target), data.at("SP").get<uint64_t>());
        EXPECT_EQ(tables.abilities.getRatio(target), data.at("Ratio").get<uint64_t>());
        EXPECT_EQ(tables.abilities.readByte(target, schema::abilities::kCostType),
                  tables.abilities.costSpIndex);
        std::string text = data.at("Description").get<std::string>();
        // GAMETEXT::patchText turns each U+2019 into an apostrophe before it stores the text, so
        // the expected text needs the same change. The character takes three bytes in UTF-8, hence
        // the length of 3.
        for (size_t at; (at = text.find("\u2019")) != std::string::npos;) text.replace(at, 3, "'");
        EXPECT_EQ(tables.abilities.getDetail(target), text);
        EXPECT_EQ(abilities->modRatio.at(target), data.at("ModRatio").get<bool>());
      }
    }
    EXPECT_LE(specials, 1);
    // No other ability changed; the enemy skills' own rows least of all.
    size_t i = 0;
    for (const auto& entry : tables.abilities.table) {
      // Demands equality for each row that was not a target and a difference for each that was, in
      // one expression. The enemy abilities are rows of the same table, so this also shows that
      // they were only read.
      EXPECT_EQ(entry.row == before[i], !changed.contains(std::string(entry.name))) << entry.name;
      ++i;
    }
  }
  EXPECT_TRUE(followedOwnSet) << "no swap ever differed from the set now in the slot";
  EXPECT_GT(counts.size(), 3u) << "the count hardly varies";
}

// All four stages as a run calls them; costs and power change within their bounds.
TEST(AbilitiesSample, CostsAndPowerChangeWithinBounds) {
  const SampleSets& game = sampleSets();
  Game& tables = sample();
  std::set<int64_t> percents;
  bool noValue = false;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    auto abilities = sampleRun(switches(true, true, true));
    Random random(seed);
    abilities->shuffleJobAbilities(random);
    random.seed(seed);
    abilities->randomCaptureSkills(random);

    std::map<std::string, uint64_t> costs, ratios;
    std::vector<std::string> touched;
    // The elemental abilities lie outside the job skill sets, yet the power stage changes them in
    // place of the rune sets' own. They need to be in the snapshot, or ratios.at would throw
    // further down.
    for (const auto& [first, element] : ABILITIES::runeToAbility) touched.push_back(element);
    for (const std::string& slot : game.jobSets) {
      for (const std::string& name : tables.sets.getAbilityNames(slot)) touched.push_back(name);
    }
    // The snapshot is taken after the capture stage, because this stage writes costs and power of
    // its own and the later stages start from those values.
    for (const std::string& name : touched) {
      costs[name] = tables.abilities.getSP(name);
      ratios[name] = tables.abilities.getRatio(name);
    }
    random.seed(seed);
    abilities->randomSP(random);
    for (const std::string& slot : game.jobSets) {
      const std::vector<std::string> names = tables.sets.getAbilityNames(slot);
      const auto c = static_cast<double>(costs.at(names[0]));
      const auto cost = static_cast<double>(tables.abilities.getSP(names[0]));
      // The change is nearest(0.5 + c * u * 0.3) with u below 1, so it is at most 0.3 * c + 1, and
      // it may not exceed c, or the cost would fall below zero. For a cost of 10 it is at most 4;
      // for a cost of 1 it is at most 1; a cost of 0 stays 0.
      EXPECT_LE(std::fabs(cost - c), std::min(c, 0.3 * c + 1)) << slot;
      for (const std::string& name : names) {
        EXPECT_EQ(tables.abilities.getSP(name), tables.abilities.getSP(names[0])) << name;
        EXPECT_EQ(tables.abilities.readByte(name, schema::abilities::kCostType),
                  tables.abilities.costSpIndex);
      }
    }

    random.seed(seed);
    abilities->randomRatio(random);
    std::set<std::string> runes;
    for (const std::string& slot : game.jobSets) {
      SCOPED_TRACE(slot);
      const std::vector<std::string> names = tables.sets.getAbilityNames(slot);
      // Keyed by slot, not by set. It is empty for a slot whose first ability keeps its power,
      // which the log shows as dashes instead of a percentage.
      const std::optional<int64_t> percent = abilities->ratioPercentChange.at(slot);
      const auto rune = ABILITIES::runeToAbility.find(names[0]);
      if (percent) {
        // The change is a share below 0.3, cut to whole percents, so 29 is the largest value in
        // either direction.
        EXPECT_GE(*percent, -29);
        EXPECT_LE(*percent, 29);
        percents.insert(*percent);
      } else {
        noValue = true;
      }
      // A slot has a percentage if its first ability may change in power, or if it holds a rune
      // set. For a rune set the value describes the change made to the elemental ability.
      EXPECT_EQ(percent.has_value(),
                abilities->modRatio.at(names[0]) || rune != ABILITIES::runeToAbility.end());
      std::vector<std::string> moved;
      if (rune != ABILITIES::runeToAbility.end()) {
        runes.insert(rune->second);
        moved.push_back(rune->second);
        for (const std::string& name : names) {
          // A rune set passes its change on to its elemental ability, and its own four rows keep
          // their power whatever their ModRatio says.
          EXPECT_EQ(tables.abilities.getRatio(name), ratios.at(name)) << name;
        }
      } else {
        for (const std::string& name : names) {
          if (abilities->modRatio.at(name)) {
            moved.push_back(name);
          } else {
            EXPECT_EQ(tables.abilities.getRatio(name), ratios.at(name)) << name;
          }
        }
      }
      // Each change is the nearest integer to 0.5 + r x value with value in [|p|, |p| + 1) / 100,
      // in the direction of the percent; a set's abilities move together.
      int direction = 0;
      for (const std::string& name : moved) {
        const auto r = static_cast<double>(ratios.at(name));
        const double delta = static_cast<double>(tables.abilities.getRatio(name)) - r;
        EXPECT_LE(std::fabs(delta), 0.3 * r + 1) << name;
        if (percent) {
          const auto p = static_cast<double>(std::abs(*percent));
          // The recorded percent was cut down, so the real share lies between p and p + 1 percent.
          // For a ratio of 150 and a percent of 10, the change must be at least 15 and at most
          // ceil(16.5) + 1 = 18.
          EXPECT_GE(std::fabs(delta), std::floor(r * p / 100)) << name;
          EXPECT_LE(std::fabs(delta), std::ceil(r * (p + 1) / 100) + 1) << name;
          if (*percent > 0) {
            EXPECT_GE(delta, 0) << name;
          }
          if (*percent < 0) {
            EXPECT_LE(delta, 0) << name;
          }
        }
        // A percent of 0 has lost its sign, since the share was cut to nothing, although the power
        // may still have moved by a point or so. Comparing the signs within the set catches
        // abilities going different ways in that case too.
        const int sign = delta > 0 ? 1 : delta < 0 ? -1 : 0;
        if (sign != 0 && direction != 0) {
          EXPECT_EQ(sign, direction) << name;
        }
        if (sign != 0) direction = sign;
      }
    }
    // The six rune sets may lie in any slot after the shuffle, so their number is checked over all
    // slots, once per seed.
    EXPECT_EQ(runes.size(), 6u);
  }
  EXPECT_TRUE(noValue);
  // Over ten seeds the edge of the range and the middle must both be met. This would notice a
  // narrower range, which the bounds above would let pass.
  EXPECT_TRUE(percents.contains(-29) || percents.contains(29));
  EXPECT_TRUE(percents.contains(0));
}

// The whole work of one seed, as the run does it: tables and log.
struct Outcome {
  // Holds copies of the rows and not references to the tables, because the next run resets and
  // rewrites the same shared tables.
  std::vector<Row> sets, abilities, text;
  std::string log;
};

// Calls the stages in the order that they need: captures overwrite the costs and power that the
// last two stages then vary. Seeding again before each stage keeps its draws independent of the
// number the stages before it took.
Outcome runAll(uint64_t seed) {
  auto abilities = sampleRun(switches(true, true, true));
  Random random(seed);
  abilities->shuffleJobAbilities(random);
  random.seed(seed);
  abilities->randomCaptureSkills(random);
  random.seed(seed);
  abilities->randomSP(random);
  random.seed(seed);
  abilities->randomRatio(random);
  return {saveRows(sample().sets), saveRows(sample().abilities), saveRows(sample().text),
          abilities->jobSkillLog()};
}

TEST(AbilitiesSample, SameSeedGivesTheSameTablesAndLog) {
  const Outcome first = runAll(42);
  // The second run begins with tables that the first one has changed. Equal results therefore also
  // show that the reset in sampleRun leaves no trace of the run before.
  const Outcome again = runAll(42);
  EXPECT_TRUE(first.sets == again.sets);
  EXPECT_TRUE(first.abilities == again.abilities);
  EXPECT_TRUE(first.text == again.text);
  EXPECT_EQ(first.log, again.log);
  // Another seed has to give something else, otherwise equality above could come from a run that
  // ignores its seed.
  const Outcome other = runAll(43);
  EXPECT_FALSE(first.sets == other.sets);
  EXPECT_NE(first.log, other.log);
}

TEST(AbilitiesSample, TheRunsConstructorReadsTheReferenceFilesAndSwitches) {
  sample().reset();
  // The build puts json/ beside the test program.
  const ABILITIES fromFiles(sample().sets, sample().abilities,
                            RunSettings(switches(true, false, true)));
  auto given = sampleRun(switches(true, false, true));
  EXPECT_EQ(fromFiles.abilityJSON, given->abilityJSON);
  EXPECT_EQ(fromFiles.captureJSON, given->captureJSON);
  EXPECT_EQ(fromFiles.jobWeapons, given->jobWeapons);
  EXPECT_EQ(fromFiles.sets.size(), 96u);
  EXPECT_EQ(fromFiles.capture.size(), 60u);
  EXPECT_TRUE(fromFiles.weaponShuffle);
  EXPECT_FALSE(fromFiles.divineSeparately);
  EXPECT_TRUE(fromFiles.advancedSeparately);

  Settings missing = switches(false, false, false);
  // Leaves the key out altogether. The error must come while the object is being constructed,
  // before any table is changed.
  missing.erase("skills-separate");
  EXPECT_THROW(ABILITIES(sample().sets, sample().abilities, RunSettings(missing)), Error);
}

// ================================================================ a small game

constexpr const char* kJobNames[] = {"Merchant",  "Thief",    "Warrior",  "Hunter",
                                     "Cleric",    "Dancer",   "Scholar",  "Apothecary",
                                     "Warmaster", "Sorcerer", "Starseer", "Runelord"};

// A game text value as the table stores it: flags, history type, an empty namespace, a key,
// then the text.
package::TextProp textValue(std::string_view text) {
  // Five zero bytes: four of flags and one of history type. Then come the namespace length 0, the
  // key length 33 for 32 digits and a NUL, and the key itself. The length at the end of the key is
  // the one that readText looks for, so the key has to have exactly this size.
  Bytes v = {0, 0, 0, 0, 0};
  le::append(v, 0, 4);
  le::append(v, 33, 4);
  for (int i = 0; i < 32; ++i) v.push_back(static_cast<uint8_t>('0' + i % 10));
  v.push_back(0);
  // The length counts bytes and includes the closing NUL: the eight bytes of "A skill." are stored
  // with length 9. A text with characters outside ASCII counts more than its characters.
  le::append(v, text.size() + 1, 4);
  appendBytes(v, text);
  v.push_back(0);
  return package::TextProp{v};
}

// One row of the ability table together with its two texts. MiniGame fills it by position in
// braces, so the order of the fields matters; what is left out takes the defaults here, which
// describe an SP skill without a weapon.
struct MiniAbility {
  std::string row;
  std::string name;
  std::string detail = "A skill.";
  int cost = 5;
  int costType = 1;  // EABILITY_COST_TYPE enumerator; 1 is SP
  int weapon = -1;   // EWEAPON_CATEGORY enumerator, -1 for none
  int ratio = 100;
};

// Ninety-six job skill sets numbered as the game numbers them (the four abilities of
// JOB<j>_ABI_<s> are BT_ABI_<1 + 36j + 4(s-1)> and the next three, so that the excluded first
// abilities and the rune sets JOB11_ABI_01 to _06 are where the game has them), the six
// elemental abilities of the rune sets, a set described by no file, and capture sets added by
// tests. The reference data describe every job skill set as free of weapons, of element
// "None", of tiers 1, 1, 1, 2, 2, 3, 3, 4 by set number, with every ModRatio true; every
// weight is 1. The first ability of JOB<j>_ABI_<s> shows "Skill <jj>-<s>" and costs 8j + s.
struct MiniGame {
  // Fills the reference data and the table contents side by side, so that they agree unless a test
  // makes them differ. Tests change the result through ability, entry and addCapture before pak is
  // called, which is when the contents become tables.
  MiniGame() {
    for (const char* job : kJobNames) {
      ordered_json& weights = ref.weapons[job];
      for (const char* word : {"sword", "polearm", "dagger", "axe", "bow", "staff"}) {
        weights[word] = 1;
      }
    }
    constexpr int kTiers[] = {1, 1, 1, 2, 2, 3, 3, 4};
    for (int j = 0; j < 12; ++j) {
      for (int s = 1; s <= 8; ++s) {
        std::array<std::string, 4> names;
        for (int k = 0; k < 4; ++k) {
          char row[16];
          // The numbers step by 36 for a job while its sets use only 32, so four are skipped
          // between jobs: JOB00 ends at BT_ABI_032 and JOB01 begins at BT_ABI_037. JOB11_ABI_01
          // begins at 1 + 36 * 11 = 397.
          std::snprintf(row, sizeof row, "BT_ABI_%03d", 1 + 36 * j + 4 * (s - 1) + k);
          names[static_cast<size_t>(k)] = row;
          char name[32];
          std::snprintf(name, sizeof name, "Skill %02d-%d", j, s);
          // The three later abilities get a plus sign and a cost higher by k, so a test can see
          // whether a name or cost was taken from the first ability or from another one.
          abilities.push_back({row, k == 0 ? name : std::string(name) + "+",
                               std::string("Detail of ") + row + ".", 8 * j + s + k});
          ref.ability[row] = {{"ModRatio", true}};
        }
        // Replaces the short entry the loop has just written for the first ability. Only this
        // entry has the fields of the whole set, so tests that change the weapon or tier of a set
        // go through it.
        ref.ability[names[0]] = {{"Job", kJobNames[j]}, {"Divine", s == 8},
                                 {"Advanced", j >= 8},  {"Weapon", false},
                                 {"Element", "None"},   {"Priority", kTiers[s - 1]},
                                 {"ModRatio", true}};
        sets.emplace_back(schema::skillSetRow(j, s), names);
      }
    }
    // They start with cost type 0 and no cost, and with a power of 150, apart from the default
    // 100. No set lists them; the randomizer reaches them through runeToAbility.
    for (const char* element : {"FIRE", "ICE", "THUNDER", "WIND", "LIGHT", "DARK"}) {
      abilities.push_back(
          {std::string("BT_ABI_") + element, element, "Elemental follow-up.", 0, 0, -1, 150});
    }
    // The job sets end at BT_ABI_428, so these numbers are free. The set is in the table but not
    // in the ability file, which makes it the one to show that the stages leave other sets alone.
    std::array<std::string, 4> vets;
    for (int k = 0; k < 4; ++k) {
      vets[static_cast<size_t>(k)] = "BT_ABI_" + std::to_string(471 + k);
      abilities.push_back({vets[static_cast<size_t>(k)], "Veteran Soldier"});
    }
    sets.emplace_back("EX_ABI_001", vets);
    // An empty object and not null, so that a game to which no capture set is added has a capture
    // file without entries.
    ref.capture = ordered_json::object();
  }

  // Returns a reference into the vector so that tests can change the row. Adding abilities, as
  // addCapture does, may move the vector, so the reference should not be kept across such a call.
  MiniAbility& ability(std::string_view row) {
    for (MiniAbility& a : abilities) {
      if (a.row == row) return a;
    }
    throw Error("no ability " + std::string(row));
  }
  const std::array<std::string, 4>& setAbilities(std::string_view set) const {
    for (const auto& [row, names] : sets) {
      if (row == set) return names;
    }
    throw Error("no set " + std::string(set));
  }
  // The ability file's entry of the set's first ability.
  ordered_json& entry(std::string_view set) { return ref.ability[setAbilities(set)[0]]; }

  // A capture set of four abilities <row>_1 to _4: SP 20 + k, power 300 + k in the capture
  // file, described as "Captured <row>."; in the table, cost 0 and power 200 + k.
  void addCapture(const std::string& row, const ordered_json& weapon, const std::string& element,
                  const std::string& icon = "Magic") {
    std::array<std::string, 4> names;
    for (int k = 1; k <= 4; ++k) {
      const std::string name = row + "_" + std::to_string(k);
      names[static_cast<size_t>(k - 1)] = name;
      // Cost type 0 and power 200 + k differ from the capture file on purpose of the checks: a
      // swapped skill must show SP as its cost type and 300 + k as its power, values that copying
      // the enemy row would not give.
      MiniAbility a{name, row + " skill", "Enemy detail.", 0, 0, -1, 200 + k};
      if (weapon.is_string()) {
        const auto& words = schema::abilities::kWeaponWords;
        // The position of the word in kWeaponWords is the value of its enumerator, so sword
        // becomes 0 and staff 5. When the weapon is false, the ability keeps the -1 for none.
        a.weapon = static_cast<int>(
            std::find(words.begin(), words.end(), weapon.get<std::string>()) - words.begin());
      }
      abilities.push_back(a);
      ref.capture[name] = {{"SP", 20 + k},
                           {"Description", "Captured " + row + "."},
                           {"Ratio", 300 + k},
                           {"ModRatio", true}};
    }
    // Taken only after the loop has added all four entries. An ordered_json object keeps its
    // members in a vector, so adding a key can move them and leave an earlier reference dangling.
    ordered_json& first = ref.capture[names[0]];
    first["Weapon"] = weapon;
    first["Element"] = element;
    first["Icon"] = icon;
    sets.emplace_back(row, names);
  }

  // Writes the contents as the three data tables the randomizer opens and packs them into an
  // archive in memory. It does not change the object, so one MiniGame can give several games, as
  // tests with different switches need.
  Bytes pak() const {
    using namespace package;
    DataTable text{.objectName = "GameTextEN", .rowStruct = "GameTextData"};
    DataTable data{.objectName = "AbilityData", .rowStruct = "AbilityData"};
    namespace abilitySchema = schema::abilities;
    // The enumerators are entered in the name table by hand, whether or not a row uses them. Rows
    // alone would bring in only the values that occur in them.
    for (int i = 0; i < 3; ++i) {
      data.names.push_back({schema::enumerator(abilitySchema::kCostTypeEnum, i)});
    }
    for (int i = 0; i < 6; ++i) {
      data.names.push_back({schema::enumerator(abilitySchema::kWeaponEnum, i)});
    }
    for (const MiniAbility& a : abilities) {
      // Each ability has two rows of its own in the text table, so changing one description cannot
      // affect another ability. The tests build the same key, ABI_DETAIL_ and the row, to check
      // that it was kept.
      text.rows.push_back({"ABI_NAME_" + a.row, {{schema::gametext::kText, textValue(a.name)}}});
      text.rows.push_back(
          {"ABI_DETAIL_" + a.row, {{schema::gametext::kText, textValue(a.detail)}}});
      const std::string cost = schema::enumerator(abilitySchema::kCostTypeEnum, a.costType);
      // An ability without a weapon still needs a valid enumerator in its weapon field, so -1
      // becomes 0. Whether the weapon counts is told by kDependWeapon, which is false in that
      // case.
      const std::string weapon =
          schema::enumerator(abilitySchema::kWeaponEnum, std::max(a.weapon, 0));
      data.rows.push_back(
          {a.row,
           {{abilitySchema::kDisplayName, NameProp{"ABI_NAME_" + a.row}},
            {abilitySchema::kDetail, NameProp{"ABI_DETAIL_" + a.row}},
            {abilitySchema::kCostValue, IntProp{a.cost}},
            {abilitySchema::kCostType, ByteProp{abilitySchema::kCostTypeEnum, NameRef(cost)}},
            {abilitySchema::kDependWeapon, BoolProp{a.weapon >= 0}},
            {abilitySchema::kRestrictWeapon, ByteProp{abilitySchema::kWeaponEnum, NameRef(weapon)}},
            {abilitySchema::kAbilityRatio, IntProp{a.ratio}}}});
    }
    DataTable table{.objectName = "AbilitySetData", .rowStruct = "AbilitySet"};
    namespace setSchema = schema::abilitySets;
    // These enumerators begin at 1, not 0. Every set starts with icon 1, while all five are
    // entered as names, so a capture can give a slot another icon.
    for (int i = 1; i <= 5; ++i)
      table.names.push_back({schema::enumerator(setSchema::kIconEnum, i)});
    for (const auto& [row, names] : sets) {
      Fields fields;
      for (size_t k = 0; k < 4; ++k)
        fields.push_back({setSchema::kAbilities[k], NameProp{names[k]}});
      fields.push_back(
          {setSchema::kMenuIcon,
           ByteProp{setSchema::kIconEnum, NameRef(schema::enumerator(setSchema::kIconEnum, 1))}});
      table.rows.push_back({row, fields});
    }
    std::vector<testing::FixtureFile> files;
    // The type is spelled out for the first element only, which is enough for the others to be
    // deduced. The pairs hold references, so the tables are not copied, and they are local
    // variables that outlive the loop.
    for (const auto& [path, t] :
         {std::pair<std::string, const DataTable&>{"Local/EN/GameTextEN", text},
          {"Database/AbilityData", data},
          {"Database/AbilitySetData", table}}) {
      const PackagePair pair = writeDataTable(t);
      // A table is stored as two files of the same name, .uasset and .uexp, and both have to be in
      // the pak.
      files.push_back({"Orvanta/Content/" + path + ".uasset", pair.uasset, false});
      files.push_back({"Orvanta/Content/" + path + ".uexp", pair.uexp, false});
    }
    return testing::makePak(files);
  }

  // Vectors and not maps, because the order of insertion becomes the order of the rows. The tests
  // for costs and power replay their draws over sets in this order.
  std::vector<MiniAbility> abilities;
  std::vector<std::pair<std::string, std::array<std::string, 4>>> sets;
  Reference ref;
};

// A small game opened, with its randomizer.
struct Mini {
  // The game has to be declared before the randomizer, which works on its tables. Everything is
  // read from the content here, so a test must finish its changes to the MiniGame first.
  explicit Mini(const MiniGame& content, const Settings& settings = switches(false, false, false))
      : game(content.pak()),
        abilities(game.sets, game.abilities, RunSettings(settings), content.ref.ability,
                  content.ref.capture, content.ref.weapons) {}
  Game game;
  ABILITIES abilities;
};

// The generator's next output equals that of a fresh one seeded alike after skip outputs.
void expectDrawn(Random& random, uint64_t seed, int skip) {
  Random expected(seed);
  for (int i = 0; i < skip; ++i) expected.next();
  EXPECT_EQ(random.next(), expected.next()) << "not exactly " << skip << " outputs drawn";
}

// ---------------------------------------------------------------- dealing sets

TEST(AbilitiesPick, WeightsComeFromTheSlotsJobAndTheCandidatesWeapon) {
  MiniGame content;
  content.entry("JOB00_ABI_01")["Weapon"] = "sword";
  content.entry("JOB00_ABI_02")["Weapon"] = "axe";
  content.entry("JOB00_ABI_04")["Weapon"] = "bow";
  content.entry("JOB00_ABI_05")["Weapon"] = "staff";
  ordered_json& merchant = content.ref.weapons["Merchant"];
  // The four weights cover the forms a file may use: zero, a number above one, and both booleans.
  // JOB00_ABI_03 keeps no weapon and so counts as 1 for any job.
  merchant["sword"] = 0;
  merchant["axe"] = 2;
  merchant["bow"] = false;
  merchant["staff"] = true;
  Mini mini(content);
  ABILITIES& a = mini.abilities;

  const std::vector<std::string> pool = {"JOB00_ABI_01", "JOB00_ABI_02", "JOB00_ABI_03",
                                         "JOB00_ABI_04", "JOB00_ABI_05"};
  std::map<std::string, int> merchantPicks, thiefPicks;
  Random random(5);
  constexpr int kPicks = 4000;
  for (int i = 0; i < kPicks; ++i) {
    // value() throws if no candidate is found, so each of the 4000 rounds must give one. The same
    // pool is used for two jobs, which shows that the weights follow the slot's job.
    ++merchantPicks[a.getSkillCandidate("JOB00_ABI_06", pool, random).value()];
    ++thiefPicks[a.getSkillCandidate("JOB01_ABI_06", pool, random).value()];
  }
  // Merchant: sword 0 and bow false never; axe 2, no weapon 1 and staff true 1.
  EXPECT_EQ(merchantPicks["JOB00_ABI_01"], 0);
  EXPECT_EQ(merchantPicks["JOB00_ABI_04"], 0);
  // The weights 2, 1 and 1 add up to 4, so the axe set should take half of the 4000 picks and the
  // other two a quarter each. The tolerance is 200 picks in each case.
  EXPECT_NEAR(merchantPicks["JOB00_ABI_02"], kPicks / 2, kPicks / 20);
  EXPECT_NEAR(merchantPicks["JOB00_ABI_03"], kPicks / 4, kPicks / 20);
  EXPECT_NEAR(merchantPicks["JOB00_ABI_05"], kPicks / 4, kPicks / 20);
  // Thief weighs every weapon 1.
  for (const std::string& set : pool) EXPECT_NEAR(thiefPicks[set], kPicks / 5, kPicks / 20);

  // Nothing of positive weight, or nothing at all: no pick and no draw.
  random.seed(9);
  EXPECT_EQ(a.getSkillCandidate("JOB00_ABI_06", {"JOB00_ABI_01", "JOB00_ABI_04"}, random),
            std::nullopt);
  EXPECT_EQ(a.getSkillCandidate("JOB00_ABI_06", {}, random), std::nullopt);
  expectDrawn(random, 9, 0);
  random.seed(9);
  // The one candidate of positive weight is certain to be taken, yet one number is still drawn.
  // Saving that draw would shift all later ones for a seed.
  EXPECT_EQ(a.getSkillCandidate("JOB00_ABI_06", {"JOB00_ABI_01", "JOB00_ABI_03"}, random),
            "JOB00_ABI_03");
  expectDrawn(random, 9, 1);
}

TEST(AbilitiesFill, ShuffleSetsFillsOpenSlotsUntilThePoolRunsOut) {
  MiniGame content;
  content.entry("JOB00_ABI_08")["Weapon"] = "sword";
  content.ref.weapons["Merchant"]["sword"] = 0;
  Mini mini(content);
  ABILITIES& a = mini.abilities;
  const std::vector<std::string> merchant = {"JOB00_ABI_04", "JOB00_ABI_05", "JOB00_ABI_06",
                                             "JOB00_ABI_07"};
  // Collects what the slots have been given so far. Assignments are only noted in Swap at this
  // stage and are not yet in the tables, so the test reads them from there.
  const auto assigned = [&](const std::vector<std::string>& slots) {
    std::map<std::string, std::string> out;
    for (const std::string& slot : slots) {
      if (a.sets.at(slot).Swap) out[slot] = *a.sets.at(slot).Swap;
    }
    return out;
  };
  Random random(3);

  // Two candidates for four open slots: both placed, two slots stay open, and it succeeds.
  std::vector<std::string> slots = merchant;
  // shuffleSets reorders the list it is given, which is why the slots are passed as a variable and
  // checked to be a permutation afterwards. The shuffle relies on this when it fills one list tier
  // by tier.
  EXPECT_TRUE(a.shuffleSets(slots, {"JOB05_ABI_04", "JOB05_ABI_05"}, random));
  EXPECT_TRUE(std::is_permutation(slots.begin(), slots.end(), merchant.begin()));
  std::map<std::string, std::string> filled = assigned(merchant);
  ASSERT_EQ(filled.size(), 2u);
  std::set<std::string> placed;
  for (const auto& [slot, set] : filled) placed.insert(set);
  EXPECT_EQ(placed, (std::set<std::string>{"JOB05_ABI_04", "JOB05_ABI_05"}));
  EXPECT_FALSE(a.isCandAvail.at("JOB05_ABI_04"));
  EXPECT_FALSE(a.isCandAvail.at("JOB05_ABI_05"));
  EXPECT_TRUE(a.isCandAvail.at("JOB05_ABI_06"));

  // Filled slots are skipped; the open ones take what is left.
  slots = merchant;
  // Three candidates for the two slots still open, so one is left over. Too many candidates are no
  // failure, just as too few were none above.
  EXPECT_TRUE(a.shuffleSets(slots, {"JOB05_ABI_06", "JOB05_ABI_07", "JOB05_ABI_03"}, random));
  const std::map<std::string, std::string> now = assigned(merchant);
  EXPECT_EQ(now.size(), 4u);
  for (const auto& [slot, set] : filled) EXPECT_EQ(now.at(slot), set);

  // Every slot filled: an empty pool is no failure.
  slots = merchant;
  EXPECT_TRUE(a.shuffleSets(slots, {}, random));
  // An open slot and an empty pool, or a pool of nothing the job may take: failure.
  slots = {"JOB00_ABI_02"};
  EXPECT_FALSE(a.shuffleSets(slots, {}, random));
  EXPECT_FALSE(a.shuffleSets(slots, {"JOB00_ABI_08"}, random));
  // A failed fill neither assigns the slot nor uses up the candidate. JOB00_ABI_08 is the only set
  // offered, and the merchant's weight for swords is 0.
  EXPECT_FALSE(a.sets.at("JOB00_ABI_02").Swap.has_value());
  EXPECT_TRUE(a.isCandAvail.at("JOB00_ABI_08"));
}

TEST(AbilitiesFill, FilterSkillsKeepsAvailableSetsByTierAndFlags) {
  Mini mini{MiniGame()};
  ABILITIES& a = mini.abilities;
  // One first-tier base set and one divine advanced set are marked as used, so each filter has to
  // leave out one or the other, where its conditions would admit them.
  a.isCandAvail.at("JOB00_ABI_01") = false;
  a.isCandAvail.at("JOB08_ABI_08") = false;
  struct Case {
    int64_t priority;
    bool divine, advanced;
    size_t count;
    const char* first;
  };
  // Tiers by set number: 1, 1, 1, 2, 2, 3, 3, 4; divine: set 8; advanced: JOB08 to JOB11.
  for (const Case& c :
       {Case{0, false, false, 94, "JOB00_ABI_02"}, Case{1, false, false, 35, "JOB00_ABI_02"},
        Case{2, false, false, 59, "JOB00_ABI_02"}, Case{3, false, false, 83, "JOB00_ABI_02"},
        Case{4, false, false, 94, "JOB00_ABI_02"}, Case{0, true, false, 11, "JOB00_ABI_08"},
        Case{0, false, true, 31, "JOB08_ABI_01"}, Case{0, true, true, 3, "JOB09_ABI_08"},
        Case{2, false, true, 20, "JOB08_ABI_01"}, Case{3, true, false, 0, ""}}) {
    SCOPED_TRACE(::testing::Message() << c.priority << c.divine << c.advanced);
    const std::vector<std::string> kept = a.filterSkills(c.priority, c.divine, c.advanced);
    EXPECT_EQ(kept.size(), c.count);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    if (!kept.empty()) {
      EXPECT_EQ(kept.front(), c.first);
    }
    EXPECT_FALSE(contains(kept, "JOB00_ABI_01"));
  }
}

TEST(AbilitiesShuffleMini, WeaponsOfBoundSetsAreWrittenAndDescribed) {
  MiniGame content;
  // The file binds JOB00_ABI_01 to swords while the table still names a polearm.
  content.entry("JOB00_ABI_01")["Weapon"] = "sword";
  content.entry("JOB01_ABI_01")["Weapon"] = "axe";
  for (int k = 0; k < 4; ++k) {
    MiniAbility& sword = content.ability(content.setAbilities("JOB00_ABI_01")[size_t(k)]);
    sword.weapon = 1;
    sword.detail = "Strike a foe with a sword, then a sword again.";
    MiniAbility& axe = content.ability(content.setAbilities("JOB01_ABI_01")[size_t(k)]);
    axe.weapon = 3;
    axe.detail = "Swing an axe.";
  }
  const std::array<std::string, 4> sword = content.setAbilities("JOB00_ABI_01");
  const std::array<std::string, 4> axe = content.setAbilities("JOB01_ABI_01");

  // With the switch off the shuffle still writes the file's weapon into the table. The sword
  // abilities are stored as polearms at first, so they would read polearm if that step were
  // skipped.
  Mini off(content, switches(false, false, false));
  Random random(1);
  off.abilities.shuffleJobAbilities(random);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(off.game.abilities.getWeapon(sword[k]), "sword");
    EXPECT_EQ(off.game.abilities.getWeapon(axe[k]), "axe");
    EXPECT_EQ(off.game.abilities.getDetail(sword[k]),
              "Strike a foe with a sword, then a sword again.");
    EXPECT_EQ(off.game.abilities.getDetail(axe[k]), "Swing an axe.");
    EXPECT_EQ(off.game.abilities.getWeapon(content.setAbilities("JOB02_ABI_01")[k]), std::nullopt);
  }

  Mini on(content, switches(true, false, false));
  std::set<std::string> outcomes;
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    // Restores the descriptions too. Without this, a text changed for the last seed would be the
    // starting point of the next, and the expected texts below hold only for the original wording.
    on.game.reset();
    random.seed(seed);
    on.abilities.shuffleJobAbilities(random);
    const std::optional<std::string> weapon = on.game.abilities.getWeapon(sword[0]);
    ASSERT_TRUE(weapon == "sword" || weapon == "axe") << weapon.value_or("none");
    outcomes.insert(*weapon);
    // Just two sets are bound, so permuting their weapons either leaves both alone or exchanges
    // them. If the first shows an axe, the second must have the sword.
    const bool swapped = weapon == "axe";
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(on.game.abilities.getWeapon(axe[k]), swapped ? "sword" : "axe");
      // The description names the sword twice, so this shows that each mention is replaced and
      // that the article before it changes along with the word.
      EXPECT_EQ(on.game.abilities.getDetail(sword[k]),
                swapped ? "Strike a foe with an axe, then an axe again."
                        : "Strike a foe with a sword, then a sword again.");
      EXPECT_EQ(on.game.abilities.getDetail(axe[k]), swapped ? "Swing a sword." : "Swing an axe.");
    }
  }
  EXPECT_EQ(outcomes.size(), 2u);
}

// The draws of the shuffle, replayed with a generator of the same seed: per attempt the weapon
// shuffle (from the arrangement the last attempt left), the three separation groups, tier 1 on
// the initial slots, tiers 2 to 4 on one list that each tier shuffles from the order the last
// one left; after the successful attempt the reorder within jobs. Many sets need swords and
// two jobs refuse them, so that some attempts fail.
TEST(AbilitiesShuffleMini, DrawsFollowTheStepsInOrder) {
  MiniGame content;
  const char* words[] = {"sword", "polearm", "dagger", "axe", "bow", "staff"};
  for (int j = 0; j < 12; ++j) {
    for (int s = 1; s <= 8; ++s) {
      // Leaves a third of the sets unbound, gives a third swords and spreads various weapons over
      // the rest. For job 0, set 1 gets a sword, set 2 nothing and set 3 word 3 % 6, an axe.
      if ((j + s) % 3 == 2) continue;
      const int w = (j + s) % 3 == 0 ? (j * 8 + s) % 6 : 0;
      content.entry(schema::skillSetRow(j, s))["Weapon"] = words[w];
      for (const std::string& name : content.setAbilities(schema::skillSetRow(j, s))) {
        content.ability(name).weapon = w;
      }
    }
  }
  for (const char* job : {"Thief", "Cleric"}) {
    content.ref.weapons[job]["sword"] = 0;
  }
  // A fraction and a boolean, so that the replay also has to read both forms of weight as the
  // randomizer does. A different total would change the picks.
  content.ref.weapons["Runelord"]["bow"] = 0.5;
  content.ref.weapons["Runelord"]["dagger"] = false;

  // The slot groups in table order: 16 initial, 48 base and 32 advanced. The divine slots, 8 and
  // 4, are in the base and advanced lists as well and are passed over later if they already hold a
  // set.
  std::vector<std::string> all, initial, base, divineBase, advanced, divineAdvanced;
  for (int j = 0; j < 12; ++j) {
    for (int s = 1; s <= 8; ++s) {
      const std::string row = schema::skillSetRow(j, s);
      all.push_back(row);
      if (j >= 8) {
        advanced.push_back(row);
        if (s == 8) divineAdvanced.push_back(row);
      } else if (s == 1 || s == (j == 0 ? 3 : 2)) {
        initial.push_back(row);
      } else {
        base.push_back(row);
        if (s == 8) divineBase.push_back(row);
      }
    }
  }
  int retried = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Mini mini(content, switches(true, true, true));
    Random random(seed);
    mini.abilities.shuffleJobAbilities(random);

    Random replay(seed);
    std::map<std::string, std::string> weapon;
    std::vector<std::string> bound;
    for (const std::string& set : all) {
      weapon[set] = weaponWord(content.entry(set));
      if (!weapon[set].empty()) bound.push_back(set);
    }
    std::set<std::string> available;
    std::map<std::string, std::string> holds;
    // Repeats filterSkills over the replay's own state. The result keeps table order, which
    // matters because weightedIndex returns a position in this list.
    const auto filter = [&](int tier, bool divine, bool isAdvanced) {
      std::vector<std::string> out;
      for (const std::string& set : all) {
        const ordered_json& e = content.entry(set);
        if (!available.contains(set) || (tier && e["Priority"].get<int>() > tier) ||
            (divine && !e["Divine"].get<bool>()) || (isAdvanced && !e["Advanced"].get<bool>())) {
          continue;
        }
        out.push_back(set);
      }
      return out;
    };
    // Takes the slots by reference so that their shuffled order outlasts the call, as the tiers
    // after the first need. The pool is a copy, as it shrinks while slots are filled.
    const auto fill = [&](std::vector<std::string>& slots, std::vector<std::string> pool) {
      replay.shuffle(slots);
      for (const std::string& slot : slots) {
        if (holds.contains(slot)) continue;
        const std::string job = content.entry(slot)["Job"].get<std::string>();
        std::vector<double> weights;
        for (const std::string& set : pool) {
          weights.push_back(weapon[set].empty() ? 1.0
                                                : weightOf(content.ref.weapons, job, weapon[set]));
        }
        // Fails before drawing, so a slot that nothing fits costs no number. An empty pool ends up
        // here too, if a slot is still open when the fill begins.
        if (std::none_of(weights.begin(), weights.end(), [](double w) { return w > 0; })) {
          return false;
        }
        const size_t pick = replay.weightedIndex(weights);
        holds[slot] = pool[pick];
        available.erase(pool[pick]);
        pool.erase(pool.begin() + std::ptrdiff_t(pick));
        if (pool.empty()) break;
      }
      return true;
    };
    for (int attempt = 1;; ++attempt) {
      // Ends the test if the replay finds no assignment, where the loop would otherwise go on
      // without end.
      ASSERT_LT(attempt, 1000);
      available = std::set<std::string>(all.begin(), all.end());
      holds.clear();
      // The weapon shuffle among the bound sets. The map is set up outside the loop and is not
      // restored here, so a second attempt permutes the result of the first.
      for (int64_t i = 0; i < int64_t(bound.size()); ++i) {
        const int64_t j = replay.uniformInt(i, int64_t(bound.size()) - 1);
        std::swap(weapon[bound[size_t(i)]], weapon[bound[size_t(j)]]);
      }
      // Unlike the weapons, the slot lists begin each attempt in table order. Only rest is used
      // several times within an attempt and keeps its order between the tiers.
      std::vector<std::string> da = divineAdvanced, db = divineBase, adv = advanced, init = initial;
      std::vector<std::string> rest = base;
      rest.insert(rest.end(), advanced.begin(), advanced.end());
      // The && stops at the first group that fails, and no more numbers are drawn in that attempt.
      // Each filter is evaluated just before its fill, so it sees the sets that the earlier groups
      // have left over.
      if (fill(da, filter(0, true, true)) && fill(db, filter(0, true, false)) &&
          fill(adv, filter(0, false, true)) && fill(init, filter(1, false, false)) &&
          fill(rest, filter(2, false, false)) && fill(rest, filter(3, false, false)) &&
          fill(rest, filter(4, false, false))) {
        retried += attempt > 1;
        break;
      }
    }
    // Exchanges what the slots of a job hold, with the same scheme as the weapon shuffle. This
    // happens once, after the successful attempt; failed ones do not reach it.
    for (int j = 0; j < 12; ++j) {
      const std::vector<std::string> slots = reorderable(j);
      for (int64_t i = 0; i < int64_t(slots.size()); ++i) {
        const int64_t k = replay.uniformInt(i, int64_t(slots.size()) - 1);
        std::swap(holds[slots[size_t(i)]], holds[slots[size_t(k)]]);
      }
    }

    ASSERT_EQ(holds.size(), 96u);
    for (const std::string& slot : all) {
      const std::string& set = holds[slot];
      EXPECT_EQ(mini.game.sets.getAbilityNames(slot)[0], content.setAbilities(set)[0]) << slot;
      EXPECT_EQ(mini.game.abilities.getWeapon(content.setAbilities(set)[0]).value_or(""),
                weapon[set])
          << set;
    }
    // Equal results could still hide an extra draw at the end, so the next number of both
    // generators is compared as well.
    EXPECT_EQ(random.next(), replay.next()) << "the shuffle drew more or less than replayed";
  }
  // Without a failed attempt, the rule about what carries over from one attempt to the next would
  // not have been tested.
  EXPECT_GT(retried, 0) << "no seed needed a second attempt";
}

TEST(AbilitiesShuffleMini, DataThatAdmitNoAssignmentFailNamingTheGroup) {
  struct Case {
    const char* name;
    Settings settings;
    std::function<void(MiniGame&)> change;
    const char* group;
  };
  const auto noWeapon = [](MiniGame& g, const char* job, const char* weapon) {
    g.ref.weapons[job][weapon] = 0;
  };
  // The weapon shuffle is off in all three cases, so the bindings stay as set and no further
  // attempt can succeed. In the first, all 36 first-tier sets need a bow, which the thief may not
  // take, so the thief's two initial slots stay empty.
  const Case cases[] = {
      {"thief takes no first-tier set", switches(false, false, false),
       [&](MiniGame& g) {
         for (int j = 0; j < 12; ++j) {
           for (int s = 1; s <= 3; ++s) g.entry(schema::skillSetRow(j, s))["Weapon"] = "bow";
         }
         noWeapon(g, "Thief", "bow");
       },
       "initSets (tier 1)"},
      {"advanced jobs take no divine advanced set", switches(false, true, true),
       [&](MiniGame& g) {
         for (int j = 8; j < 12; ++j) g.entry(schema::skillSetRow(j, 8))["Weapon"] = "staff";
         for (int j = 8; j < 12; ++j) noWeapon(g, kJobNames[j], "staff");
       },
       "divineAdvancedSets"},
      {"no divine set for the merchant", switches(false, true, false),
       [&](MiniGame& g) {
         for (int j = 0; j < 12; ++j) g.entry(schema::skillSetRow(j, 8))["Weapon"] = "dagger";
         noWeapon(g, "Merchant", "dagger");
       },
       "divineBaseSets and divineAdvancedSets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiniGame content;
    c.change(content);
    Mini mini(content, c.settings);
    Random random(1);
    const std::string what = errorOf([&] { mini.abilities.shuffleJobAbilities(random); });
    EXPECT_NE(what.find(std::string("the slot group ") + c.group + " could not be filled"),
              std::string::npos)
        << what;
    EXPECT_NE(what.find("10000 attempts"), std::string::npos) << what;
    // Nothing was applied.
    for (const auto& entry : mini.game.sets.table) {
      // Assignments reach the tables only when the whole shuffle has succeeded, so after an error
      // each set row must still equal the game's.
      EXPECT_TRUE(entry.row == mini.game.gameSetRow(entry.name)) << entry.name;
    }
  }
}

TEST(AbilitiesShuffleMini, MissingSlotsAndTooFewFirstTierSetsAreErrors) {
  {
    MiniGame content;
    for (int j = 0; j < 12; ++j) {
      for (int s = 1; s <= 3; ++s) {
        // Leaves six first-tier sets, three each of jobs 0 and 1, for sixteen initial slots. A
        // pool that runs out is not a failure of the fill, so the lack has to be found afterwards,
        // with the message about slots without a set.
        if (j >= 2) content.entry(schema::skillSetRow(j, s))["Priority"] = 2;
      }
    }
    Mini mini(content);
    Random random(1);
    const std::string what = errorOf([&] { mini.abilities.shuffleJobAbilities(random); });
    EXPECT_NE(what.find("without a set"), std::string::npos) << what;
  }
  {
    // A slot of the groups whose first ability the ability file does not know: the error
    // names the file, the entry and the set.
    MiniGame content;
    const std::string first = content.setAbilities("JOB05_ABI_03")[0];
    content.ref.ability.erase(first);
    Mini mini(content);
    // The constructor accepts the gap and simply does not list the set. The error comes from the
    // shuffle, which needs this slot.
    EXPECT_FALSE(mini.abilities.sets.contains("JOB05_ABI_03"));
    Random random(1);
    const std::string what = errorOf([&] { mini.abilities.shuffleJobAbilities(random); });
    EXPECT_EQ(what, "json/ability.json: \"" + first +
                        "\": expected an entry for the first ability of the job skill set "
                        "JOB05_ABI_03, found none");
  }
}

TEST(AbilitiesConstruction, MalformedReferenceEntriesAreErrors) {
  struct Case {
    const char* field;
    ordered_json value;  // null: the field is removed
    const char* message;
  };
  // One case for each kind of fault: a missing field, a number in place of a text, a boolean other
  // than false for the weapon, a text for a flag, and a fraction, which must be refused and not
  // cut to 1.
  for (const Case& c :
       {Case{"Priority", nullptr, "has no field \"Priority\""},
        Case{"Job", 3, "\"Job\" of \"BT_ABI_001\" is not a text"},
        Case{"Weapon", true, "neither a weapon word nor false"},
        Case{"Divine", "yes", "\"Divine\" of \"BT_ABI_001\" is not a boolean"},
        Case{"Priority", 1.5, "\"Priority\" of \"BT_ABI_001\" is not an integer"}}) {
    SCOPED_TRACE(c.field);
    MiniGame content;
    ordered_json& entry = content.entry("JOB00_ABI_01");
    if (c.value.is_null()) {
      entry.erase(c.field);
    } else {
      entry[c.field] = c.value;
    }
    // Building the game and the randomizer is enough to raise the error; no stage has to run. The
    // message must name both the file and the field.
    const std::string what = errorOf([&] { Mini mini(content); });
    EXPECT_NE(what.find("json/ability.json"), std::string::npos) << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
  }
}

// ---------------------------------------------------------------- capture skills

TEST(AbilitiesCapture, CompatibilityFollowsTheOwnSetAndExclusionTheSetNowThere) {
  MiniGame content;
  // JOB00_ABI_07 starts with BT_ABI_025, which never gives way to a capture set, and is the one
  // set of element Ice; one capture set matches it, another matches nothing.
  ASSERT_EQ(content.setAbilities("JOB00_ABI_07")[0], "BT_ABI_025");
  content.entry("JOB00_ABI_07")["Element"] = "Ice";
  // No job set has the element Wind, and all but JOB00_ABI_07 have None, so the only possible swap
  // in this game is that slot with INVADE_ABI_002.
  content.addCapture("INVADE_ABI_001", false, "Wind");
  content.addCapture("INVADE_ABI_002", false, "Ice", "Heal");
  for (const bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged);
    Mini mini(content);
    ABILITIES& a = mini.abilities;
    if (exchanged) {
      // As the shuffle would leave it: the excluded set now sits in JOB00_ABI_04.
      Row seven = mini.game.sets.table.at("JOB00_ABI_07");
      mini.game.sets.table.at("JOB00_ABI_07") = mini.game.sets.table.at("JOB00_ABI_04");
      mini.game.sets.table.at("JOB00_ABI_04") = seven;
    }
    const std::vector<Row> before = saveRows(mini.game.abilities);
    Random random(2);
    a.randomCaptureSkills(random);
    // In the game's own order the only matching slot holds the excluded set, so nothing can be
    // swapped, and no ability row may have been written on the way.
    if (!exchanged) {
      EXPECT_TRUE(a.captureSwaps.empty());
      EXPECT_TRUE(saveRows(mini.game.abilities) == before);
      continue;
    }
    // Fewer swaps than any count: the eligible slots ran out.
    ASSERT_EQ(
        a.captureSwaps,
        (std::vector<std::pair<std::string, std::string>>{{"JOB00_ABI_07", "INVADE_ABI_002"}}));
    EXPECT_EQ(mini.game.sets.readByte("JOB00_ABI_07", schema::abilitySets::kMenuIcon),
              mini.game.sets.menuIcon.at("Heal"));
    for (int k = 1; k <= 4; ++k) {
      // The targets are the abilities of JOB00_ABI_04, because that set now lies in slot
      // JOB00_ABI_07. The slot decides which capture fits, but the set lying there is overwritten.
      const std::string target = content.setAbilities("JOB00_ABI_04")[size_t(k - 1)];
      EXPECT_EQ(mini.game.abilities.getDisplay(target), "INVADE_ABI_002 skill");
      EXPECT_EQ(mini.game.abilities.getDetailName(target), "ABI_DETAIL_" + target);
      EXPECT_EQ(mini.game.abilities.getDetail(target), "Captured INVADE_ABI_002.");
      EXPECT_EQ(mini.game.abilities.getSP(target), uint64_t(20 + k));
      EXPECT_EQ(mini.game.abilities.getRatio(target), uint64_t(300 + k));
      EXPECT_EQ(mini.game.abilities.readByte(target, schema::abilities::kCostType),
                mini.game.abilities.costSpIndex);
      // The enemy skill's own row and texts stay as they were.
      const std::string source = "INVADE_ABI_002_" + std::to_string(k);
      EXPECT_EQ(mini.game.abilities.getRatio(source), uint64_t(200 + k));
      EXPECT_EQ(mini.game.abilities.getDetail(source), "Enemy detail.");
    }
    // The excluded ability has moved to JOB00_ABI_04 and keeps its name, so the swap has not
    // followed the set that gave the slot its element.
    EXPECT_EQ(mini.game.abilities.getDisplay("BT_ABI_025"), "Skill 00-7");
  }
}

TEST(AbilitiesCapture, CountsSpecialSetsAndReuseOverManySeeds) {
  MiniGame content;
  // Sets 010 to 039 match every slot, as all job sets are without weapon and of element None.
  // Thirty are enough for the largest count of 16, so the count alone decides how many swaps are
  // made.
  for (int i = 0; i < 30; ++i)
    content.addCapture("INVADE_ABI_0" + std::to_string(10 + i), false, "None");
  for (const char* special : {"INVADE_ABI_129", "INVADE_ABI_130", "INVADE_ABI_131"}) {
    content.addCapture(special, false, "None", "Enemy");
  }
  Game game(content.pak());
  std::set<size_t> counts;
  int runsWithSpecial = 0;
  for (uint64_t seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE(seed);
    game.reset();
    // A new randomizer for each seed starts with an empty list of swaps, while the opened tables
    // are used again after a reset.
    ABILITIES a(game.sets, game.abilities, RunSettings(switches(false, false, false)),
                content.ref.ability, content.ref.capture, content.ref.weapons);
    Random random(seed);
    a.randomCaptureSkills(random);
    counts.insert(a.captureSwaps.size());
    std::set<std::string> slots, used;
    int specials = 0;
    for (const auto& [slot, set] : a.captureSwaps) {
      EXPECT_TRUE(slots.insert(slot).second) << slot;
      EXPECT_TRUE(used.insert(set).second) << set;
      EXPECT_FALSE(contains(ABILITIES::dontAllow, content.setAbilities(slot)[0])) << slot;
      // Comparing as text is enough here: the ordinary sets end at INVADE_ABI_039, and only the
      // three special ones sort at 129 or later.
      specials += set >= "INVADE_ABI_129";
    }
    EXPECT_LE(specials, 1);
    // As a run has at most one special set, the sum equals the number of runs that had one.
    runsWithSpecial += specials;
  }
  // The set is ordered, so its ends are the smallest and largest counts met. Both limits must
  // occur over 80 seeds, which shows that 8 and 16 are included.
  EXPECT_EQ(*counts.begin(), 8u);
  EXPECT_EQ(*counts.rbegin(), 16u);
  EXPECT_GT(runsWithSpecial, 0);
}

// The eligible slots are shuffled, then the count is drawn, and slots are taken from the end.
TEST(AbilitiesCapture, SlotsComeFromTheEndOfTheShuffledListAfterTheCount) {
  MiniGame content;
  for (int i = 0; i < 20; ++i) {
    content.addCapture("INVADE_ABI_0" + std::to_string(10 + i), false, "None");
  }
  Game game(content.pak());
  std::vector<std::string> eligible;
  for (const auto& [slot, names] : content.sets) {
    // Takes the job slots in table order without those whose set may not be overwritten. The
    // tables are not shuffled in this test, so the content's own first abilities tell which these
    // are.
    if (slot.starts_with("JOB") && !contains(ABILITIES::dontAllow, names[0])) {
      eligible.push_back(slot);
    }
  }
  // 17 of the 96 sets are excluded, which leaves 79. The shuffle below has to run over a list of
  // exactly this length and order to give the same result.
  ASSERT_EQ(eligible.size(), 96u - 17u);
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    game.reset();
    ABILITIES a(game.sets, game.abilities, RunSettings(switches(false, false, false)),
                content.ref.ability, content.ref.capture, content.ref.weapons);
    Random random(seed);
    a.randomCaptureSkills(random);
    Random replay(seed);
    std::vector<std::string> order = eligible;
    replay.shuffle(order);
    const int64_t count = replay.uniformInt(8, 16);
    // Reads the shuffled list backwards, since slots are taken from its end. Each capture set fits
    // each slot, so none is passed over and the expected slots are simply the last ones in the
    // list.
    std::vector<std::string> expected(order.rbegin(), order.rbegin() + count), got;
    for (const auto& [slot, set] : a.captureSwaps) got.push_back(slot);
    EXPECT_EQ(got, expected) << seed;
  }
}

TEST(AbilitiesCapture, SpecialSetsDrawOneRealEachAndQualifyRarely) {
  MiniGame content;
  content.addCapture("INVADE_ABI_129", false, "Fire");
  content.addCapture("INVADE_ABI_001", "sword", "None");
  content.addCapture("INVADE_ABI_130", false, "Fire");
  content.addCapture("INVADE_ABI_131", false, "None");
  content.addCapture("INVADE_ABI_002", false, "None");
  Mini mini(content);
  ABILITIES& a = mini.abilities;

  // One real for each special set in the pool, whether or not it matches the slot's set.
  Random random(11);
  // The slot's own set has no weapon and element None. Neither the Fire sets nor the sword set
  // fits, so the two numbers drawn are those for the special sets, and no choice follows.
  EXPECT_EQ(a.getCompatibleCapture("JOB00_ABI_01",
                                   {"INVADE_ABI_129", "INVADE_ABI_001", "INVADE_ABI_130"}, random),
            std::nullopt);
  expectDrawn(random, 11, 2);
  random.seed(11);
  // INVADE_ABI_002 fits, so a third number is drawn to choose among the sets that qualify,
  // although it is the only one.
  EXPECT_EQ(a.getCompatibleCapture(
                "JOB00_ABI_01",
                {"INVADE_ABI_002", "INVADE_ABI_129", "INVADE_ABI_001", "INVADE_ABI_130"}, random),
            "INVADE_ABI_002");
  expectDrawn(random, 11, 3);

  // A matching special qualifies with chance 0.03.
  random.seed(12);
  int picked = 0;
  constexpr int kTries = 6000;
  for (int i = 0; i < kTries; ++i) {
    picked += a.getCompatibleCapture("JOB00_ABI_01", {"INVADE_ABI_131"}, random).has_value();
  }
  // 3 percent of 6000 tries are 180, and the tolerance is 48 either way.
  EXPECT_NEAR(picked, 0.03 * kTries, 0.008 * kTries);
}

TEST(AbilitiesCapture, ASpecialSetPickedWhileAnotherIsNoCaptureSetIsAnError) {
  MiniGame content;
  // This set fits all slots and is the only one that does, but qualifies with a chance of 0.03. If
  // each of the 79 eligible slots is tried, about nine runs in ten pick it, so six seeds are
  // enough to meet the error.
  content.addCapture("INVADE_ABI_129", false, "None");
  content.addCapture("INVADE_ABI_130", false, "Dark");
  Game game(content.pak());
  int errors = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    game.reset();
    ABILITIES a(game.sets, game.abilities, RunSettings(switches(false, false, false)),
                content.ref.ability, content.ref.capture, content.ref.weapons);
    Random random(seed);
    try {
      a.randomCaptureSkills(random);
      EXPECT_TRUE(a.captureSwaps.empty());
    } catch (const Error& e) {
      ++errors;
      // Picking one special set rules out the other two, and INVADE_ABI_131 is not among the
      // captures of this game. The message has to name it.
      EXPECT_NE(std::string(e.what()).find("INVADE_ABI_131"), std::string::npos) << e.what();
    }
  }
  EXPECT_GT(errors, 0);
}

// ---------------------------------------------------------------- SP costs and power

// The nearest integer, halves to even, as the C library rounds by default.
int64_t nearest(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

TEST(AbilitiesCosts, EachSetTakesOneCostFromItsFirstAbilityInDrawOrder) {
  MiniGame content;
  for (int k = 0; k < 4; ++k) {
    // Three special cases for the cost: free skills, skills paid in another type with four
    // different costs, and one very large cost. The second should end with one SP cost, based on
    // the 40 of its first ability.
    content.ability(content.setAbilities("JOB00_ABI_01")[size_t(k)]).cost = 0;
    MiniAbility& hp = content.ability(content.setAbilities("JOB00_ABI_02")[size_t(k)]);
    hp.cost = 40 + 10 * k;
    hp.costType = 2;
  }
  content.ability(content.setAbilities("JOB03_ABI_05")[0]).cost = 1000;
  Mini mini(content);
  Random random(77);
  mini.abilities.randomSP(random);

  // Two reals per set in table order: the size of the change, then its direction.
  Random replay(77);
  for (const auto& [slot, names] : content.sets) {
    // Other sets are skipped before the reals are drawn. A draw for them here would put the replay
    // out of step with the randomizer.
    if (!slot.starts_with("JOB")) continue;
    SCOPED_TRACE(slot);
    const int64_t c = content.ability(names[0]).cost;
    const double u1 = replay.real();
    const double u2 = replay.real();
    // The 0.5 is added before rounding to the nearest even. A cost of 0 gives nearest(0.5) = 0, so
    // free skills stay free; rounding halves up would make it 1. A cost of 1000 with u1 = 0.5
    // gives nearest(150.5) = 150.
    const int64_t change = nearest(0.5 + static_cast<double>(c) * u1 * 0.3);
    const int64_t expected = u2 > 0.5 ? c + change : c - change;
    for (const std::string& name : names) {
      EXPECT_EQ(mini.game.abilities.getSP(name), uint64_t(expected)) << name;
      EXPECT_EQ(mini.game.abilities.readByte(name, schema::abilities::kCostType),
                mini.game.abilities.costSpIndex);
    }
  }
  for (const std::string& name : content.setAbilities("JOB00_ABI_01")) {
    EXPECT_EQ(mini.game.abilities.getSP(name), 0u);
  }
  // A set that is no job skill set keeps its cost.
  EXPECT_EQ(mini.game.abilities.getSP("BT_ABI_471"), 5u);
}

TEST(AbilitiesPower, RatiosChangeByModRatioAndRuneSetsRaiseTheirElement) {
  MiniGame content;
  // Sets the flags of a set from a string with one digit per ability, so 0111 forbids the change
  // for the first ability and allows it for the other three.
  const auto modRatio = [&](const char* set, const char* flags) {
    for (size_t k = 0; k < 4; ++k) {
      content.ref.ability[content.setAbilities(set)[k]]["ModRatio"] = flags[k] == '1';
    }
  };
  modRatio("JOB11_ABI_01", "0000");  // Fire rune
  modRatio("JOB11_ABI_02", "1111");  // Ice rune
  modRatio("JOB00_ABI_01", "0111");
  modRatio("JOB00_ABI_02", "0000");
  for (size_t i = 0; i < content.abilities.size(); ++i) {
    // Spreads the powers over seven values from 90 to 300, so that abilities of a set differ and
    // each change has to be worked out from the ability's own power.
    content.abilities[i].ratio = 90 + static_cast<int>(i % 7) * 35;
  }
  // The six rune sets are JOB11_ABI_01 to _06.
  const std::map<std::string, std::string> kRunes = {
      {"BT_ABI_397", "BT_ABI_FIRE"},    {"BT_ABI_401", "BT_ABI_ICE"},
      {"BT_ABI_405", "BT_ABI_THUNDER"}, {"BT_ABI_409", "BT_ABI_WIND"},
      {"BT_ABI_413", "BT_ABI_LIGHT"},   {"BT_ABI_417", "BT_ABI_DARK"}};
  Mini mini(content);
  ABILITIES& a = mini.abilities;
  const std::vector<Row> before = saveRows(mini.game.abilities);
  std::map<std::string, int64_t> ratio;
  for (const MiniAbility& x : content.abilities) ratio[x.row] = x.ratio;
  Random random(31);
  a.randomRatio(random);

  // Two reals per set in table order: the size, then the direction, of one change for all.
  Random replay(31);
  std::map<std::string, int64_t> expected = ratio;
  for (const auto& [slot, names] : content.sets) {
    if (!slot.starts_with("JOB")) continue;
    SCOPED_TRACE(slot);
    const double value = replay.real() * 0.3;
    const int64_t sign = replay.real() > 0.5 ? 1 : -1;
    // Cuts the share to whole percents before the sign is applied, so 0.297 is recorded as 29 or
    // -29.
    const int64_t percent = sign * static_cast<int64_t>(100 * value);
    const auto change = [&](const std::string& name) {
      // The uncut share is used for the power. A ratio of 100 with a share of 0.25 changes by
      // nearest(25.5) = 26, while 25 is recorded as the percentage.
      expected[name] += sign * nearest(0.5 + static_cast<double>(ratio[name]) * value);
    };
    const std::optional<int64_t> recorded = a.ratioPercentChange.at(slot);
    if (const auto rune = kRunes.find(names[0]); rune != kRunes.end()) {
      change(rune->second);
      EXPECT_EQ(recorded, percent);
      continue;
    }
    // The recorded value follows the first ability only. JOB00_ABI_01 with flags 0111 has none,
    // although three of its abilities change.
    EXPECT_EQ(recorded, a.modRatio.at(names[0]) ? std::optional<int64_t>(percent) : std::nullopt);
    EXPECT_GE(percent, -29);
    EXPECT_LE(percent, 29);
    for (const std::string& name : names) {
      if (content.ref.ability[name]["ModRatio"].get<bool>()) change(name);
    }
  }
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(mini.game.abilities.getRatio(name), uint64_t(value)) << name;
  }
  EXPECT_EQ(a.ratioPercentChange.at("JOB00_ABI_01"), std::nullopt);
  EXPECT_EQ(a.ratioPercentChange.at("JOB00_ABI_02"), std::nullopt);
  // BT_ABI_002 changes and BT_ABI_001 of the same set does not, which shows that the flag is read
  // for each ability. The two rune sets below keep their own power with flags 0000 and 1111 alike.
  EXPECT_NE(mini.game.abilities.getRatio("BT_ABI_002"), uint64_t(ratio["BT_ABI_002"]));
  EXPECT_EQ(mini.game.abilities.getRatio("BT_ABI_001"), uint64_t(ratio["BT_ABI_001"]));
  EXPECT_EQ(mini.game.abilities.getRatio("BT_ABI_397"), uint64_t(ratio["BT_ABI_397"]));
  EXPECT_EQ(mini.game.abilities.getRatio("BT_ABI_401"), uint64_t(ratio["BT_ABI_401"]));
  EXPECT_FALSE(saveRows(mini.game.abilities) == before);
}

// ---------------------------------------------------------------- the job skill log

// The log of the small game below: Merchant's rows 01, 03, 02, ...; a name longer than its
// column, one outside ASCII padded by characters, weapons, a large cost, and power changes of
// every form.
constexpr const char* kExpectedLog = R"(============
 JOB SKILLS 
============

Merchant
--------

                                    Weapon        SP   Power Change

  Skill 00-1                                       1             0%
  Épée Dance                                       3             0%
  A Skill Name Much Longer Than Thirty                   2             0%
  Skill 00-4                         sword         4             0%
  Skill 00-5                                 1234567             0%
  Skill 00-6                                       6            ---
  Skill 00-7                                       7            -7%
  Skill 00-8                                       8            29%



Thief
-----

                                    Weapon        SP   Power Change

  Skill 01-1                                       9           -29%
  Skill 01-2                                      10             0%
  Skill 01-3                                      11             0%
  Skill 01-4                                      12             0%
  Skill 01-5                                      13             0%
  Skill 01-6                                      14             0%
  Skill 01-7                                      15             0%
  Skill 01-8                                      16             0%



Warrior
-------

                                    Weapon        SP   Power Change

  Skill 02-1                                      17             0%
  Skill 02-2                                      18             0%
  Skill 02-3                                      19             0%
  Skill 02-4                                      20             0%
  Skill 02-5                                      21             0%
  Skill 02-6                                      22             0%
  Skill 02-7                                      23             0%
  Skill 02-8                                      24             0%



Hunter
------

                                    Weapon        SP   Power Change

  Skill 03-1                                      25             0%
  Skill 03-2                                      26             0%
  Skill 03-3                                      27             0%
  Skill 03-4                                      28             0%
  Skill 03-5                                      29             0%
  Skill 03-6                                      30             0%
  Skill 03-7                                      31             0%
  Skill 03-8                                      32             0%



Cleric
------

                                    Weapon        SP   Power Change

  Skill 04-1                                      33             0%
  Skill 04-2                                      34             0%
  Skill 04-3                                      35             0%
  Skill 04-4                                      36             0%
  Skill 04-5                                      37             0%
  Skill 04-6                                      38             0%
  Skill 04-7                                      39             0%
  Skill 04-8                                      40             0%



Dancer
------

                                    Weapon        SP   Power Change

  Skill 05-1                                      41             0%
  Skill 05-2                                      42             0%
  Skill 05-3                                      43             0%
  Skill 05-4                                      44             0%
  Skill 05-5                                      45             0%
  Skill 05-6                                      46             0%
  Skill 05-7                                      47             0%
  Skill 05-8                                      48             0%



Scholar
-------

                                    Weapon        SP   Power Change

  Skill 06-1                                      49             0%
  Skill 06-2                                      50             0%
  Skill 06-3                                      51             0%
  Skill 06-4                                      52             0%
  Skill 06-5                                      53             0%
  Skill 06-6                                      54             0%
  Skill 06-7                                      55             0%
  Skill 06-8                                      56             0%



Apothecary
----------

                                    Weapon        SP   Power Change

  Skill 07-1                                      57             0%
  Skill 07-2                                      58             0%
  Skill 07-3                                      59             0%
  Skill 07-4                                      60             0%
  Skill 07-5                                      61             0%
  Skill 07-6                                      62             0%
  Skill 07-7                                      63             0%
  Skill 07-8                                      64             0%



Warmaster
---------

                                    Weapon        SP   Power Change

  Skill 08-1                                      65             0%
  Skill 08-2                                      66             0%
  Skill 08-3                                      67             0%
  Skill 08-4                                      68             0%
  Skill 08-5                                      69             0%
  Skill 08-6                                      70             0%
  Skill 08-7                                      71             0%
  Skill 08-8                                      72             0%



Sorcerer
--------

                                    Weapon        SP   Power Change

  Skill 09-1                                      73             0%
  Skill 09-2                                      74             0%
  Skill 09-3                                      75             0%
  Skill 09-4                                      76             0%
  Skill 09-5                                      77             0%
  Skill 09-6                                      78             0%
  Skill 09-7                                      79             0%
  Skill 09-8                                      80             0%



Starseer
--------

                                    Weapon        SP   Power Change

  Skill 10-1                                      81             0%
  Skill 10-2                                      82             0%
  Skill 10-3                                      83             0%
  Skill 10-4                                      84             0%
  Skill 10-5                                      85             0%
  Skill 10-6                                      86             0%
  Skill 10-7                                      87             0%
  Skill 10-8                                      88             0%



Runelord
--------

                                    Weapon        SP   Power Change

  Skill 11-1                                      89             0%
  Skill 11-2                                      90             0%
  Skill 11-3                                      91             0%
  Skill 11-4                                      92             0%
  Skill 11-5                                      93             0%
  Skill 11-6                                      94             0%
  Skill 11-7                                      95             0%
  Skill 11-8                         staff        96             0%



)";

// getline drops the line ends, so a missing newline at the end of the text does not show in the
// result. The log test therefore compares the whole text as well.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(AbilitiesLog, JobSkillLogLaysOutEverySlot) {
  MiniGame content;
  // Only the first ability of each set is changed, since a slot's line in the log takes its name,
  // weapon and cost from that one.
  content.ability(content.setAbilities("JOB00_ABI_02")[0]).name =
      "A Skill Name Much Longer Than Thirty";
  // Both accented letters take two bytes each in UTF-8. Padding by bytes would shift the columns
  // of this line two places to the left.
  content.ability(content.setAbilities("JOB00_ABI_03")[0]).name = "\u00c9p\u00e9e Dance";
  content.ability(content.setAbilities("JOB00_ABI_04")[0]).weapon = 0;
  content.ability(content.setAbilities("JOB00_ABI_05")[0]).cost = 1234567;
  content.ability(content.setAbilities("JOB11_ABI_08")[0]).weapon = 5;
  Mini mini(content);
  // The percentages are set directly, and no stage is run, so the log can be compared with a fixed
  // text. The slots not set here are expected to show 0%.
  RowMap<std::optional<int64_t>>& change = mini.abilities.ratioPercentChange;
  change.at("JOB00_ABI_06") = std::nullopt;
  change.at("JOB00_ABI_07") = -7;
  change.at("JOB00_ABI_08") = 29;
  change.at("JOB01_ABI_01") = -29;

  const testing::TempDir temp("orvanta-abilities");
  const std::filesystem::path& dir = temp.path();
  mini.abilities.printLog(dir);
  const std::string written = testing::readFile(dir / "spoiler_job_skills.log");
  const std::vector<std::string> got = lines(written), want = lines(kExpectedLog);
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>")
        << "line " << i + 1;
  }
  EXPECT_EQ(written, kExpectedLog);

  // printLog does not create the directory, and a log that cannot be written has to raise an Error
  // instead of being lost silently.
  EXPECT_THROW(mini.abilities.printLog(dir / "missing"), Error);
}

}  // namespace
}  // namespace orvanta
