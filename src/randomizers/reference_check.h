// Checking the reference data files against the game's tables before a run: every problem
// that would make a run fail or misbehave, and every one that only makes the logs poorer,
// each as one line naming the file, the key, the field, and what was expected against what
// was found. Nothing here throws for bad data: the whole of it is gone through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "randomizers/reference_data.h"
#include "support/hjson.h"
#include "tables/ability_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {

// A reference data file as a run would read it: its relative name ("json/chests.json") and
// its contents, or null when it could not be read (that failure is reported by the caller).
struct ReferenceFile {
  std::string_view name;
  const ordered_json* data = nullptr;
};

// The treasure files against the treasure slots of the field-object and purchase tables.
void checkTreasureReferences(const OBJECTS& objects, const SHOPS& shops,
                             const ReferenceFile& hidden, const ReferenceFile& chests,
                             const ReferenceFile& shopsFile, std::vector<Finding>& out);

// The skill files against the ability-set and ability tables.
void checkSkillReferences(const ABILITYSETS& sets, const ABILITYDATA& abilities,
                          const ReferenceFile& ability, const ReferenceFile& capture,
                          const ReferenceFile& weapons, std::vector<Finding>& out);

}  // namespace orvanta
