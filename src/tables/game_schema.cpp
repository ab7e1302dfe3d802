/*
 * Builds the row and enumerator names that the tables are searched by, finds jobs by a linear walk
 * over kJobs, and checks that job list while compiling.
 */
#include "tables/game_schema.h"

#include <cstdio>

namespace orvanta::schema {
namespace {

// Each skill set number belongs to one job, the base jobs holding those below kBaseJobs.
constexpr bool skillSetsNumberTheJobs() {
  std::array<bool, kJobCount> seen{};
  for (size_t i = 0; i < kJobs.size(); ++i) {
    const int n = kJobs[i].skillSets;
    if (n < 0 || static_cast<size_t>(n) >= kJobCount || seen[static_cast<size_t>(n)]) return false;
    // Table position and number must fall on the same side of kBaseJobs: the job at position 8 may
    // hold 8, but 7 would stop the build.
    if ((i < kBaseJobs) != (static_cast<size_t>(n) < kBaseJobs)) return false;
    seen[static_cast<size_t>(n)] = true;
  }
  return true;
}
static_assert(skillSetsNumberTheJobs());

}  // namespace

std::string enumerator(std::string_view type, int index) {
  return std::string(type) + "::NewEnumerator" + std::to_string(index);
}

// The pointer leads into the constant kJobs, so callers never free it.
const Job* jobByDisplay(std::string_view display) {
  for (const Job& job : kJobs) {
    if (job.display == display) return &job;
  }
  return nullptr;
}

const Job* jobBySkillSets(int skillSets) {
  for (const Job& job : kJobs) {
    if (job.skillSets == skillSets) return &job;
  }
  return nullptr;
}

std::string skillSetPrefix(int job) {
  char prefix[16];  // room for any int, as the compiler counts
  std::snprintf(prefix, sizeof prefix, "JOB%02d", job);
  return prefix;
}

// Job 2 and set 1 give "JOB02_ABI_01"; the zero padding is part of the row name.
std::string skillSetRow(int job, int set) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_ABI_%02d", set);
  return skillSetPrefix(job) + suffix;
}

// For the code "MOD_2J0000" the first row is "TX_OBD_MOD_2J0000_0010"; the other two start with
// TX_OBN instead.
std::array<std::string, 3> orbTextRows(const Job& job) {
  const std::string code(job.orbCode);
  return {"TX_OBD_" + code + "_0010", "TX_OBN_" + code + "_0020", "TX_OBN_" + code + "_0030"};
}

}  // namespace orvanta::schema
