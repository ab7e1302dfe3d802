// Deriving the reference data files (json/ability.json, capture.json, weapons.json,
// chests.json, hidden.json, shops.json and purchase.json) from a game's own tables, for a game
// that has none: a first draft that lets a run succeed, for a person to refine.
//
// What the tables tell is taken from them; what they cannot tell gets a fixed default. The
// rules, one per field:
//  - Treasure slots: one entry per row of each kind, as the treasure shuffle collects them
//    (chests: ObjectData rows whose ObjectType is neither 0 nor 4; hidden items: ObjectType 4;
//    NPC items: PurchaseItemTable rows whose ArrivalStatus is not 0), in table order.
//    Shuffle is false only for a slot that holds a key item (its ItemDB row has a true boolean
//    property named IsKeyItem, with or without the editor's "_<id>_<digits>" suffix): story
//    items stay where the story needs them. A game whose item table has no such property gets
//    every slot shuffled. Region is empty, for a person to fill (a slot with an empty Region
//    takes part in the shuffle but is never listed in the spoiler logs). Location is the
//    place the row name starts with, the text before its first "_" ("CliffF11_TB_01" lies in
//    "CliffF11"). NPC items also get an empty NPC.
//  - Job skill sets: the 96 rows JOB00_ABI_01 to JOB11_ABI_08, in table order, each with an
//    entry for its four abilities. The first ability's entry holds Job (the display name of
//    the job with the row's skill set prefix), Advanced (the job is one of the four advanced
//    jobs), Divine (the set is in slot _ABI_08, the divine slot of every job), Weapon (the
//    weapon the ability table makes the first ability need, or false), Element "None" (the
//    tables hold no element the program reads; it is only compared with capture sets, which
//    get "None" too, so captures match by weapon alone) and Priority: 1 for the sixteen sets
//    the game puts in the initial slots (exactly the sixteen the first tier needs, and no
//    separation takes them), 4 for the divine sets, 2 for the other sets of base jobs, 3 for
//    the other sets of advanced jobs. ModRatio of every ability: its power (AbilityRatio) is
//    above 0.
//  - Capture sets: the rows named INVADE_ABI_<n>, the game's capturable enemy skills (the
//    skill randomizer's three special capture sets are named so), in table order, each with
//    an entry for its four abilities; a row whose first ability already describes a job skill
//    set is left out. The first ability's entry holds Weapon (as for job skill sets), Element
//    "None" and Icon (the set's own menu icon, or "Enemy" when it is none of the five).
//    Every ability's entry holds SP (its cost when the ability table says the cost is paid in
//    SP, else kDefaultCaptureSP: enemy skills cost their users nothing), Description (the game
//    text of its description; empty when the game text holds none that can be read), Ratio
//    (its power) and ModRatio (its power is above 0).
//  - Weapons: every job (display names, in job table order) weighs all six weapon words: 1
//    for a weapon that one of the job's own skill sets needs, kOtherWeaponWeight for every
//    other. Every weight is positive, so the skill set shuffle never meets a slot that no
//    set may fill; a person sets a weight to 0 where a job cannot wield the weapon.
//  - Purchase list (read by no run): every row of PurchaseItemTable, in table order, with an
//    empty Region, Location as above, an empty NPC for an NPC item or an empty Shop for a
//    shop's goods, and Item, the row's ItemLabel.
#pragma once

#include <array>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/rom.h"
#include "support/hjson.h"
#include "tables/ability_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {

// SP cost of a capture ability whose cost the ability table does not give in SP.
inline constexpr int kDefaultCaptureSP = 20;
// Weight of a weapon that none of a job's own skill sets needs.
inline constexpr double kOtherWeaponWeight = 0.25;

// The seven files, each an object keyed in table order.
struct ReferenceData {
  ordered_json ability, capture, weapons, chests, hidden, shops, purchase;

  // (path relative to the output folder, content): ability, capture, weapons, chests,
  // hidden, shops, purchase.
  std::array<std::pair<std::string_view, const ordered_json*>, 7> files() const;
};

// The derivation over opened tables (abilityData's game text included). Throws Error, naming
// the row, when a job skill set row is missing, two job skill sets start with the same
// ability, or a row the rules read cannot be read.
ReferenceData deriveReferenceData(const OBJECTS& objects, const SHOPS& shops, const ITEMS& items,
                                  const ABILITYSETS& abilitySets, const ABILITYDATA& abilityData);

// Loads the six tables the derivation reads from the game (printing "Loading data from ..." to
// out) and derives the files.
ReferenceData deriveReferenceData(ROM& rom, std::ostream& out = std::cout);

// The seven paths below folder that writeReferenceData writes, in the order of files().
std::vector<std::filesystem::path> referenceTargets(const std::filesystem::path& folder);

// Throws Error, naming each, when a target exists and force is false, or when a target
// exists as something other than a file (force or not).
void checkReferenceTargets(const std::filesystem::path& folder, bool force);

// Writes the seven files below folder (folder/json/ability.json ...), creating the folders,
// as plain JSON. Checks every target first (checkReferenceTargets) and writes nothing when one
// is refused; each file appears whole or not at all, and when a write fails the files this
// call created are removed again. Gives the paths written.
std::vector<std::filesystem::path> writeReferenceData(const ReferenceData& data,
                                                      const std::filesystem::path& folder,
                                                      bool force);

}  // namespace orvanta
