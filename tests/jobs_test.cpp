// The job randomizer on the sample game's tables: support skills, JP costs and stats keep their
// invariants over many seeds and draw in the documented order, EM ends first in a base job
// whatever job held it, the job-orb texts follow the final support skills, the four logs match
// hand-written expectations, and one seed always gives the same tables and logs.
#include "randomizers/jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ranges>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "archive/rom.h"
#include "sample/sample_game.h"
#include "support/random.h"
#include "tables/job_tables.h"
#include "tables/text_tables.h"
#include "tables/treasure_tables.h"
#include "test_helpers.h"

namespace orvanta {
namespace {

using testing::readFile;
using testing::restoreRows;
using testing::saveRows;
using testing::TempDir;

using Names = std::vector<std::string>;

// The order matters: the constructor test pairs these entries by index with its list of flags.
constexpr const char* kSwitches[] = {"support-separate", "support-EM", "stats-fairly",
                                     "skills-jp-costs", "skills-jp-costs-adv"};
// The four numbers belong to the places in a support array and not to the skills, so a shuffle
// leaves them as they are here while the skill names move.
const std::vector<int64_t> kDefaultParams = {4, 5, 6, 7};
// Differs from the default just in the first place, where EM stands after its step: 3 instead of
// 4.
const std::vector<int64_t> kEMParams = {3, 5, 6, 7};

const SampleGame& sampleGame() {
  // Built at the first call and then shared, so the tests pay for the sample game once. Being
  // static, it outlives each Game that is opened on its bytes.
  static const SampleGame game = buildSampleGame(Edition::pc, 1, 50);
  return game;
}

// The tables JOBS stands on, opened from the sample game as a run opens them.
struct Game {
  // The members are built in the order in which they are declared, and each table takes references
  // to earlier ones: jobs needs abilities and talk, abilities needs text, and pc needs items.
  // Reordering the declarations would hand a constructor an object that does not exist yet.
  Game()
      : rom(sampleGame().archives[0].bytes),
        text(rom, log),
        talk(rom, log),
        items(rom, text, log),
        pc(rom, items, log),
        abilities(rom, text, log),
        jobs(rom, abilities, talk, log) {}

  // Comes first because the tables below receive it in their constructors.
  std::ostringstream log;
  ROM rom;
  GAMETEXT text;
  TALKDATA talk;
  ITEMS items;
  PC pc;
  ABILITYDATA abilities;
  JOBDATA jobs;
};

Settings settings(const std::vector<const char*>& on = {}) {
  Settings s;
  // Sets each switch explicitly to false, since building JOBS from settings that lack one of them
  // throws.
  for (const char* key : kSwitches) s[key] = false;
  for (const char* key : on) s[key] = true;
  return s;
}

Names jobRows(const JOBDATA& jobs) {
  Names rows;
  for (const auto& entry : jobs.table) rows.emplace_back(entry.name);
  return rows;
}

// The parameters of a job's four support elements, read from the record.
std::vector<int64_t> supportParams(const JOBDATA& jobs, const std::string& row) {
  // The array's bytes lie at the end of the record and their size is the 8-byte number at offset
  // 53, so the start is the record's size minus that number. The elements are then told apart by
  // the name None that closes each of them.
  const ByteView record = jobs.table.at(row).at(schema::jobs::kSupport);
  const Bytes none = le::encode(jobs.uasset.getIndex("None"), 8);
  std::vector<int64_t> params;
  size_t start = record.size() - static_cast<size_t>(le::getU(record, 53, 8));
  // Moves one byte at a time, as the distance to the next None is not assumed. The bound leaves
  // room for the 8 bytes that are compared.
  for (size_t at = start; at + 8 <= record.size();) {
    if (std::equal(none.begin(), none.end(), record.begin() + static_cast<ptrdiff_t>(at))) {
      // The parameter is a 4-byte number 58 bytes into the element, counted from the element's
      // start and not from the None just found.
      params.push_back(static_cast<int64_t>(le::getU(record, start + 58, 4)));
      at += 8;
      // The next element begins right behind the None, so the offset of 58 above applies to it in
      // the same way.
      start = at;
    } else {
      ++at;
    }
  }
  return params;
}

// What JOBS may change in the job table, per job row.
struct JobState {
  Names support;
  std::vector<int64_t> params;
  std::vector<uint64_t> costs;
  // Lets the tests compare a job's whole state in one step, above all to prove that a job was left
  // alone.
  bool operator==(const JobState&) const = default;
};

std::map<std::string, JobState> jobStates(const JOBDATA& jobs) {
  // A map sorts by row name, so it does not keep the table's order; code that needs the order of
  // the jobs goes through jobRows.
  std::map<std::string, JobState> states;
  for (const std::string& row : jobRows(jobs)) {
    states[row] = {jobs.readSupportArray(row), supportParams(jobs, row), jobs.readJPCosts(row)};
  }
  return states;
}

// Joins the arrays of the jobs from first up to but not including last, in table order. With four
// skills a job, the defaults give 48 names; 0 to 8 covers the base jobs and 8 to 12 the advanced
// ones.
Names allSupport(const JOBDATA& jobs, size_t first = 0, size_t last = 12) {
  Names names;
  const Names rows = jobRows(jobs);
  for (size_t k = first; k < last; ++k) {
    for (std::string& name : jobs.readSupportArray(rows[k])) names.push_back(std::move(name));
  }
  return names;
}

// Takes a copy, so the caller's list keeps its order. Two sorted lists are equal when they hold
// the same names equally often, which is how the tests recognize a permutation.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A seed whose first uniformInt(0, 7) gives want: the EM step's only draw.
uint64_t seedDrawing(int64_t want) {
  // There is no upper bound: the loop ends because about one seed in eight gives the wanted value.
  // A value of want outside 0 to 7 would keep it running for ever.
  for (uint64_t seed = 0;; ++seed) {
    Random r(seed);
    if (r.uniformInt(0, 7) == want) return seed;
  }
}

// Compares line by line (so a failure names the line), then whole.
void expectLines(const std::string& actual, const std::string& expected) {
  auto split = [](const std::string& text) {
    Names lines;
    // Reading by line drops the line breaks, so a missing break at the end of the text goes unseen
    // here and is caught by the whole comparison at the end.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const Names a = split(actual), e = split(expected);
  // Stops at the shorter text so that neither list is read past its end; the size check below
  // reports the difference in length.
  for (size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
    EXPECT_EQ(a[i], e[i]) << "line " << i + 1;
  }
  EXPECT_EQ(a.size(), e.size());
  EXPECT_EQ(actual, expected);
}

// ---------------------------------------------------------------- construction

TEST(JobsConstruction, SnapshotsStatsBeforeAnyStage) {
  Game g;
  // Const and freshly built, so what the checks see comes from the constructor alone.
  const JOBS jobs(g.jobs, g.pc, RunSettings(settings()));
  const Names rows = jobRows(g.jobs);
  // Fatal, because the loop below indexes the snapshot and the schema's job list by the same
  // position.
  ASSERT_EQ(rows.size(), 12u);
  ASSERT_EQ(jobs.statsJOB.size(), 12u);
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k], schema::kJobs[k].row);
    EXPECT_EQ(jobs.statsJOB[k].first, rows[k]);
    EXPECT_EQ(jobs.statsJOB[k].second, g.jobs.readStats(rows[k]));
  }
  ASSERT_EQ(jobs.statsPC.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    // The rows of the character table are named "1" to "8", while the snapshot counts from 0.
    EXPECT_EQ(jobs.statsPC[i].first, std::to_string(i + 1));
    EXPECT_EQ(jobs.statsPC[i].second, g.pc.readStats(std::to_string(i + 1)));
  }
  // Before any stage has run the holder is the Scholar's row, the one that has EM in the sample
  // game.
  EXPECT_EQ(jobs.keyWithEM, "ePROFESSOR");
}

TEST(JobsConstruction, ReadsEachSwitchIntoItsOwnFlag) {
  Game g;
  // Pointers to members, listed in the order of kSwitches, so switch i belongs to flag i.
  const bool JOBS::*const flags[] = {&JOBS::separateAdvanced, &JOBS::emFirst, &JOBS::statsFairly,
                                     &JOBS::randomJPCosts, &JOBS::baseCostsForAdv};
  for (size_t i = 0; i < std::size(kSwitches); ++i) {
    SCOPED_TRACE(kSwitches[i]);
    const JOBS jobs(g.jobs, g.pc, RunSettings(settings({kSwitches[i]})));
    // Checks all flags for each switch: the one at the same index must be on and the others off,
    // so two switches that were mixed up would show.
    for (size_t j = 0; j < std::size(flags); ++j) EXPECT_EQ(jobs.*flags[j], i == j);

    Settings missing = settings();
    missing.erase(kSwitches[i]);
    // Building the settings and building JOBS both happen inside the assertion, so it holds
    // whichever of the two notices the absent switch.
    EXPECT_THROW(JOBS(g.jobs, g.pc, RunSettings(missing)), Error);
  }
}

// ---------------------------------------------------------------- support skills

class JobsSupport : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Pools, JobsSupport, ::testing::Bool(),
                         [](const auto& c) { return c.param ? "Separate" : "OnePool"; });

TEST_P(JobsSupport, EveryShuffleIsAPermutationWithDefaultParameters) {
  const bool separate = GetParam();
  Game g;
  // Both branches must have one type: the list with a string literal is deduced as a vector of
  // const char*, which the empty list has to spell out.
  JOBS jobs(g.jobs, g.pc,
            RunSettings(
                settings(separate ? std::vector{"support-separate"} : std::vector<const char*>{})));
  const Names rows = jobRows(g.jobs);
  const Names original = allSupport(g.jobs);
  const Names originalBase = sorted(allSupport(g.jobs, 0, 8));
  // Each seed starts from these rows again. Without that the shuffles would pile up, and the
  // prediction below, which starts from the original order, would fail from the second seed on.
  const std::vector<Row> saved = saveRows(g.jobs);
  int advancedInBase = 0;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    restoreRows(g.jobs, saved);
    Random random(seed);
    jobs.shuffleSupportAbilities(random);

    const Names now = allSupport(g.jobs);
    EXPECT_EQ(sorted(now), sorted(original));
    if (separate) {
      EXPECT_EQ(sorted(allSupport(g.jobs, 0, 8)), originalBase);
    }
    // Counts the seeds after which the first eight jobs together hold a different set of skills. A
    // mere exchange among the base jobs does not count, because both lists are sorted.
    if (sorted(allSupport(g.jobs, 0, 8)) != originalBase) ++advancedInBase;
    // The advanced jobs of the sample game start with the parameters 1, 3, 5, 7.
    for (const std::string& row : rows) EXPECT_EQ(supportParams(g.jobs, row), kDefaultParams);

    // The draws: one shuffle walk over the 48 names, or one over the first 32 and one over
    // the rest.
    Names expected = original;
    // A second generator with the same seed repeats the draws as documented. If the code drew once
    // more, once less or in another order, the two would part.
    Random model(seed);
    if (separate) {
      // Spans, not subranges: clang 14 cannot check a subrange's concepts.
      model.shuffle(std::span(expected).first(32));
      // Uses the same generator without a new seed, so the sixteen advanced names depend on the
      // draws already spent on the base names.
      model.shuffle(std::span(expected).subspan(32));
    } else {
      model.shuffle(expected);
    }
    // Compares the order and not just the content. The list is joined job by job, so position 5 is
    // the second skill of the second job.
    EXPECT_EQ(now, expected);
  }
  // In one pool the base jobs do receive skills of the advanced jobs.
  if (!separate) {
    EXPECT_GT(advancedInBase, 0);
  }
}

// ---------------------------------------------------------------- JP costs

void expectBaseRoll(const std::vector<uint64_t>& costs) {
  // The lowest and highest cost for each position. From the third on, the ranges do not touch (50
  // is below 60, 140 below 400, and so on), so a list within them rises without being sorted.
  static const std::pair<uint64_t, uint64_t> kRanges[8] = {
      {0, 0}, {0, 0}, {10, 50}, {60, 140}, {400, 600}, {800, 1200}, {2400, 3600}, {4000, 6000}};
  ASSERT_EQ(costs.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_GE(costs[i], kRanges[i].first) << i;
    EXPECT_LE(costs[i], kRanges[i].second) << i;
    EXPECT_EQ(costs[i] % 10, 0u) << i;
    // The first two costs are both 0, so the strict rise can be asked for from position 2 on.
    if (i >= 2) {
      EXPECT_GT(costs[i], costs[i - 1]) << i;
    }
  }
}

void expectAdvancedRoll(const std::vector<uint64_t>& costs) {
  ASSERT_EQ(costs.size(), 8u);
  EXPECT_EQ(costs[0], 0u);
  for (size_t i = 1; i < 7; ++i) {
    EXPECT_GE(costs[i], 1600u) << i;
    EXPECT_LE(costs[i], 2400u) << i;
    // Not strict: six costs come from the one range of 1600 to 2400 in steps of 10, so equal
    // neighbours are possible.
    EXPECT_GE(costs[i], costs[i - 1]) << i;
  }
  // This range lies wholly above the one for the six before it, so sorting leaves the cost in the
  // last place.
  EXPECT_GE(costs[7], 4000u);
  EXPECT_LE(costs[7], 6000u);
  for (const uint64_t c : costs) EXPECT_EQ(c % 10, 0u);
}

// What a job's costs must look like afterwards: rolled in the ranges of the base jobs, rolled in
// those of the advanced jobs, set to one constant list, or equal to what they were before.
enum class Costs { base, advanced, fixed, untouched };

struct JPCase {
  const char* name;
  std::vector<const char*> on;
  Costs baseJobs;
  Costs advancedJobs;
};

void PrintTo(const JPCase& c, std::ostream* out) { *out << c.name; }

class JobsJPCosts : public ::testing::TestWithParam<JPCase> {};
// The second switch alone rolls nothing: it gives the advanced jobs a constant list and leaves the
// base jobs as they were. With both switches on, the advanced jobs are rolled in the base ranges.
INSTANTIATE_TEST_SUITE_P(
    Settings, JobsJPCosts,
    ::testing::Values(
        JPCase{"RandomOnly", {"skills-jp-costs"}, Costs::base, Costs::advanced},
        JPCase{"Both", {"skills-jp-costs", "skills-jp-costs-adv"}, Costs::base, Costs::base},
        JPCase{"AdvancedOnly", {"skills-jp-costs-adv"}, Costs::untouched, Costs::fixed}),
    [](const auto& c) { return c.param.name; });

TEST_P(JobsJPCosts, EveryListLiesInItsRanges) {
  Game g;
  JOBS jobs(g.jobs, g.pc, RunSettings(settings(GetParam().on)));
  const Names rows = jobRows(g.jobs);
  // Taken once, and the rows are not restored between seeds: a rolled list replaces the previous
  // one whole, and an untouched list must still equal this first state after all the seeds.
  const auto before = jobStates(g.jobs);
  for (uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    jobs.randomSkillCosts(random);
    for (size_t k = 0; k < rows.size(); ++k) {
      SCOPED_TRACE(rows[k]);
      const std::vector<uint64_t> costs = g.jobs.readJPCosts(rows[k]);
      // The first eight rows of the table are the base jobs, and the four after them the advanced
      // ones.
      switch (k < 8 ? GetParam().baseJobs : GetParam().advancedJobs) {
        case Costs::base:
          expectBaseRoll(costs);
          break;
        case Costs::advanced:
          expectAdvancedRoll(costs);
          break;
        case Costs::fixed:
          EXPECT_EQ(costs, (std::vector<uint64_t>{0, 0, 30, 100, 500, 1000, 3000, 5000}));
          break;
        case Costs::untouched:
          EXPECT_EQ(costs, before.at(rows[k]).costs);
          break;
      }
    }
  }
}

TEST(JobsJPCosts, RollsAreDrawnJobByJobInTableOrder) {
  Game g;
  JOBS jobs(g.jobs, g.pc, RunSettings(settings({"skills-jp-costs"})));
  Random random(77);
  jobs.randomSkillCosts(random);

  Random model(77);
  // In tens, to be multiplied after the draw: {1, 5} gives costs from 10 to 50, each a multiple of
  // 10.
  const std::pair<int64_t, int64_t> ranges[] = {{1, 5},    {6, 14},    {40, 60},
                                                {80, 120}, {240, 360}, {400, 600}};
  const Names rows = jobRows(g.jobs);
  // One generator serves all twelve jobs, so a draw too many in one job would spoil the expected
  // costs of the jobs after it.
  for (size_t k = 0; k < rows.size(); ++k) {
    // Each list has eight costs: a base job gets a second 0 and six rolls, an advanced job this
    // single 0 and seven rolls.
    std::vector<uint64_t> expected = {0};
    if (k < 8) {
      expected.push_back(0);
      for (const auto& [a, b] : ranges) expected.push_back(10 * model.uniformInt(a, b));
    } else {
      // Drawn as six, then one; written sorted.
      for (int i = 0; i < 6; ++i) expected.push_back(10 * model.uniformInt(160, 240));
      expected.push_back(10 * model.uniformInt(400, 600));
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(g.jobs.readJPCosts(rows[k]), expected) << rows[k];
  }
}

// ---------------------------------------------------------------- stats

class JobsStats : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Modes, JobsStats, ::testing::Bool(),
                         [](const auto& c) { return c.param ? "Fairly" : "StatByStat"; });

using Blocks = std::vector<StatsBlock>;

Blocks blocksOf(const JOBS::StatsMap& map, size_t first, size_t last) {
  Blocks blocks;
  for (size_t i = first; i < last; ++i) blocks.push_back(map[i].second);
  // Sorted so that two groups compare equal when they hold the same blocks, whichever row each one
  // ended in; the search in the test below needs the order too.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// One stat's values over all rows of the map, sorted. Equal columns before and after mean that the
// values only changed places.
std::vector<int64_t> columnOf(const JOBS::StatsMap& map, size_t stat) {
  std::vector<int64_t> values;
  for (const auto& [row, block] : map) values.push_back(block[stat].second);
  std::sort(values.begin(), values.end());
  return values;
}

TEST_P(JobsStats, EveryShuffleIsAPermutationWrittenToTheTables) {
  const bool fairly = GetParam();
  Game g;
  JOBS jobs(
      g.jobs, g.pc,
      RunSettings(settings(fairly ? std::vector{"stats-fairly"} : std::vector<const char*>{})));
  // Copies, since each shuffle changes both maps. The shuffles build on one another from seed to
  // seed, which does no harm here: a permutation of a permutation still holds the original values.
  const JOBS::StatsMap jobsBefore = jobs.statsJOB, pcBefore = jobs.statsPC;
  int jobsMoved = 0, charactersMoved = 0, jobsMixed = 0, charactersMixed = 0;
  for (uint64_t seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    jobs.shuffleStats(random);
    // The map and the table must agree after each shuffle, because the logs are printed from the
    // maps while the game reads the tables.
    for (const auto& [row, block] : jobs.statsJOB) EXPECT_EQ(g.jobs.readStats(row), block) << row;
    for (const auto& [row, block] : jobs.statsPC) EXPECT_EQ(g.pc.readStats(row), block) << row;
    // The comparison gives true or false and adds 1 or 0, so the counter holds the number of seeds
    // that left at least one row changed.
    jobsMoved += jobs.statsJOB != jobsBefore;
    charactersMoved += jobs.statsPC != pcBefore;
    if (fairly) {
      // Whole blocks, each within its group.
      EXPECT_EQ(blocksOf(jobs.statsJOB, 0, 8), blocksOf(jobsBefore, 0, 8));
      // The advanced jobs are compared on their own, so a block that crossed from a base job to an
      // advanced one would fail both this check and the one above.
      EXPECT_EQ(blocksOf(jobs.statsJOB, 8, 12), blocksOf(jobsBefore, 8, 12));
      EXPECT_EQ(blocksOf(jobs.statsPC, 0, 8), blocksOf(pcBefore, 0, 8));
    } else {
      // The twelve stats are shuffled one by one. A column runs over all twelve jobs, so here a
      // value may pass between a base job and an advanced one.
      for (size_t s = 0; s < 12; ++s) {
        EXPECT_EQ(columnOf(jobs.statsJOB, s), columnOf(jobsBefore, s)) << s;
        EXPECT_EQ(columnOf(jobs.statsPC, s), columnOf(pcBefore, s)) << s;
      }
      // A block that is none of the original blocks has stats of different origins.
      const Blocks jobBlocks = blocksOf(jobsBefore, 0, 12), pcBlocks = blocksOf(pcBefore, 0, 8);
      for (const auto& [row, block] : jobs.statsJOB) {
        // A block that is not among the originals must combine values of several rows, so this
        // counts the proof that stats move singly and not as blocks.
        jobsMixed += !std::binary_search(jobBlocks.begin(), jobBlocks.end(), block);
      }
      for (const auto& [row, block] : jobs.statsPC) {
        charactersMixed += !std::binary_search(pcBlocks.begin(), pcBlocks.end(), block);
      }
    }
  }
  EXPECT_GT(jobsMoved, 0);
  EXPECT_GT(charactersMoved, 0);
  if (!fairly) {
    EXPECT_GT(jobsMixed, 0);
    EXPECT_GT(charactersMixed, 0);
  }
}

// ---------------------------------------------------------------- EM

// EM ends first in the drawn base job with the parameters 3, 5, 6, 7 and JP cost 1 at
// position 2; the holder, when another job, has the drawn job's skills with 4, 5, 6, 7;
// nothing else changes.
void expectEMPlaced(const std::map<std::string, JobState>& before,
                    const std::map<std::string, JobState>& after, const Names& rows,
                    const std::string& holder, const std::string& key) {
  // Searches just the first eight rows; reaching the end of that range means that EM was given to
  // a job that is not a base job.
  ASSERT_NE(std::find(rows.begin(), rows.begin() + 8, key), rows.begin() + 8) << key;
  Names turned = before.at(holder).support;
  // Turns the holder's array until EM is first and keeps the cyclic order of the rest: 250, 251,
  // 249, 252 becomes 249, 252, 250, 251 when EM is 249.
  std::rotate(turned.begin(), std::find(turned.begin(), turned.end(), JOBS::kEM), turned.end());
  EXPECT_EQ(after.at(key).support, turned);
  EXPECT_EQ(after.at(key).support.front(), JOBS::kEM);
  EXPECT_EQ(after.at(key).params, kEMParams);
  std::vector<uint64_t> costs = before.at(key).costs;
  // Position 2 is the third cost, the first that is above 0 for a base job; the other seven must
  // stay.
  costs.at(2) = 1;
  EXPECT_EQ(after.at(key).costs, costs);
  // When the drawn job already holds EM there is no exchange, and the checks above have covered
  // its one row. Otherwise the skills change places while each job keeps its own costs.
  if (key != holder) {
    EXPECT_EQ(after.at(holder).support, before.at(key).support);
    EXPECT_EQ(after.at(holder).params, kDefaultParams);
    EXPECT_EQ(after.at(holder).costs, before.at(holder).costs);
  }
  for (const std::string& row : rows) {
    if (row != key && row != holder) {
      EXPECT_EQ(after.at(row), before.at(row)) << row;
    }
  }
}

// Gives the first row in table order whose array contains EM, or an empty string when there is
// none, which callers must check before they use it as a key.
std::string holderOf(const JOBDATA& jobs) {
  for (const std::string& row : jobRows(jobs)) {
    const Names support = jobs.readSupportArray(row);
    if (std::find(support.begin(), support.end(), JOBS::kEM) != support.end()) return row;
  }
  return "";
}

// How the job table is prepared before the EM step.
struct EMCase {
  const char* name;
  // Runs after the rows have been restored, so it may change the tables freely; the seed lets a
  // case prepare a different state on each round.
  std::function<void(Game&, JOBS&, uint64_t seed)> prepare;
};

void PrintTo(const EMCase& c, std::ostream* out) { *out << c.name; }

class JobsEM : public ::testing::TestWithParam<EMCase> {};
INSTANTIATE_TEST_SUITE_P(
    Holders, JobsEM,
    ::testing::Values(
        EMCase{"AsInTheGame", [](Game&, JOBS&, uint64_t) {}},
        // The Scholar's and the Sorcerer's arrays exchanged: an advanced job holds EM second.
        EMCase{"AdvancedHolder",
               [](Game& g, JOBS&, uint64_t) {
                 // Read before the next statement overwrites the row; the Sorcerer's new array is
                 // then built from this copy, with EM, at index 2, moved to the second place.
                 const Names scholar = g.jobs.readSupportArray("ePROFESSOR");
                 g.jobs.patchSupportArray("ePROFESSOR", g.jobs.readSupportArray("eWIZARD"));
                 g.jobs.patchSupportArray(
                     "eWIZARD", {scholar[1], scholar[2], scholar[0], scholar[3]}, {1, 3, 5, 7});
               }},
        // After the stages: EM anywhere, costs rolled.
        EMCase{"AfterTheStages",
               [](Game&, JOBS& jobs, uint64_t seed) {
                 Random random(seed);
                 jobs.shuffleSupportAbilities(random);
                 // Seeds the generator again so that the cost rolls do not depend on how many
                 // draws the shuffle before them took.
                 random.seed(seed);
                 jobs.randomSkillCosts(random);
               }}),
    [](const auto& c) { return c.param.name; });

TEST_P(JobsEM, EMEndsFirstInABaseJob) {
  Game g;
  // The cost switch is on as well so that the case which runs the stages really rolls new costs.
  JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM", "skills-jp-costs"})));
  const Names rows = jobRows(g.jobs);
  const std::vector<Row> saved = saveRows(g.jobs);
  std::set<std::string> keys, holders;
  int advancedHolders = 0;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    restoreRows(g.jobs, saved);
    GetParam().prepare(g, jobs, seed);
    // Looked up after the preparation and before the step under test, as both may move EM.
    const std::string holder = holderOf(g.jobs);
    ASSERT_FALSE(holder.empty());
    const auto before = jobStates(g.jobs);
    // A seed apart from the one given to the preparation, so that the choice of job does not
    // repeat the draws already used there.
    Random random(seed + 1000);
    jobs.getEMEarly(random);
    expectEMPlaced(before, jobStates(g.jobs), rows, holder, jobs.keyWithEM);
    // The one draw: a uniform choice among the first eight jobs.
    Random model(seed + 1000);
    // The model makes a single draw and maps it to a row by position, so 0 stands for the first
    // job in the table and 7 for the last base job.
    EXPECT_EQ(jobs.keyWithEM, rows[static_cast<size_t>(model.uniformInt(0, 7))]);
    keys.insert(jobs.keyWithEM);
    holders.insert(holder);
    // The search covers the base rows, so ending at their end means that the holder is an advanced
    // job; true adds 1.
    advancedHolders += std::find(rows.begin(), rows.begin() + 8, holder) == rows.begin() + 8;
  }
  EXPECT_GT(keys.size(), 4u);
  if (std::string(GetParam().name) == "AdvancedHolder") {
    // This preparation puts EM into the Sorcerer's row on each of the 40 rounds, so every one of
    // them must count.
    EXPECT_EQ(advancedHolders, 40);
  }
  if (std::string(GetParam().name) == "AfterTheStages") {
    EXPECT_GT(holders.size(), 4u);
    EXPECT_GT(advancedHolders, 0);
  }
}

TEST(JobsEMEdges, HolderDrawingItselfIsOnlyTurned) {
  struct Case {
    const char* name;
    Names scholar;  // the Scholar's array before; EM is BT_ABI_249
    Names expected;
  };
  // All cases draw the Scholar, who already holds EM, so no other job takes part. An array that
  // has EM in front must come out unchanged, which shows that the turn goes by EM's position and
  // is not a fixed step.
  const Case cases[] = {
      {"EMThird",
       {"BT_ABI_250", "BT_ABI_251", "BT_ABI_249", "BT_ABI_252"},
       {"BT_ABI_249", "BT_ABI_252", "BT_ABI_250", "BT_ABI_251"}},
      {"EMAlreadyFirst",
       {"BT_ABI_249", "BT_ABI_250", "BT_ABI_251", "BT_ABI_252"},
       {"BT_ABI_249", "BT_ABI_250", "BT_ABI_251", "BT_ABI_252"}},
      {"EMLast",
       {"BT_ABI_250", "BT_ABI_251", "BT_ABI_252", "BT_ABI_249"},
       {"BT_ABI_249", "BT_ABI_250", "BT_ABI_251", "BT_ABI_252"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM"})));
    g.jobs.patchSupportArray("ePROFESSOR", c.scholar);
    const auto before = jobStates(g.jobs);
    // The draw counts from 0, so 2 selects the third row.
    Random random(seedDrawing(2));  // the Scholar is the third job
    jobs.getEMEarly(random);
    EXPECT_EQ(jobs.keyWithEM, "ePROFESSOR");
    const auto after = jobStates(g.jobs);
    EXPECT_EQ(after.at("ePROFESSOR").support, c.expected);
    EXPECT_EQ(after.at("ePROFESSOR").params, kEMParams);
    // The Scholar starts with 0, 0, 40, 120, 600, 1200, 3000, 5000, and just the 40 gives way to
    // 1.
    EXPECT_EQ(after.at("ePROFESSOR").costs,
              (std::vector<uint64_t>{0, 0, 1, 120, 600, 1200, 3000, 5000}));
    for (const auto& [row, state] : after) {
      if (row != "ePROFESSOR") {
        EXPECT_EQ(state, before.at(row)) << row;
      }
    }
  }
}

TEST(JobsEMEdges, NoHolderFailsWithoutWriting) {
  Game g;
  JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM"})));
  // EM's place taken by one of the Merchant's skills.
  const Names scholar = g.jobs.readSupportArray("ePROFESSOR");
  // Replaces index 2, where EM stood, so no array contains it any more and the step has no holder
  // to work from.
  g.jobs.patchSupportArray(
      "ePROFESSOR", {scholar[0], scholar[1], g.jobs.readSupportArray("eMERCHANT")[0], scholar[3]});
  const auto before = jobStates(g.jobs);
  Random random(1);
  try {
    jobs.getEMEarly(random);
    // Records the failure and goes on, so the checks for an unchanged table and holder below still
    // run.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("BT_ABI_249"), std::string::npos) << e.what();
  }
  // The search for the holder has to come before the first write, or a failed step would leave the
  // tables half changed.
  EXPECT_EQ(jobStates(g.jobs), before);
  EXPECT_EQ(jobs.keyWithEM, "ePROFESSOR");
}

// ---------------------------------------------------------------- job-orb texts

TEST(JobsSpoil, OrbTextsNameTheSkillsAsFinallyPlaced) {
  Game g;
  JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM"})));
  Random random(5);
  jobs.shuffleSupportAbilities(random);
  jobs.getEMEarly(random);
  // Must follow both steps: the texts are built from the skills in the table at this moment, and a
  // later move would make them wrong.
  jobs.spoilSupportSkills();
  for (const schema::Job& job : schema::kJobs) {
    SCOPED_TRACE(job.row);
    // Read from the table after all changes, so the expected texts follow the final places and
    // need no fixed list for this seed.
    const Names names = g.jobs.readSupportNames(job.row);
    const std::string code(job.orbCode);
    EXPECT_EQ(g.talk.getText("TX_OBD_" + code + "_0010"),
              "You unlocked " + std::string(job.display) +
                  " as a secondary job!\n"
                  "The passive skills thee shall learn are\n\n" +
                  names[0] + "\n" + names[1] + "\n" + names[2] + "\n" + names[3]);
    // The four names are spread over two texts of two names each, in the order of the array.
    EXPECT_EQ(g.talk.getText("TX_OBN_" + code + "_0020"), names[0] + ", " + names[1]);
    EXPECT_EQ(g.talk.getText("TX_OBN_" + code + "_0030"), names[2] + ", " + names[3]);
  }
  // Ties the texts back to the EM step: the drawn job must show this skill as its first.
  EXPECT_EQ(g.jobs.readSupportNames(jobs.keyWithEM).front(), "Elusive Motion");
}

// ---------------------------------------------------------------- logs

const char* const kSupportLog = R"(================
 Support Skills 
================


  Warrior
     Hardy
     Counterblow
     Sturdy Guard
     Weapon Focus

  Merchant
     Haggle
     Lucky Find
     Pocket Change
     Trade Routes

  Scholar
     Spell Echo
     Arcane Study
     Elusive Motion
     Sage Patience

  Dancer
     Graceful Step
     Crowd Pleaser
     Light Feet
     Rhythm

  Hunter
     Hawk Sight
     Trailblazer
     First Strike
     Steady Aim

  Thief
     Light Fingers
     Quick Escape
     Keen Eye
     Night Walker

  Cleric
     Mercy
     Faith Shield
     Clear Mind
     Vitality

  Apothecary
     Herbalist
     Antidote Lore
     Steady Hands
     Field Medic

  Warmaster
     Arms Expert
     Battle Hardened
     Iron Grip
     Relentless

  Sorcerer
     Mana Flow
     Elemental Edge
     Spell Focus
     Overcast

  Starseer
     Stargazer
     Omen Reader
     Night Vision
     Cosmic Ward

  Runelord
     Rune Sense
     Runic Armor
     Glyph Mastery
     Sigil Guard

)";

// The second column holds MP and says so.
const char* const kStatsLog = R"(============
 Base Stats 
============


                      HP    MP   ATK   DEF  MATK  MDEF   ACC   EVA   CON   AGI

    Warrior          90%   95%  110%   94%   99%  104%  109%   93%   98%  103%
    Merchant         97%  102%   96%  101%  106%   90%   95%  100%  105%  110%
    Scholar         104%  109%  103%  108%   92%   97%  102%  107%   91%   96%
    Dancer           90%   95%  110%   94%   99%  104%  109%   93%   98%  103%
    Hunter           97%  102%   96%  101%  106%   90%   95%  100%  105%  110%
    Thief           104%  109%  103%  108%   92%   97%  102%  107%   91%   96%
    Cleric           90%   95%  110%   94%   99%  104%  109%   93%   98%  103%
    Apothecary       97%  102%   96%  101%  106%   90%   95%  100%  105%  110%



=================
 Subclass Boosts 
=================


                      HP    MP   ATK   DEF  MATK  MDEF   ACC   EVA   CON   AGI

    Warrior          15%   -5%   15%   10%  -10%   -5%    5%   -5%    0%    0%
    Merchant          5%    0%    0%    0%    0%    0%    0%    5%   10%    5%
    Scholar         -10%   20%  -10%  -10%   20%   15%    0%    0%    0%   -5%
    Dancer           -5%   10%    0%   -5%   10%    5%    0%   10%    0%   10%
    Hunter            5%   -5%   10%    0%  -10%   -5%   15%    0%    5%    5%
    Thief            -5%    0%    5%   -5%   -5%    0%    5%   20%    0%   15%
    Cleric            0%   15%  -10%    0%   10%   20%    0%   -5%    0%   -5%
    Apothecary        5%    5%    5%    5%   -5%    5%    0%    0%   10%    0%
    Warmaster        20%  -10%   25%   15%  -15%  -10%   10%   -5%    0%    0%
    Sorcerer        -15%   30%  -15%  -15%   30%   20%    0%    0%    0%    0%
    Starseer         -5%   20%   -5%   -5%   20%   20%    5%    5%    0%    0%
    Runelord         10%   10%   10%   10%   10%   10%    0%    0%    0%    0%
)";

// Costs are right-aligned in columns seven wide. The Scholar and the Apothecary have costs of
// their own in the sample game, so rows printed under the wrong job would show.
const char* const kJPCostLog = R"(==========
 JP Costs 
==========


Warrior             0      0     30    100    500   1000   3000   5000
Merchant            0      0     30    100    500   1000   3000   5000
Scholar             0      0     40    120    600   1200   3000   5000
Dancer              0      0     30    100    500   1000   3000   5000
Hunter              0      0     30    100    500   1000   3000   5000
Thief               0      0     30    100    500   1000   3000   5000
Cleric              0      0     30    100    500   1000   3000   5000
Apothecary          0      0     30     80    400   1000   3000   5000
Warmaster           0   1800   1900   2000   2100   2200   2300   5000
Sorcerer            0   1800   1900   2000   2100   2200   2300   5000
Starseer            0   1800   1900   2000   2100   2200   2300   5000
Runelord            0   1800   1900   2000   2100   2200   2300   5000
)";

TEST(JobsLogs, TheGameUnchangedLineByLine) {
  Game g;
  // The switch is on but the EM step is not run, so the log names the holder set by the
  // constructor, the Scholar.
  const JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM"})));
  const TempDir dir("orvanta-jobs");
  jobs.printLog(dir.path());
  EXPECT_EQ(readFile(dir.path() / "spoiler_job_with_EM.log"), "Scholar\n");
  expectLines(readFile(dir.path() / "spoiler_job_support_skills.log"), kSupportLog);
  expectLines(readFile(dir.path() / "spoiler_job_stats.log"), kStatsLog);
  expectLines(readFile(dir.path() / "spoiler_job_jp_costs.log"), kJPCostLog);
}

TEST(JobsLogs, ShowTheFinalStateAndTheEMLogOnlyWithItsSwitch) {
  Game g;
  JOBS jobs(g.jobs, g.pc, RunSettings(settings({"support-EM"})));
  Random random(seedDrawing(0));  // the Warrior receives EM
  jobs.getEMEarly(random);
  // A value wider than its column pushes the rest of the row to the right.
  jobs.statsPC[0].second[0].second = 123456;
  const TempDir dir("orvanta-jobs");
  jobs.printLog(dir.path());
  EXPECT_EQ(readFile(dir.path() / "spoiler_job_with_EM.log"), "Warrior\n");
  const std::string support = readFile(dir.path() / "spoiler_job_support_skills.log");
  // The Scholar's array turned until EM leads: Spell Echo and Arcane Study, which stood before it,
  // now follow Sage Patience. The search below expects the Warrior's old skills in the Scholar's
  // block.
  EXPECT_NE(support.find("  Warrior\n     Elusive Motion\n     Sage Patience\n     Spell Echo\n"
                         "     Arcane Study\n\n  Merchant\n"),
            std::string::npos)
      << support;
  EXPECT_NE(support.find("  Scholar\n     Hardy\n     Counterblow\n     Sturdy Guard\n"
                         "     Weapon Focus\n\n"),
            std::string::npos)
      << support;
  EXPECT_NE(readFile(dir.path() / "spoiler_job_stats.log")
                .find("\n    Warrior        123456%   95%  110%   94%"),
            std::string::npos);
  // The Warrior's third cost falls from 30 to 1 while the other seven keep their values.
  EXPECT_NE(readFile(dir.path() / "spoiler_job_jp_costs.log")
                .find("\nWarrior             0      0      1    100    500   1000   3000   5000\n"),
            std::string::npos);

  // A second object on the same, already changed tables with the switches off, printing to a
  // folder of its own so that the first log cannot be mistaken for its output.
  const JOBS off(g.jobs, g.pc, RunSettings(settings()));
  const TempDir other("orvanta-jobs");
  off.printLog(other.path());
  EXPECT_FALSE(std::filesystem::exists(other.path() / "spoiler_job_with_EM.log"));
  EXPECT_TRUE(std::filesystem::exists(other.path() / "spoiler_job_jp_costs.log"));
  // The folder must already exist: printing does not create it and reports the failure as an
  // error.
  EXPECT_THROW(off.printLog(other.path() / "missing"), Error);
}

// ---------------------------------------------------------------- reproducibility

struct Outcome {
  // Copies of the bytes, because the tables they come from are gone when runAll returns.
  std::vector<Bytes> rows;  // job, character and talk rows
  Names logs;
};

Outcome runAll(uint64_t seed) {
  Game g;
  JOBS jobs(g.jobs, g.pc,
            RunSettings(settings({"support-separate", "support-EM", "skills-jp-costs"})));
  Random random;
  // The stages share one signature, so they can be called through a pointer to member in a fixed
  // order; each writes its result to the tables before the next one runs.
  for (void (JOBS::*stage)(Random&) :
       {&JOBS::shuffleSupportAbilities, &JOBS::randomSkillCosts, &JOBS::shuffleStats}) {
    // Each stage starts from the same seed, so its result does not depend on how many draws the
    // stage before it used.
    random.seed(seed);
    (jobs.*stage)(random);
  }
  // Not seeded again: the draw continues from where the stat shuffle left the generator, so a
  // change in that stage's number of draws can change the job that receives EM.
  jobs.getEMEarly(random);
  jobs.spoilSupportSkills();
  Outcome out;
  // The element type is spelled out because the three pointers have different types, from which no
  // common one would be deduced.
  for (const DATA* table : std::initializer_list<const DATA*>{&g.jobs, &g.pc, &g.talk}) {
    for (const auto& entry : table->table) {
      out.rows.emplace_back(entry.row.bytes().begin(), entry.row.bytes().end());
    }
  }
  const TempDir dir("orvanta-jobs");
  jobs.printLog(dir.path());
  for (const char* file : {"spoiler_job_with_EM.log", "spoiler_job_support_skills.log",
                           "spoiler_job_stats.log", "spoiler_job_jp_costs.log"}) {
    out.logs.push_back(readFile(dir.path() / file));
  }
  return out;
}

TEST(JobsReproducible, SameSeedSameTablesAndLogs) {
  // The first two runs share a seed and must agree byte for byte. The third shows that the
  // comparison can fail at all, as a randomizer that ignored its seed would pass the first two
  // checks.
  const Outcome a = runAll(2024), b = runAll(2024), c = runAll(2025);
  EXPECT_TRUE(a.rows == b.rows);
  EXPECT_EQ(a.logs, b.logs);
  EXPECT_FALSE(a.rows == c.rows);
  EXPECT_NE(a.logs, c.logs);
}

}  // namespace
}  // namespace orvanta
