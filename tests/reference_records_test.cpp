// The reference records: what `reference-data` and the sample game write, a run reads back as
// written and `check` passes without a line.
#include "randomizers/reference_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Runs the given check against a fresh Lines built on a local findings vector and returns just the
// text of each finding. An empty result therefore means the check reported nothing, and a failed
// comparison prints the offending lines.
std::vector<std::string> checkLines(const std::function<void(Lines&)>& check) {
  std::vector<Finding> findings;
  Lines lines(findings, "json/test.json");
  check(lines);
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(f.text);
  return out;
}

TEST(ReferenceRecords, WhatIsWrittenReadsBackAndChecksClean) {
  const auto noJob = [](const std::string&) {};
  // Two passes, with "bow" and with no weapon, because the absent form of the optional has to
  // survive the round trip as well.
  for (const std::optional<std::string>& weapon :
       {std::optional<std::string>("bow"), std::optional<std::string>()}) {
    SCOPED_TRACE(weapon.value_or("no weapon"));
    // The two flags differ on purpose: a writer or reader that swapped divine and advanced would
    // fail below.
    const JobSetEntry set{"Hunter", true, false, weapon, "Fire", 3};
    const ordered_json job = AbilityEntry{set, true}.toJson();
    const JobSetEntry read = JobSetEntry::read(job, "BT_ABI_001");
    EXPECT_EQ(read.job, set.job);
    EXPECT_EQ(read.divine, set.divine);
    EXPECT_EQ(read.advanced, set.advanced);
    EXPECT_EQ(read.weapon, set.weapon);
    EXPECT_EQ(read.element, set.element);
    EXPECT_EQ(read.priority, set.priority);
    EXPECT_TRUE(AbilityEntry::readModRatio(job, "BT_ABI_001"));

    const CaptureSetEntry head{weapon, "Ice", "Magic"};
    // Of the four ability values, 25 is read back below under kSP; the other three are covered by
    // CaptureAbility::check.
    const ordered_json capture = CaptureEntry{head, {25, "Hits hard.", 150, false}}.toJson();
    const CaptureSetEntry readHead = CaptureSetEntry::read(capture, "EN_ABI_0001");
    EXPECT_EQ(readHead.weapon, head.weapon);
    EXPECT_EQ(readHead.element, head.element);
    EXPECT_EQ(readHead.icon, head.icon);
    EXPECT_EQ(entryValue(capture, CaptureEntry::kFile, "EN_ABI_0001", CaptureAbility::kSP), 25);

    // The checks get the very JSON objects read above, so the writer, the reader and the checker
    // must agree on one format.
    EXPECT_EQ(checkLines([&](Lines& lines) {
                JobSetEntry::check(lines, job, "BT_ABI_001", noJob);
                AbilityEntry::checkModRatio(lines, job, "BT_ABI_001");
                CaptureSetEntry::check(lines, capture, "EN_ABI_0001");
                CaptureAbility::check(lines, capture, "EN_ABI_0001");
              }),
              std::vector<std::string>{});
  }

  // One entry has shuffle off and no NPC, the other shuffle on and a name, so both forms of each
  // field are covered.
  const ordered_json data = {
      {"Cave_TB_01", TreasureEntry{false, "Sunlands", "Cave", std::nullopt}.toJson()},
      {"Cave_NPC_01", TreasureEntry{true, "Sunlands", "Cave", "Old Man"}.toJson()}};
  const std::string_view file = TreasureEntry::kShopsFile;
  EXPECT_FALSE(TreasureEntry::readShuffle(data, file, "Cave_TB_01"));
  EXPECT_TRUE(TreasureEntry::readShuffle(data, file, "Cave_NPC_01"));
  EXPECT_EQ(TreasureEntry::readRegion(data, file, "Cave_TB_01"), "Sunlands");
  EXPECT_EQ(TreasureEntry::readLocation(data, file, "Cave_TB_01"), "Cave");
  // Unlike the readers above, readNpc takes the entry itself, and a missing name must come back as
  // nullopt, not as empty text.
  EXPECT_EQ(TreasureEntry::readNpc(data["Cave_TB_01"], file, "Cave_TB_01"), std::nullopt);
  EXPECT_EQ(TreasureEntry::readNpc(data["Cave_NPC_01"], file, "Cave_NPC_01"), "Old Man");
  EXPECT_EQ(checkLines([&](Lines& lines) {
              for (const auto& [key, entry] : data.items()) {
                TreasureEntry::checkShuffle(lines, entry, key);
                TreasureEntry::check(lines, key, entry, true, "chest slot of ObjectData");
              }
            }),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace orvanta
