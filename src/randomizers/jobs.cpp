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
  std::string line(18, ' ');
  // Appended piece by piece: g++ 12 at -O3 warns (wrongly, -Wrestrict) about " " + text.
  for (const size_t s : kLoggedStats) {
    line += ' ';
    line += rightJustified(schema::kStatNames[s], 5);
  }
  return line + "\n\n";
}

// One stat row; each value is shifted by offset and followed by "%".
std::string statRow(std::string_view label, const StatsBlock& stats, int64_t offset) {
  std::string line = "    " + leftJustified(label, 14);
  for (const size_t s : kLoggedStats) {
    require(s < stats.size(), "the stats of ", label, " hold ", stats.size(), " values");
    line += ' ';
    line += rightJustified(std::to_string(stats[s].second - offset) + "%", 5);
  }
  return line + "\n";
}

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
void walk(JOBS::StatsMap& map, size_t first, size_t last, std::optional<size_t> stat = {}) {
  for (size_t i = first; i < last; ++i) {
    const auto j = static_cast<size_t>(
        rng().uniformInt(static_cast<int64_t>(i), static_cast<int64_t>(last) - 1));
    if (!stat) {
      std::swap(map[i].second, map[j].second);
    } else {
      require(*stat < map[i].second.size() && *stat < map[j].second.size(),
              "a stats block lacks stat ", *stat);
      std::swap(map[i].second[*stat].second, map[j].second[*stat].second);
    }
  }
}

void walkStatByStat(JOBS::StatsMap& map) {
  if (map.empty()) return;
  for (size_t s = 0; s < map.front().second.size(); ++s) walk(map, 0, map.size(), s);
}

// 0, 0, then six values from ranges that follow one another, so the list rises from position 1.
std::vector<uint64_t> baseRoll() {
  static constexpr std::pair<int64_t, int64_t> kRanges[] = {{1, 5},    {6, 14},    {40, 60},
                                                            {80, 120}, {240, 360}, {400, 600}};
  std::vector<uint64_t> costs = {0, 0};
  for (const auto& [low, high] : kRanges) {
    costs.push_back(static_cast<uint64_t>(10 * rng().uniformInt(low, high)));
  }
  return costs;
}

// 0, six values of 1600 to 2400 and one of 4000 to 6000, ascending.
std::vector<uint64_t> advancedRoll() {
  std::vector<uint64_t> costs;
  for (int i = 0; i < 6; ++i)
    costs.push_back(static_cast<uint64_t>(10 * rng().uniformInt(160, 240)));
  costs.push_back(static_cast<uint64_t>(10 * rng().uniformInt(400, 600)));
  costs.insert(costs.begin(), 0);
  std::sort(costs.begin(), costs.end());
  return costs;
}

}  // namespace

JOBS::JOBS(JOBDATA& jobs, PC& characters, const Settings& settings)
    : jobData(jobs),
      pcData(characters),
      separateAdvanced(settingSwitch(settings, keys::kSupportSeparate)),
      emFirst(settingSwitch(settings, keys::kSupportEM)),
      statsFairly(settingSwitch(settings, keys::kStatsFairly)),
      randomJPCosts(settingSwitch(settings, keys::kSkillsJpCosts)),
      baseCostsForAdv(settingSwitch(settings, keys::kSkillsJpCostsAdv)) {
  size_t position = 0;
  for (const auto& entry : jobData.table) {
    statsJOB.emplace_back(std::string(entry.name), jobData.readStats(entry.name));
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

void JOBS::shuffleSupportAbilities() {
  const std::vector<std::string> rows = jobRows();
  std::vector<std::string> names;
  for (const std::string& row : rows) {
    for (std::string& name : jobData.readSupportArray(row)) names.push_back(std::move(name));
  }
  if (separateAdvanced) {
    const size_t split = std::min(names.size(), 4 * schema::kBaseJobs);
    const std::span<std::string> all(names);
    rng().shuffle(all.first(split));
    rng().shuffle(all.subspan(split));
  } else {
    rng().shuffle(names);
  }
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto first = names.begin() + static_cast<std::ptrdiff_t>(4 * k);
    jobData.patchSupportArray(rows[k], std::vector<std::string>(first, first + 4));
  }
}

void JOBS::randomSkillCosts() {
  const std::vector<std::string> rows = jobRows();
  for (size_t k = 0; k < rows.size(); ++k) {
    const bool base = k < schema::kBaseJobs;
    if (randomJPCosts) {
      jobData.patchJPCosts(rows[k], base || baseCostsForAdv ? baseRoll() : advancedRoll());
    } else if (baseCostsForAdv && !base) {
      jobData.patchJPCosts(rows[k], {0, 0, 30, 100, 500, 1000, 3000, 5000});
    }
  }
}

void JOBS::shuffleStats() {
  if (statsFairly) {
    const size_t base = std::min(statsJOB.size(), schema::kBaseJobs);
    walk(statsJOB, 0, base);
    walk(statsJOB, base, statsJOB.size());
    walk(statsPC, 0, statsPC.size());
  } else {
    walkStatByStat(statsJOB);
    walkStatByStat(statsPC);
  }
  for (const auto& [row, stats] : statsJOB) jobData.patchStats(row, stats);
  for (const auto& [row, stats] : statsPC) pcData.patchStats(row, stats);
}

void JOBS::getEMEarly() {
  const std::vector<std::string> rows = jobRows();
  std::optional<std::string> holder;
  std::vector<std::string> support;
  for (const std::string& row : rows) {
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
  const std::string drawn = rng().choice(base);
  // Nothing is written when EM is nowhere.
  require(holder.has_value(), "no job holds the support ability ", kEM);

  if (drawn != *holder) jobData.patchSupportArray(*holder, jobData.readSupportArray(drawn));
  std::rotate(support.begin(), std::find(support.begin(), support.end(), kEM), support.end());
  jobData.patchSupportArray(drawn, support, {3, 5, 6, 7});

  std::vector<uint64_t> costs = jobData.readJPCosts(drawn);
  require(costs.size() >= 3, "the job ", drawn, " has ", costs.size(), " JP costs, not eight");
  costs[2] = 1;
  jobData.patchJPCosts(drawn, costs);
  keyWithEM = drawn;
}

void JOBS::spoilSupportSkills() {
  for (const schema::Job& job : schema::kJobs) jobData.supportNameQOL(job.row, job.display);
}

std::string JOBS::supportLog() const {
  std::string log = banner(" Support Skills ") + "\n\n";
  for (const auto& entry : jobData.table) {
    log += "  " + displayName(entry.name) + "\n";
    for (const std::string& ability : jobData.readSupportNames(entry.name)) {
      log += "     " + ability + "\n";
    }
    log += "\n";
  }
  return log;
}

std::string JOBS::statsLog() const {
  std::string log = banner(" Base Stats ") + "\n\n" + statHeader();
  for (size_t i = 1; i <= schema::kBaseJobs; ++i) {
    log +=
        statRow(schema::kJobs[i - 1].display, statsOf(statsPC, std::to_string(i), "character"), 0);
  }
  log += "\n\n\n" + banner(" Subclass Boosts ") + "\n\n" + statHeader();
  for (const schema::Job& job : schema::kJobs) {
    log += statRow(job.display, statsOf(statsJOB, job.row, "job"), 100);
  }
  return log;
}

std::string JOBS::jpCostLog() const {
  std::string log = banner(" JP Costs ") + "\n\n";
  for (const schema::Job& job : schema::kJobs) {
    log += leftJustified(job.display, 14);
    for (const uint64_t cost : jobData.readJPCosts(job.row)) {
      log += ' ';
      log += rightJustified(std::to_string(cost), 6);
    }
    log += "\n";
  }
  return log;
}

void JOBS::printLog(const std::filesystem::path& folder) const {
  if (emFirst) writeLog(folder / "spoiler_job_with_EM.log", displayName(keyWithEM) + "\n");
  writeLog(folder / "spoiler_job_support_skills.log", supportLog());
  writeLog(folder / "spoiler_job_stats.log", statsLog());
  writeLog(folder / "spoiler_job_jp_costs.log", jpCostLog());
}

}  // namespace orvanta
