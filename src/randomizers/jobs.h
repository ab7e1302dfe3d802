// JOBS: the job randomizer. It redistributes the jobs' support skills, rolls new JP costs,
// permutes the stats blocks of the jobs and of the eight playable characters, moves the support
// ability EM to the front of a base job's array, rewrites the job-orb texts that name the
// support skills, and writes the four job spoiler logs.
//
// Contract with the run:
//  - Construct it once per run, after the tables are loaded and before any stage runs, with
//    the job table, the character table and the settings. It keeps references to both tables
//    (they must outlive it), reads the switches support-separate, support-EM, stats-fairly,
//    skills-jp-costs and skills-jp-costs-adv once (a missing one fails construction), and takes
//    its snapshots of the stats blocks: every job row in table order, and the characters "1"
//    to "8", one for each of the first eight job rows.
//  - Stages, each after reseeding the generator: shuffleSupportAbilities (setting support),
//    randomSkillCosts (skills-jp-costs or skills-jp-costs-adv), shuffleStats (stats).
//  - Quality-of-life steps, without reseeding: getEMEarly (support-EM), then
//    spoilSupportSkills (support-spoil).
//  - printLog after the tables have been written back.
// The game data is expected to hold the jobs of schema::kJobs with the eight base jobs first,
// four support abilities and eight JP costs per job, and the characters "1" to "8" (the stat
// log labels them with the first eight jobs' names); data of another shape fails with an Error
// where an operation meets it. Every draw comes from the generator the operation is given, in
// the order each operation documents; the tables change only through their accessors.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "randomizers/spoiler_data.h"
#include "support/random.h"
#include "support/run_settings.h"
#include "tables/job_tables.h"

namespace orvanta {

class JOBS {
 public:
  // Row name -> stats block, in table order.
  using StatsMap = std::vector<std::pair<std::string, StatsBlock>>;

  // The support ability that getEMEarly moves.
  static constexpr std::string_view kEM = "BT_ABI_249";

  JOBS(JOBDATA& jobs, PC& characters, const RunSettings& settings);

  // The 48 support abilities of the jobs (table order, four each) are shuffled as one list, or
  // with support-separate the first 32 and then the rest; job k receives positions 4k to
  // 4k + 3 with the parameters 4, 5, 6, 7.
  void shuffleSupportAbilities(Random& random);
  // With skills-jp-costs: a base roll for each of the first eight jobs, then for each other job
  // a base roll (skills-jp-costs-adv) or an advanced roll, job by job in table order. With only
  // skills-jp-costs-adv: the jobs after the first eight get the base jobs' usual costs.
  void randomSkillCosts(Random& random);
  // With stats-fairly: whole blocks among the first eight jobs, among the other jobs, and among
  // the characters. Otherwise stat by stat among all jobs, then among the characters. Writes
  // every block back.
  void shuffleStats(Random& random);
  // Finds the first job holding EM, draws one of the first eight jobs, gives that job the
  // holder's array turned so that EM comes first (parameters 3, 5, 6, 7) and the holder the
  // drawn job's array, and sets the drawn job's third JP cost to 1. Fails when no job holds EM.
  void getEMEarly(Random& random);
  // Rewrites every job's orb texts with its support skills as they stand.
  void spoilSupportSkills();
  // Writes "spoiler_job_with_EM.log" (only with support-EM), "spoiler_job_support_skills.log",
  // "spoiler_job_stats.log" and "spoiler_job_jp_costs.log" into the folder.
  void printLog(const std::filesystem::path& folder) const;
  // The rows of those logs: support skills, stats (base and boosts), JP costs and, only with
  // support-EM, the job holding EM. The treasure and job skill rows stay empty.
  SpoilerData spoilerRows() const;

  JOBDATA& jobData;
  PC& pcData;
  std::string keyWithEM = "ePROFESSOR";
  const bool separateAdvanced;  // support-separate
  const bool emFirst;           // support-EM
  const bool statsFairly;       // stats-fairly
  const bool randomJPCosts;     // skills-jp-costs
  const bool baseCostsForAdv;   // skills-jp-costs-adv
  StatsMap statsJOB;
  StatsMap statsPC;

 private:
  std::vector<std::string> jobRows() const;
};

// Writes the job logs of data (as JOBS::spoilerRows gives them) into folder.
void writeJobLogs(const SpoilerData& data, const std::filesystem::path& folder);

}  // namespace orvanta
