// The stats block shared by the character and job tables, the playable characters (stats,
// starting items) and the jobs (stats, JP costs, support abilities, job-orb texts).
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset/data.h"
#include "tables/ability_tables.h"
#include "tables/game_schema.h"
#include "tables/text_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {

// The stats (schema::kStatNames) in their fixed order, as an ordered mapping from stat name to
// value. Written back by position: the i-th value goes to the i-th stat, whatever its name.
using StatsBlock = std::vector<std::pair<std::string, int64_t>>;

class STATS : public DATA {
 public:
  // A stats block is a StructProperty whose value holds one IntProperty record per stat: the
  // offset of the first stat's value in the record, the stride between stats and a value's size.
  static constexpr size_t kFirstStat =
      PropertyTag::valueAt(PropertyKind::Struct) + PropertyTag::valueAt(PropertyKind::Int);
  static constexpr size_t kStatStride = PropertyTag::fixedLength(PropertyKind::Int);
  static constexpr size_t kStatSize = PropertyTag::valueSize(PropertyKind::Int);

  STATS(ROM& archive, std::string fileName, std::ostream& out = std::cout);
  StatsBlock readStats(std::string_view row, std::string_view property) const;
  // Each value must lie in [0, 4294967295].
  void patchStats(std::string_view row, std::string_view property, const StatsBlock& stats);
};

class PC : public STATS {
 public:
  // items must outlive this table.
  PC(ROM& archive, ITEMS& items, std::ostream& out = std::cout);
  using STATS::patchStats;
  using STATS::readStats;
  StatsBlock readStats(std::string_view row) const {
    return readStats(row, schema::characters::kStats);
  }
  void patchStats(std::string_view row, const StatsBlock& stats) {
    patchStats(row, schema::characters::kStats, stats);
  }
  // Each of the characters "1" to "8" starts with one Spurning Ribbon ("ITM_AC_041") in its
  // first free item slot, and the ribbon sells for 0.
  void startWithSpurningRibbon();

  ITEMS& items;
};

class JOBDATA : public STATS {
 public:
  // abilityData and talkData must outlive this table.
  JOBDATA(ROM& archive, ABILITYDATA& abilityData, TALKDATA& talkData,
          std::ostream& out = std::cout);
  using STATS::patchStats;
  using STATS::readStats;
  StatsBlock readStats(std::string_view row) const { return readStats(row, schema::jobs::kStats); }
  void patchStats(std::string_view row, const StatsBlock& stats) {
    patchStats(row, schema::jobs::kStats, stats);
  }

  // The four support abilities' row names, in element order.
  std::vector<std::string> readSupportArray(std::string_view job) const;
  // Writes four names and four parameters (4, 5, 6, 7 when none are given).
  void patchSupportArray(std::string_view job, const std::vector<std::string>& names,
                         const std::vector<int64_t>& parameters = {});
  // The support abilities' display texts.
  std::vector<std::string> readSupportNames(std::string_view job) const;
  // Writes the job's support skill names into its job-orb texts (schema::orbTextRows); fails
  // when displayName is no job's.
  void supportNameQOL(std::string_view job, std::string_view displayName);
  std::vector<uint64_t> readJPCosts(std::string_view job) const;
  void patchJPCosts(std::string_view job, const std::vector<uint64_t>& costs);

  ABILITYDATA& abilityData;
  TALKDATA& talkData;

 private:
  // The element data of the support array split into its four elements (with the position
  // of each in the record).
  std::vector<std::pair<size_t, size_t>> supportElements(ByteView record,
                                                         std::string_view job) const;
};

}  // namespace orvanta
