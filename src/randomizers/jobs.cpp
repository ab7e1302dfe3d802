/*
 * Shuffles support abilities, stats and JP costs among the jobs, can bring the ability kEM forward
 * to a base job, and writes the job spoiler logs. The constructor copies the stats of jobs and
 * characters into statsJOB and statsPC; the stat shuffle permutes those copies and then writes
 * them to the tables, while support abilities and JP costs are read from and patched into the job
 * table directly. getEMEarly edits the support lists and one JP cost list as they stand, so it
 * belongs after the support shuffle and the cost roll, which would otherwise overwrite its result.
 * The log rows combine the stat copies with what the job table holds at that moment.
 */
#include "randomizers/jobs.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <span>

#include "randomizers/spoiler_log.h"
#include "support/random.h"

namespace orvanta {

namespace {

// The columns of the stat log: every stat but BP and SP.
constexpr size_t kLoggedStats[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11};

std::string statHeader() {
  // 18 spaces cover the 4 of indentation and the 14 of job name that statLine puts before its
  // values, so the headings stand over their columns.
  std::string line(18, ' ');
  // Appended piece by piece: g++ 12 at -O3 warns (wrongly, -Wrestrict) about " " + text.
  for (const size_t s : kLoggedStats) {
    line += ' ';
    line += rightJustified(schema::kStatNames[s], 5);
  }
  return line + "\n\n";
}

// One stat row of the log: each value followed by "%".
std::string statLine(const StatRow& row) {
  std::string line = "    " + leftJustified(row.job, 14);
  for (const auto& [stat, value] : row.values) {
    line += ' ';
    line += rightJustified(std::to_string(value) + "%", 5);
  }
  return line + "\n";
}

// Linear search by key; what only serves the error message. The result refers into map and lives
// no longer than it.
const StatsBlock& statsOf(const JOBS::StatsMap& map, std::string_view key, std::string_view what) {
  const auto at =
      std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == key; });
  require(at != map.end(), "no stats of ", what, " ", key);
  return at->second;
}

std::string displayName(std::string_view row) {
  for (const schema::Job& job : schema::kJobs) {
    if (job.row == row) return std::string(job.display);
  }
  throw Error(message("the job table row ", row, " is not a known job"));
}

// The walk over positions first .. last - 1 of a stats mapping: each position exchanges its
// whole block, or only the stat at index stat, with a position drawn from itself onward.
void walk(Random& random, JOBS::StatsMap& map, size_t first, size_t last,
          std::optional<size_t> stat = {}) {
  // Only the blocks or values move and the keys stay in place, so afterwards a row name owns
  // another row's stats. With first 0 and last 8, position 0 draws from 0 to 7 and position 7 only
  // from itself; an empty range draws nothing.
  for (size_t i = first; i < last; ++i) {
    const auto j = static_cast<size_t>(
        random.uniformInt(static_cast<int64_t>(i), static_cast<int64_t>(last) - 1));
    if (!stat) {
      std::swap(map[i].second, map[j].second);
    } else {
      // walkStatByStat takes the number of stats from the first block alone, so a shorter block
      // further on is caught here before it is indexed.
      require(*stat < map[i].second.size() && *stat < map[j].second.size(),
              "a stats block lacks stat ", *stat);
      std::swap(map[i].second[*stat].second, map[j].second[*stat].second);
    }
  }
}

// Each stat gets its own permutation over the whole mapping, so a row can end up with values from
// many different rows.
void walkStatByStat(Random& random, JOBS::StatsMap& map) {
  if (map.empty()) return;
  for (size_t s = 0; s < map.front().second.size(); ++s) walk(random, map, 0, map.size(), s);
}

// 0, 0, then six values from ranges that follow one another, so the list rises from position 1.
std::vector<uint64_t> baseRoll(Random& random) {
  // In tens: {1, 5} gives 10 to 50 and {6, 14} gives 60 to 140. Each range starts above the end of
  // the one before, which is why no sort is needed.
  static constexpr std::pair<int64_t, int64_t> kRanges[] = {{1, 5},    {6, 14},    {40, 60},
                                                            {80, 120}, {240, 360}, {400, 600}};
  std::vector<uint64_t> costs = {0, 0};
  for (const auto& [low, high] : kRanges) {
    costs.push_back(static_cast<uint64_t>(10 * random.uniformInt(low, high)));
  }
  return costs;
}

// 0, six values of 1600 to 2400 and one of 4000 to 6000, ascending.
std::vector<uint64_t> advancedRoll(Random& random) {
  std::vector<uint64_t> costs;
  for (int i = 0; i < 6; ++i)
    costs.push_back(static_cast<uint64_t>(10 * random.uniformInt(160, 240)));
  costs.push_back(static_cast<uint64_t>(10 * random.uniformInt(400, 600)));
  costs.insert(costs.begin(), 0);
  // The 0 is the smallest value and the last roll, at least 4000, exceeds the others' maximum of
  // 2400, so sorting only reorders the six values in between.
  std::sort(costs.begin(), costs.end());
  return costs;
}

}  // namespace

JOBS::JOBS(JOBDATA& jobs, PC& characters, const RunSettings& settings)
    : jobData(jobs),
      pcData(characters),
      separateAdvanced(settings.supportSeparate()),
      emFirst(settings.supportEM()),
      statsFairly(settings.statsFairly()),
      randomJPCosts(settings.skillsJpCosts()),
      baseCostsForAdv(settings.skillsJpCostsAdv()) {
  size_t position = 0;
  for (const auto& entry : jobData.table) {
    statsJOB.emplace_back(std::string(entry.name), jobData.readStats(entry.name));
    // Characters are keyed by number from "1", matched to the leading rows of the job table, so
    // the table must list the base jobs first.
    if (++position <= schema::kBaseJobs) {
      const std::string character = std::to_string(position);
      statsPC.emplace_back(character, pcData.readStats(character));
    }
  }
}

std::vector<std::string> JOBS::jobRows() const {
  std::vector<std::string> rows;
  for (const auto& entry : jobData.table) rows.emplace_back(entry.name);
  return rows;
}

// Pools the names of all rows in table order, shuffles the pool, and deals it back four at a time:
// row k takes names 4k to 4k + 3. This relies on every row supplying four names.
void JOBS::shuffleSupportAbilities(Random& random) {
  const std::vector<std::string> rows = jobRows();
  std::vector<std::string> names;
  for (const std::string& row : rows) {
    for (std::string& name : jobData.readSupportArray(row)) names.push_back(std::move(name));
  }
  if (separateAdvanced) {
    const size_t split = std::min(names.size(), 4 * schema::kBaseJobs);
    // The spans view names itself, so both shuffles work in place. The first covers the base jobs'
    // names and the second the rest, and no name crosses between them.
    const std::span<std::string> all(names);
    random.shuffle(all.first(split));
    random.shuffle(all.subspan(split));
  } else {
    random.shuffle(names);
  }
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto first = names.begin() + static_cast<std::ptrdiff_t>(4 * k);
    jobData.patchSupportArray(rows[k], std::vector<std::string>(first, first + 4));
  }
}

void JOBS::randomSkillCosts(Random& random) {
  const std::vector<std::string> rows = jobRows();
  for (size_t k = 0; k < rows.size(); ++k) {
    const bool base = k < schema::kBaseJobs;
    if (randomJPCosts) {
      // The condition groups as (base or baseCostsForAdv): base jobs always use baseRoll, and
      // advanced jobs use it only with that switch on.
      jobData.patchJPCosts(rows[k],
                           base || baseCostsForAdv ? baseRoll(random) : advancedRoll(random));
    } else if (baseCostsForAdv && !base) {
      // Without random costs, advanced jobs get this fixed list and base jobs keep the costs they
      // have.
      jobData.patchJPCosts(rows[k], {0, 0, 30, 100, 500, 1000, 3000, 5000});
    }
  }
}

void JOBS::shuffleStats(Random& random) {
  if (statsFairly) {
    const size_t base = std::min(statsJOB.size(), schema::kBaseJobs);
    // Whole blocks move, and base and advanced jobs are walked separately, so neither group
    // receives the other's stats. The other branch mixes each stat across all jobs.
    walk(random, statsJOB, 0, base);
    walk(random, statsJOB, base, statsJOB.size());
    walk(random, statsPC, 0, statsPC.size());
  } else {
    walkStatByStat(random, statsJOB);
    walkStatByStat(random, statsPC);
  }
  for (const auto& [row, stats] : statsJOB) jobData.patchStats(row, stats);
  for (const auto& [row, stats] : statsPC) pcData.patchStats(row, stats);
}

void JOBS::getEMEarly(Random& random) {
  const std::vector<std::string> rows = jobRows();
  std::optional<std::string> holder;
  std::vector<std::string> support;
  for (const std::string& row : rows) {
    // After the break, support still holds the holder's list, which is used below.
    support = jobData.readSupportArray(row);
    if (std::find(support.begin(), support.end(), kEM) != support.end()) {
      holder = row;
      break;
    }
  }
  require(!rows.empty(), "the job table holds no jobs");
  const std::vector<std::string> base(
      rows.begin(),
      rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), schema::kBaseJobs)));
  const std::string drawn = random.choice(base);
  // Nothing is written when EM is nowhere.
  require(holder.has_value(), "no job holds the support ability ", kEM);

  // The holder takes over the drawn job's list before that list is overwritten, so the two jobs
  // trade abilities and none is lost. If the draw hits the holder itself, only the order changes.
  if (drawn != *holder) jobData.patchSupportArray(*holder, jobData.readSupportArray(drawn));
  // Brings kEM to the front and keeps the cyclic order of the rest: {A, B, kEM, C} becomes {kEM,
  // C, A, B}.
  std::rotate(support.begin(), std::find(support.begin(), support.end(), kEM), support.end());
  jobData.patchSupportArray(drawn, support, {3, 5, 6, 7});

  std::vector<uint64_t> costs = jobData.readJPCosts(drawn);
  require(costs.size() >= 3, "the job ", drawn, " has ", costs.size(), " JP costs, not eight");
  // In a list from baseRoll the first two costs are 0, so index 2 is the first that costs
  // anything; it drops to 1 and the others stay.
  costs[2] = 1;
  jobData.patchJPCosts(drawn, costs);
  keyWithEM = drawn;
}

void JOBS::spoilSupportSkills() {
  for (const schema::Job& job : schema::kJobs) jobData.supportNameQOL(job.row, job.display);
}

SpoilerData JOBS::spoilerRows() const {
  SpoilerData data;
  for (const auto& entry : jobData.table) {
    data.support.push_back({displayName(entry.name), jobData.readSupportNames(entry.name)});
  }
  const auto statRow = [](std::string_view label, const StatsBlock& stats, int64_t offset) {
    StatRow row{std::string(label), {}};
    for (const size_t s : kLoggedStats) {
      // kLoggedStats reaches index 11, so a block needs at least twelve values.
      require(s < stats.size(), "the stats of ", label, " hold ", stats.size(), " values");
      row.values.emplace_back(schema::kStatNames[s], stats[s].second - offset);
    }
    return row;
  };
  for (size_t i = 1; i <= schema::kBaseJobs; ++i) {
    data.baseStats.push_back(statRow(schema::kJobs[i - 1].display,
                                     statsOf(statsPC, std::to_string(i), "character"), 0));
  }
  for (const schema::Job& job : schema::kJobs) {
    // Boosts are logged as the difference from 100: a stored 120 appears as 20 and a stored 90 as
    // -10. Base stats above use offset 0 and appear as stored.
    data.boosts.push_back(statRow(job.display, statsOf(statsJOB, job.row, "job"), 100));
  }
  for (const schema::Job& job : schema::kJobs) {
    data.jpCosts.push_back({std::string(job.display), jobData.readJPCosts(job.row)});
  }
  // getEMEarly sets keyWithEM, so with this switch on it has to run before the rows are collected;
  // displayName throws on a key that is no job row.
  if (emFirst) data.em = displayName(keyWithEM);
  return data;
}

// Works from data alone and reads no table. The EM log is written only when data.em is set, the
// other three every time.
void writeJobLogs(const SpoilerData& data, const std::filesystem::path& folder) {
  if (data.em) writeLog(folder / "spoiler_job_with_EM.log", *data.em + "\n");

  std::string support = banner(" Support Skills ") + "\n\n";
  for (const SupportRow& row : data.support) {
    support += "  " + row.job + "\n";
    for (const std::string& ability : row.skills) support += "     " + ability + "\n";
    support += "\n";
  }
  writeLog(folder / "spoiler_job_support_skills.log", support);

  std::string stats = banner(" Base Stats ") + "\n\n" + statHeader();
  for (const StatRow& row : data.baseStats) stats += statLine(row);
  stats += "\n\n\n" + banner(" Subclass Boosts ") + "\n\n" + statHeader();
  for (const StatRow& row : data.boosts) stats += statLine(row);
  writeLog(folder / "spoiler_job_stats.log", stats);

  std::string costs = banner(" JP Costs ") + "\n\n";
  for (const JpCostRow& row : data.jpCosts) {
    costs += leftJustified(row.job, 14);
    for (const uint64_t cost : row.costs) {
      costs += ' ';
      costs += rightJustified(std::to_string(cost), 6);
    }
    costs += "\n";
  }
  writeLog(folder / "spoiler_job_jp_costs.log", costs);
}

void JOBS::printLog(const std::filesystem::path& folder) const {
  writeJobLogs(spoilerRows(), folder);
}

}  // namespace orvanta
