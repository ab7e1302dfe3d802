/*
 * Makes up the content of a small role-playing game from word lists, index arithmetic and seeded
 * draws, and derives from it the reference JSON documents and slightly different older tables.
 * Builder runs its steps in a fixed order, because later steps read what earlier ones left: item
 * pools feed treasures and shops, and the job skill sets feed the capture sets. One Dice serves
 * the treasure, purchase and text steps in turn, so a draw added to one of them shifts the results
 * of those after it. referenceData reads only the finished Content, which keeps its rows in step
 * with the tables.
 */
#include "sample/sample_content.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "randomizers/reference_records.h"
#include "support/error.h"

namespace orvanta::sample {

namespace {

// The pattern must hold exactly one int conversion, which is why rows with two numbers are joined
// from two calls. snprintf cuts the result at 63 characters, so patterns have to stay short.
std::string format(const char* pattern, int value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

// The number is padded to three digits, so ability 7 becomes BT_ABI_007.
std::string abilityRow(int id) { return format("BT_ABI_%03d", id); }

// The position is the attribute number written into abilities: None is 0, Fire 1, Dark 6.
// enemyAbilities uses i % 7 as an attribute directly, so the length and the order matter beyond
// elementIndex.
const std::array<const char*, 7> kElements = {"None", "Fire",  "Ice", "Thunder",
                                              "Wind", "Light", "Dark"};
int elementIndex(std::string_view element) {
  for (size_t i = 0; i < kElements.size(); ++i) {
    if (element == kElements[i]) return static_cast<int>(i);
  }
  throw Error("unknown element " + std::string(element));
}
// Gives the word's position in the schema's weapon list. An unlisted word throws, so callers test
// for a set without a weapon first and never ask for the empty one.
int weaponIndex(std::string_view weapon) {
  const auto& words = schema::abilities::kWeaponWords;
  for (size_t i = 0; i < words.size(); ++i) {
    if (weapon == words[i]) return static_cast<int>(i);
  }
  throw Error("unknown weapon " + std::string(weapon));
}
// Icon numbers start at kFirstIcon, so the result is the word's position plus that offset and not
// a plain index.
int iconIndex(std::string_view icon) {
  const auto& words = schema::abilitySets::kIconWords;
  for (size_t i = 0; i < words.size(); ++i) {
    if (icon == words[i]) return static_cast<int>(i) + schema::abilitySets::kFirstIcon;
  }
  throw Error("unknown icon " + std::string(icon));
}

// Target kinds, read off the description.
int targetOf(std::string_view detail) {
  // The first phrase found decides, so the order of the tests is a priority. "Lower the physical
  // attack of a single foe and raise own physical attack." holds no foe or ally phrase tested here
  // and reaches the "own " test, giving 4. Rewording a description can therefore change the
  // ability's target.
  if (detail.find("all foes") != std::string_view::npos) return 1;
  if (detail.find("random foes") != std::string_view::npos) return 1;
  if (detail.find("all allies") != std::string_view::npos) return 3;
  if (detail.find("ally") != std::string_view::npos) return 2;
  if (detail.find("own ") != std::string_view::npos) return 4;
  // Descriptions with none of these phrases end here: those aimed at a single foe, and those that
  // name no target, such as "A battle action."
  return 0;
}

// ------------------------------------------------------------------ job skill sets

struct SetDef {
  // Used for the skill set and again for each of its four abilities, which have text rows of their
  // own.
  const char* name;
  const char* weapon;  // "" for none
  const char* element;
  const char* icon;
  // Goes only into the set's record for ability.json; no ability or set row receives it.
  int priority;
  int cost;
  int costStep;  // added per boost level
  int costType;
  // The four boost levels share this value. Only the cost can rise from level to level.
  int ratio;
  // Character k belongs to boost level k, so "0111" leaves the first level's flag off and sets the
  // other three.
  const char* modRatio;  // four '0'/'1'
  // Besides being shown as text, the wording decides the abilities' target through targetOf.
  const char* detail;
};

// Short names that keep the cost type column of the table below narrow.
constexpr int S = kCostSP, H = kCostHP, L = kCostLeaves;

// By skill set prefix JOB00 to JOB11, eight sets each; the last of each job is its divine set.
// The first ability of set s of job j is BT_ABI_(1 + 36j + 4(s - 1)); the four abilities after
// a job's eight sets are its support abilities.
const SetDef kSetDefs[12][8] = {
    // JOB00 Merchant
    {{"Haggler's Jab", "polearm", "None", "Physical", 1, 6, 0, S, 110, "1111",
      "Jab a single foe with a polearm and haggle a few leaves out of it."},
     {"Hire Sellsword", "", "None", "Physical", 2, 300, 300, L, 180, "1111",
      "Pay leaves to hire a sellsword who strikes all foes."},
     {"Pilfer Coins", "", "None", "Status", 1, 4, 0, S, 0, "0000",
      "Collect leaves from a single foe."},
     {"Ledger Insight", "", "None", "Status", 1, 3, 0, S, 0, "0000",
      "Reveal the weaknesses of a single foe."},
     {"Cash Barrage", "", "None", "Physical", 2, 500, 500, L, 200, "1111",
      "Hurl leaves at all foes. Damage rises with the leaves spent."},
     {"Shared Stamina", "", "None", "Status", 3, 12, 0, S, 0, "0000",
      "Give 1 BP to a single ally."},
     {"Bodyguard Contract", "", "None", "Status", 3, 20, 0, S, 0, "0000",
      "Hire a bodyguard who shields a single ally for 3 turns."},
     {"Golden Jackpot", "", "None", "Status", 4, 60, 0, S, 0, "0000",
      "For 3 turns, no action of the party costs BP."}},
    // JOB01 Thief
    {{"Twin Cut", "dagger", "None", "Physical", 1, 5, 0, S, 120, "1111",
      "Strike a single foe twice with a dagger."},
     {"Lift Item", "", "None", "Status", 1, 2, 0, S, 0, "0000", "Steal an item from a single foe."},
     {"Shadow Veil", "", "Dark", "Status", 1, 6, 0, S, 0, "0000", "Raise own evasion for 2 turns."},
     {"Venom Edge", "dagger", "None", "Physical", 2, 9, 0, S, 130, "1111",
      "Slash a single foe with a dagger and poison it."},
     {"Sap Strength", "", "None", "Status", 2, 8, 0, S, 0, "0000",
      "Lower the physical attack of a single foe and raise own physical attack."},
     {"Backstab", "sword", "None", "Physical", 3, 14, 0, S, 180, "1111",
      "A swordsman's trick: circle behind a single foe and run it through with a sword."},
     {"Flash Step", "", "None", "Status", 3, 16, 0, S, 0, "0000", "Act first in the next turn."},
     {"Phantom Heist", "", "Dark", "Magic", 4, 50, 0, S, 240, "1111",
      "Deal dark damage to all foes and steal leaves from each."}},
    // JOB02 Warrior
    {{"Cross Slash", "sword", "None", "Physical", 1, 7, 0, S, 140, "1111",
      "Strike a single foe twice with a sword."},
     {"Rally", "", "None", "Status", 1, 6, 0, S, 0, "0000",
      "Draw the attention of foes for 3 turns."},
     {"Spear Sweep", "polearm", "None", "Physical", 2, 10, 0, S, 120, "1111",
      "Sweep a polearm through all foes."},
     {"Battle Stance", "", "None", "Status", 1, 8, 0, S, 0, "0000",
      "Raise own physical attack for 2 turns."},
     {"Whirlwind Edge", "sword", "Wind", "Physical", 2, 16, 0, S, 160, "1111",
      "Spin a sword to strike all foes with wind."},
     {"Iron Wall", "", "None", "Status", 3, 12, 0, S, 0, "0000",
      "Raise the physical defense of all allies for 2 turns."},
     {"Lance Charge", "polearm", "None", "Physical", 3, 20, 2, S, 220, "0111",
      "Charge at a single foe with a polearm. Boosting adds thrusts."},
     {"Blade Tempest", "sword", "None", "Physical", 4, 70, 0, S, 300, "1111",
      "Strike random foes eight times with swords."}},
    // JOB03 Hunter
    {{"Piercing Shot", "bow", "None", "Physical", 1, 6, 0, S, 130, "1111",
      "Fire an arrow from a bow at a single foe."},
     {"Net Trap", "", "None", "Status", 1, 5, 0, S, 0, "0000",
      "Ensnare a single foe, lowering its speed."},
     {"Track Prey", "", "None", "Status", 1, 4, 0, S, 0, "0000",
      "Reveal the level and weaknesses of a single foe."},
     {"Arrow Rain", "bow", "None", "Physical", 2, 14, 0, S, 110, "1111",
      "Loose arrows from a bow to strike random foes."},
     {"Hatchet Throw", "axe", "None", "Physical", 2, 10, 0, S, 150, "1111",
      "Hurl an axe at a single foe. An axe thrown well returns to the hand."},
     {"Beast Call", "", "None", "Physical", 3, 18, 0, S, 170, "1111",
      "Call a wild beast that attacks all foes."},
     {"Mark Weakness", "", "None", "Status", 3, 12, 0, S, 0, "0000",
      "Lower the physical defense of a single foe for 3 turns."},
     {"Skypiercer", "bow", "Thunder", "Physical", 4, 65, 0, S, 280, "1111",
      "Fire a lightning arrow from a bow at all foes."}},
    // JOB04 Cleric
    {{"Mend", "", "Light", "Heal", 1, 6, 0, S, 0, "0000", "Restore HP to a single ally."},
     {"Holy Spark", "", "Light", "Magic", 1, 7, 0, S, 120, "1111",
      "Deal light damage to a single foe."},
     {"Staff Blow", "staff", "None", "Physical", 1, 3, 0, S, 100, "1111",
      "Strike a single foe with a staff."},
     {"Ward", "", "None", "Status", 2, 10, 0, S, 0, "0000",
      "Reflect the next spell aimed at a single ally."},
     {"Radiant Wave", "", "Light", "Magic", 2, 18, 0, S, 150, "1111",
      "Deal light damage to all foes."},
     {"Revive", "", "Light", "Heal", 3, 20, 0, S, 0, "0000", "Revive a fallen ally with some HP."},
     {"Blessing", "", "Light", "Heal", 3, 22, 0, S, 90, "0111", "Restore HP to all allies."},
     {"Sanctuary", "", "Light", "Heal", 4, 60, 0, S, 0, "0000",
      "Fully restore the HP of all allies."}},
    // JOB05 Dancer
    {{"Fan Flurry", "dagger", "None", "Physical", 1, 5, 0, S, 110, "1111",
      "Dance through the fray, slashing random foes with daggers."},
     {"Lure Step", "", "None", "Status", 1, 4, 0, S, 0, "0000",
      "Charm a single foe so that it skips its next action."},
     {"Moonlit Waltz", "", "Dark", "Magic", 2, 12, 0, S, 130, "1111",
      "Deal dark damage to a single foe."},
     {"Encore", "", "None", "Status", 1, 6, 0, S, 0, "0000",
      "Raise the speed of a single ally for 2 turns."},
     {"Ember Twirl", "", "Fire", "Magic", 2, 14, 0, S, 140, "1111",
      "Deal fire damage to all foes."},
     {"Sway", "", "None", "Status", 3, 10, 0, S, 0, "0000",
      "Raise the elemental attack of all allies for 2 turns."},
     {"Spinning Edge", "dagger", "Wind", "Physical", 3, 18, 0, S, 170, "1111",
      "Whirl a dagger to strike all foes with wind."},
     {"Grand Finale", "", "None", "Status", 4, 55, 0, S, 0, "0000",
      "Let a single ally act twice in the next turn."}},
    // JOB06 Scholar
    {{"Flame Bolt", "", "Fire", "Magic", 1, 6, 0, S, 130, "1111",
      "Deal fire damage to a single foe."},
     {"Frost Bolt", "", "Ice", "Magic", 1, 6, 0, S, 130, "1111",
      "Deal ice damage to a single foe."},
     {"Spark Bolt", "", "Thunder", "Magic", 1, 6, 0, S, 130, "1111",
      "Deal lightning damage to a single foe."},
     {"Analyze", "", "None", "Status", 2, 2, 0, S, 0, "0000",
      "Reveal the HP and weaknesses of a single foe."},
     {"Firestorm", "", "Fire", "Magic", 2, 18, 0, S, 160, "1111", "Deal fire damage to all foes."},
     {"Blizzard", "", "Ice", "Magic", 3, 18, 0, S, 160, "1111", "Deal ice damage to all foes."},
     {"Staff Focus", "staff", "None", "Physical", 3, 12, 0, S, 150, "1111",
      "Strike a single foe with a staff charged with arcane force."},
     {"Arcane Cascade", "", "None", "Status", 4, 70, 0, S, 0, "0000",
      "Cast the next spell twice."}},
    // JOB07 Apothecary
    {{"First Aid", "", "None", "Heal", 1, 3, 0, S, 0, "0000",
      "Restore own HP and cure own ailments."},
     {"Axe Chop", "axe", "None", "Physical", 1, 5, 0, S, 120, "1111",
      "Chop at a single foe with an axe."},
     {"Brew Tonic", "", "None", "Heal", 1, 5, 0, S, 0, "0000",
      "Restore a little SP to a single ally."},
     {"Smelling Salts", "", "None", "Heal", 2, 8, 0, S, 0, "0000",
      "Wake a single ally from sleep and confusion."},
     {"Rending Axe", "axe", "None", "Physical", 2, 14, 0, S, 170, "1111",
      "Swing an axe at a single foe, lowering its defense."},
     {"Remedy Mist", "", "None", "Heal", 3, 15, 0, S, 80, "0111", "Restore HP to all allies."},
     {"Concoct", "", "None", "Status", 3, 0, 0, S, 0, "0000",
      "Mix two ingredients for one of many effects."},
     {"Elixir Rain", "", "None", "Heal", 4, 60, 0, S, 0, "0000",
      "Revive all allies and restore their HP."}},
    // JOB08 Warmaster
    {{"Sword Surge", "sword", "None", "Physical", 2, 15, 0, S, 200, "1111",
      "Unleash a flurry of sword strikes on all foes."},
     {"Lance Surge", "polearm", "None", "Physical", 2, 15, 0, S, 200, "1111",
      "Drive a polearm through all foes."},
     {"Dagger Surge", "dagger", "None", "Physical", 2, 15, 0, S, 200, "1111",
      "Hurl daggers at all foes."},
     {"Axe Surge", "axe", "None", "Physical", 3, 15, 0, S, 200, "1111",
      "Bring an axe down on all foes."},
     {"Bow Surge", "bow", "None", "Physical", 3, 15, 0, S, 200, "1111",
      "Fire a volley from a bow at all foes."},
     {"Staff Surge", "staff", "None", "Physical", 3, 15, 0, S, 200, "1111",
      "Strike all foes with a staff."},
     {"Battle Cry", "", "None", "Status", 3, 25, 5, H, 0, "0000",
      "Raise the physical attack of all allies for 2 turns."},
     {"Weapon Storm", "", "None", "Physical", 4, 80, 0, S, 320, "1111",
      "Strike all foes with every weapon at hand."}},
    // JOB09 Sorcerer
    {{"Inferno", "", "Fire", "Magic", 2, 24, 0, S, 200, "1111",
      "Deal heavy fire damage to a single foe."},
     {"Glacier", "", "Ice", "Magic", 2, 24, 0, S, 200, "1111",
      "Deal heavy ice damage to a single foe."},
     {"Thunderclap", "", "Thunder", "Magic", 2, 24, 0, S, 200, "1111",
      "Deal heavy lightning damage to a single foe."},
     {"Cyclone", "", "Wind", "Magic", 3, 30, 0, S, 180, "1111", "Deal wind damage to all foes."},
     {"Mana Siphon", "", "None", "Status", 3, 0, 0, S, 0, "0000", "Absorb SP from a single foe."},
     {"Staff Spark", "staff", "Thunder", "Physical", 3, 20, 0, S, 170, "1111",
      "Strike a single foe with a staff crackling with lightning."},
     {"Elemental Ward", "", "None", "Status", 3, 28, 0, S, 0, "0000",
      "Raise the elemental defense of all allies."},
     {"Meteor", "", "Fire", "Magic", 4, 90, 0, S, 350, "1111", "Call down a meteor on all foes."}},
    // JOB10 Starseer
    {{"Star Shower", "", "Light", "Magic", 2, 22, 0, S, 170, "1111",
      "Deal light damage to random foes."},
     {"Eclipse", "", "Dark", "Magic", 2, 22, 0, S, 170, "1111", "Deal dark damage to all foes."},
     {"Astral Arrow", "bow", "Light", "Physical", 3, 18, 0, S, 190, "1111",
      "Fire a starlit arrow from a bow at a single foe."},
     {"Comet Staff", "staff", "None", "Physical", 3, 18, 0, S, 180, "1111",
      "Strike a single foe with a staff trailing stardust."},
     {"Night Sky", "", "Dark", "Status", 3, 20, 0, S, 0, "0000", "Put all foes to sleep."},
     {"Horoscope", "", "None", "Status", 2, 15, 0, S, 0, "0000",
      "Raise the critical rate of all allies."},
     {"Gale Omen", "", "Wind", "Magic", 3, 26, 0, S, 190, "0111", "Deal wind damage to all foes."},
     {"Celestial Gate", "", "Light", "Magic", 4, 85, 0, S, 340, "1111",
      "Deal light and dark damage to all foes."}},
    // JOB11 Runelord
    {{"Fire Rune", "", "Fire", "Status", 2, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with fire."},
     {"Ice Rune", "", "Ice", "Status", 2, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with ice."},
     {"Thunder Rune", "", "Thunder", "Status", 3, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with lightning."},
     {"Wind Rune", "", "Wind", "Status", 3, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with wind."},
     {"Light Rune", "", "Light", "Status", 3, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with light."},
     {"Dark Rune", "", "Dark", "Status", 3, 12, 0, S, 0, "0000",
      "Imbue the weapons of all allies with darkness."},
     {"Runeblade", "sword", "None", "Physical", 3, 20, 0, S, 210, "1111",
      "Strike a single foe with a sword inscribed with runes."},
     {"Rune Overload", "", "None", "Magic", 4, 80, 0, S, 330, "1111",
      "Release every rune at once to strike all foes."}},
};

// Support abilities, four per skill set prefix, in ability-number order.
const char* const kSupportNames[12][4] = {
    {"Haggle", "Lucky Find", "Pocket Change", "Trade Routes"},
    {"Light Fingers", "Quick Escape", "Keen Eye", "Night Walker"},
    {"Hardy", "Counterblow", "Sturdy Guard", "Weapon Focus"},
    {"Hawk Sight", "Trailblazer", "First Strike", "Steady Aim"},
    {"Mercy", "Faith Shield", "Clear Mind", "Vitality"},
    {"Graceful Step", "Crowd Pleaser", "Light Feet", "Rhythm"},
    {"Elusive Motion", "Spell Echo", "Arcane Study", "Sage Patience"},
    {"Herbalist", "Antidote Lore", "Steady Hands", "Field Medic"},
    {"Arms Expert", "Battle Hardened", "Iron Grip", "Relentless"},
    {"Mana Flow", "Elemental Edge", "Spell Focus", "Overcast"},
    {"Stargazer", "Omen Reader", "Night Vision", "Cosmic Ward"},
    {"Rune Sense", "Runic Armor", "Glyph Mastery", "Sigil Guard"},
};

// Weights of each weapon per job, by job display name (Warmaster's and Runelord's are written
// partly as booleans, as the file format allows).
struct WeaponWeights {
  // Becomes the job's key in the weapon weights document, so it has to be the display name.
  const char* job;
  // In the order of schema::abilities::kWeaponWords. A weight above 0 also marks the weapon as
  // usable in the job table.
  double weights[6];
  // When true, weights of exactly 0 or 1 are written as false or true; a fraction such as 0.5
  // remains a number.
  bool booleans;
};
// Rows follow the job table, where Warrior comes first, and not the skill set prefixes, where
// JOB00 is Merchant. jobsAndCharacters reads row i for schema::kJobs[i], so a moved row would hand
// one job's weapons to another.
const WeaponWeights kWeaponWeights[12] = {
    {"Warrior", {1, 1, 0.5, 1, 0.25, 0}, false}, {"Merchant", {0.5, 1, 0.5, 0.5, 0.5, 0}, false},
    {"Scholar", {0, 0, 1, 0, 0.5, 1}, false},    {"Dancer", {0.5, 0, 1, 0, 0.5, 0.5}, false},
    {"Hunter", {0.5, 0.5, 0.5, 1, 1, 0}, false}, {"Thief", {1, 0, 1, 0.5, 0.5, 0}, false},
    {"Cleric", {0, 0.5, 0, 0.5, 0, 1}, false},   {"Apothecary", {0.5, 0.5, 0.5, 1, 0, 0.5}, false},
    {"Warmaster", {1, 1, 1, 1, 1, 1}, true},     {"Sorcerer", {0, 0, 0.5, 0, 0, 1}, false},
    {"Starseer", {0, 0.5, 0.5, 0, 1, 1}, false}, {"Runelord", {1, 0.5, 0, 1, 0, 0.5}, true},
};

// Stat boosts of the jobs (percent), by job table order.
const StatsBlock kJobStats[12] = {
    {115, 95, 100, 100, 115, 110, 90, 95, 105, 95, 100, 100},      // Warrior
    {105, 100, 100, 100, 100, 100, 100, 100, 100, 105, 110, 105},  // Merchant
    {90, 120, 100, 100, 90, 90, 120, 115, 100, 100, 100, 95},      // Scholar
    {95, 110, 100, 100, 100, 95, 110, 105, 100, 110, 100, 110},    // Dancer
    {105, 95, 100, 100, 110, 100, 90, 95, 115, 100, 105, 105},     // Hunter
    {95, 100, 100, 100, 105, 95, 95, 100, 105, 120, 100, 115},     // Thief
    {100, 115, 100, 100, 90, 100, 110, 120, 100, 95, 100, 95},     // Cleric
    {105, 105, 100, 100, 105, 105, 95, 105, 100, 100, 110, 100},   // Apothecary
    {120, 90, 100, 100, 125, 115, 85, 90, 110, 95, 100, 100},      // Warmaster
    {85, 130, 100, 100, 85, 85, 130, 120, 100, 100, 100, 100},     // Sorcerer
    {95, 120, 100, 100, 95, 95, 120, 120, 105, 105, 100, 100},     // Starseer
    {110, 110, 100, 100, 110, 110, 110, 110, 100, 100, 100, 100},  // Runelord
};

// One row of eight costs for each base job, by job table order. Row 2 (Scholar) and row 7
// (Apothecary) differ from the rest, so a mix-up of job order shows in the result.
const std::array<int, 8> kBaseJP[8] = {
    {0, 0, 30, 100, 500, 1000, 3000, 5000}, {0, 0, 30, 100, 500, 1000, 3000, 5000},
    {0, 0, 40, 120, 600, 1200, 3000, 5000}, {0, 0, 30, 100, 500, 1000, 3000, 5000},
    {0, 0, 30, 100, 500, 1000, 3000, 5000}, {0, 0, 30, 100, 500, 1000, 3000, 5000},
    {0, 0, 30, 100, 500, 1000, 3000, 5000}, {0, 0, 30, 80, 400, 1000, 3000, 5000},
};
// Shared by the advanced jobs, whose table index is beyond the eight rows of kBaseJP.
const std::array<int, 8> kAdvancedJP = {0, 1800, 1900, 2000, 2100, 2200, 2300, 5000};

// ------------------------------------------------------------------ places

struct MapDef {
  const char* suffix;  // appended to the region's map code
  // Chests are numbered from 01 within the map. The six maps add up to 40 chests and 13 hidden
  // items per region.
  int chests;
  int hidden;
};
// The positions carry meaning elsewhere. purchases puts people on maps 0, 1 and 5 and shops on 0
// and 1, fieldObjects splits map 2 of one region, and the locations of each region follow the same
// order.
const MapDef kMaps[6] = {{"M", 4, 2},   {"S", 4, 2},    {"F11", 8, 3},
                         {"F12", 8, 3}, {"F21", 10, 2}, {"F22", 6, 1}};

struct RegionDef {
  // Starts the row names of the region's objects, purchases and talk lines, as in CliffM_TB_01.
  const char* code;
  const char* locations[6];  // by kMaps
};
// Row r belongs to schema::kRegions[r], since the loops take the code and places from here and the
// region's name from the schema. Index 2, Forest, is the one with the split field map.
const RegionDef kRegionDefs[8] = {
    {"Cliff",
     {"Graniteholm", "Pebblemere", "Graniteholm Road", "Crag Pass", "Slatefang Mine",
      "Cinder Hollow"}},
    {"Desert",
     {"Amberwell", "Dustmoor", "Amberwell Sands", "Dustmoor Dunes", "Scorpion Den", "Palm Oasis"}},
    {"Forest",
     {"Fernhollow", "Birchwick", "Fernhollow Trail", "Murmurwood", "Rootbound Glade",
      "Trapper Camp"}},
    {"Mountain",
     {"Ironvale", "Eyrie Gate", "Highland Path", "Goatback Ridge", "Sunken Keep", "Summit Refuge"}},
    {"Plain",
     {"Meadowgate", "Barleyton", "Meadowgate Fields", "Millstone Road", "Old Aqueduct",
      "Windmill Farm"}},
    {"River",
     {"Willowford", "Reedhaven", "Riverside Path", "Heron Marsh", "Drowned Cellar",
      "Ferry Landing"}},
    {"Sea",
     {"Gullport", "Shellbay", "Coastal Road", "Saltspray Cliffs", "Smugglers' Grotto",
      "Lighthouse Point"}},
    {"Snow",
     {"Hoarfrost", "Pinecold", "Frozen Trail", "Glacier Steps", "Icebound Cavern",
      "Hermit's Cabin"}},
};

// Must keep at least 32 entries: talk picks a speaker with i % 32 instead of asking for the
// array's size.
const char* const kFirstNames[] = {
    "Aldric", "Bryn",   "Corwin",  "Dagny",  "Elspeth", "Fenwick", "Gisela",  "Halvard",
    "Isolde", "Jory",   "Kestrel", "Lisbet", "Merrick", "Nell",    "Osric",   "Pell",
    "Quilla", "Rowan",  "Sabine",  "Tobin",  "Ulla",    "Vesper",  "Wendel",  "Yara",
    "Anselm", "Brigid", "Cade",    "Dorrit", "Edwyn",   "Fiora",   "Garrick", "Hesper"};
const char* const kRoles[] = {"Farmer",   "Sailor", "Scholar",   "Guard",    "Peddler",
                              "Child",    "Noble",  "Huntsman",  "Fishwife", "Smith",
                              "Minstrel", "Priest", "Innkeeper", "Miner",    "Weaver"};

// ------------------------------------------------------------------ words for names and texts

const char* const kConsumableBases[] = {
    "Healing Herb",  "Tonic",       "Elixir",      "Antidote Salve", "Smelling Salts",
    "Soothing Leaf", "Spirit Vial", "Energy Nut",  "Fire Shard",     "Ice Shard",
    "Bolt Shard",    "Gust Shard",  "Light Shard", "Shadow Shard",   "Sunberry",
    "Honey Drop",    "Pepper Root", "Mint Sprig",  "Travel Bread",   "Clear Water"};
// The trailing space lets the word be put straight before a noun. The first entry is empty, so the
// first 20 consumables carry their plain names.
const char* const kQualities[] = {"", "Fine ", "Great ", "Superb ", "Royal ", "Ancient "};
// Ten materials times eight forms give the 80 crafting materials without a repeated name. Growing
// one list alone has no effect, since items uses fixed counts.
const char* const kMaterials[] = {"Iron",   "Copper", "Silver", "Amber", "Jade",
                                  "Quartz", "Bone",   "Hide",   "Oak",   "Flint"};
const char* const kMaterialForms[] = {"Fragment", "Chunk", "Shard", "Ingot",
                                      "Dust",     "Bar",   "Plank", "Scrap"};
// Twenty metals cover 120 weapons at six nouns each and 100 armors at five nouns each. The
// position also sets the price, so later metals cost more.
const char* const kMetals[] = {"Bronze", "Iron",   "Steel",   "Silver",   "Mythril",
                               "Ember",  "Frost",  "Thunder", "Gale",     "Sacred",
                               "Shadow", "Ruby",   "Emerald", "Obsidian", "Ivory",
                               "Rune",   "Dragon", "Star",    "Ancient",  "Royal"};
// One noun for each of the six kinds that items steps through with i % 6.
const char* const kWeaponNouns[] = {"Sword", "Spear", "Dagger", "Axe", "Bow", "Staff"};
const char* const kArmorNouns[] = {"Shield", "Helm", "Hat", "Mail", "Robe"};
const char* const kAccessoryNouns[] = {"Ring",   "Bangle",  "Charm",  "Amulet", "Earring",
                                       "Brooch", "Pendant", "Anklet", "Sash",   "Circlet"};
const char* const kAccessoryAdjectives[] = {"Lucky", "Stout", "Swift", "Wise", "Keen", "Calm"};
// Forty entries for forty key item rows. Positions 20 to 29 are the ones that purchases gives to
// the thievery NPCs.
const char* const kKeyItems[] = {
    "Rusty Key",       "Sealed Letter",     "Old Map",        "Silver Locket",  "Guild Seal",
    "Lighthouse Lens", "Miner's Lamp",      "Ferry Ticket",   "Cracked Mirror", "Signet Ring",
    "Ledger Page",     "Bundle of Letters", "Carved Token",   "Songbook",       "Smuggler's Note",
    "Herb Satchel",    "Broken Compass",    "Pressed Flower", "Wax Seal",       "Bell Clapper",
    "Torn Banner",     "Iron Badge",        "Glass Vial",     "Feather Quill",  "Stone Tablet",
    "Music Box",       "Worn Boots",        "Gate Pass",      "Star Chart",     "Frozen Rose",
    "Sand Timer",      "Crystal Shard",     "Fishing Lure",   "Lantern Wick",   "Deed of Land",
    "Prayer Beads",    "Wooden Horse",      "Tin Soldier",    "Copper Kettle",  "Snow Globe"};

// Ten subjects, eight verbs, ten clauses and six endings allow 4,800 different sentences, fewer
// than the 6,000 talk lines at scale 1, so texts do repeat there.
const char* const kSubjects[] = {"The old miller",      "A traveling merchant", "My brother",
                                 "The captain",         "Everyone in town",     "The priestess",
                                 "That strange hunter", "The children",         "Our village elder",
                                 "A lost sailor"};
const char* const kVerbs[] = {
    "says",       "swears",          "heard",   "believes", "keeps telling me",
    "once wrote", "told the guards", "whispers"};
const char* const kClauses[] = {"the road north is closed until the thaw",
                                "something lives in the old well",
                                "the harvest will be late this year",
                                "a ship with black sails was seen off the coast",
                                "the mine has not been safe since the collapse",
                                "leaves buried under the oak bring good luck",
                                "the festival will go on, storm or no storm",
                                "the bridge toll doubled overnight",
                                "you can hear singing from the ruins at night",
                                "the lighthouse keeper never sleeps"};
const char* const kEndings[] = {
    ".", "!", "...", ". I am not so sure.", ". Can you believe it?", ". Mind how you go."};

// Takes four draws in a fixed order, one statement each. Changing the length of a word list
// changes the sentences built from the same draws.
std::string sentence(Dice& dice) {
  std::string s = kSubjects[dice.below(std::size(kSubjects))];
  s += ' ';
  s += kVerbs[dice.below(std::size(kVerbs))];
  s += ' ';
  s += kClauses[dice.below(std::size(kClauses))];
  s += kEndings[dice.below(std::size(kEndings))];
  return s;
}

// ------------------------------------------------------------------ builder

class Builder {
 public:
  // The seed is a constant, so what is drawn depends on the scale and on the order in which the
  // steps ask for it.
  explicit Builder(int scale) : scale_(scale), dice_(0x4F5256414E5441ull) {}

  // items has to run before fieldObjects and purchases, which pick from its pools, and
  // jobSkillSets before captureSets, which reads c_.skillSets. The Dice is first used in
  // fieldObjects. A Builder can build once: c_ is moved out at the end, while textRows_ keeps its
  // names and would make a second call throw on its first text.
  Content build() {
    systemTexts();
    items();
    jobSkillSets();
    supportAbilities();
    otherPlayerAbilities();
    captureSets();
    enemyAbilities();
    jobsAndCharacters();
    fieldObjects();
    purchases();
    talk();
    bulkTexts();
    weaponWeights();
    return std::move(c_);
  }

 private:
  // The single way into the game text, so that a row name made twice fails at once. The talk table
  // is filled without it and has no such check.
  void text(const std::string& row, std::string body, bool utf16 = false) {
    require(textRows_.insert(row).second, "sample game text row ", row, " made twice");
    c_.gameText.push_back({row, std::move(body), utf16});
  }

  // An ability row with its name and description in the game text.
  Ability& ability(const std::string& row, const std::string& name, const std::string& detail) {
    // The returned reference points into c_.abilities. Callers finish filling in the ability
    // before they add the next one, because growth of the container may move its elements.
    Ability a;
    a.row = row;
    a.nameRow = "ABI_NAME_" + row;
    a.detailRow = "ABI_DETAIL_" + row;
    text(a.nameRow, name);
    text(a.detailRow, detail);
    // Derived here, so no caller sets a target; the description passed in decides it.
    a.target = targetOf(detail);
    c_.abilities.push_back(std::move(a));
    return c_.abilities.back();
  }

  // Row names made here are looked up later by number: JOB_NAME_00 onward follows the job table,
  // and PC_NAME_1 to PC_NAME_10 follow the characters. jobsAndCharacters builds the same names
  // from its own indices.
  void systemTexts() {
    text("TITLE_START_BUTTON", "NEW GAME");
    text("TITLE_CONTINUE_BUTTON", "CONTINUE");
    text("TITLE_OPTION_BUTTON", "OPTIONS");
    for (size_t i = 0; i < schema::kJobs.size(); ++i) {
      text(format("JOB_NAME_%02d", static_cast<int>(i)), std::string(schema::kJobs[i].display));
    }
    const char* const heroes[] = {"Aven",  "Brisa",  "Corin",  "Delphine", "Evander",
                                  "Fable", "Gideon", "Hollis", "Ines",     "Jarek"};
    // Names are numbered without a gap from 1 to 10, unlike the character rows, which jump from 8
    // to 11.
    for (int i = 0; i < 10; ++i) text(format("PC_NAME_%d", i + 1), heroes[i]);
  }

  void addItem(const std::string& row, const std::string& name, const std::string& detail, int buy,
               int sell, int category, int rarity, bool key) {
    // Positional, so the two prices and the two small numbers must stay in the order of Item's
    // fields. The name and detail rows repeat the item's row, which makes them unique when the
    // item is.
    Item item{row, "ITEM_NAME_" + row, "ITEM_DETAIL_" + row, buy, sell, category, rarity, key};
    text(item.nameRow, name);
    text(item.detailRow, detail);
    c_.items.push_back(std::move(item));
  }

  void items() {
    // Consumables: 20 kinds in 6 qualities. The cheapest cost 10 to 20 leaves.
    for (int i = 0; i < 120; ++i) {
      // The quotient picks the quality and the remainder the kind. For i = 25 that is quality 1
      // and kind 5: "Fine Soothing Leaf", in row ITM_CSM_026.
      const std::string name = std::string(kQualities[i / 20]) + kConsumableBases[i % 20];
      // The first three cost 10, 15 and 20, and priceFor leaves prices up to 20 unchanged. The
      // rest follow the formula: i = 25 gives 30 + 200 + 200 = 430, sold for 215.
      const int buy =
          (i % 20 < 3 && i < 20) ? 10 + 5 * (i % 20) : 30 + 40 * (i % 20) + 200 * (i / 20);
      addItem(format("ITM_CSM_%03d", i + 1), name, "A consumable: " + name + ".", buy, buy / 2, 0,
              i / 20, false);
      // The pools keep row names, which the later steps draw from and priceFor looks up again.
      consumables_.push_back(c_.items.back().row);
    }
    for (int i = 0; i < 80; ++i) {
      // For i = 13 the remainder 3 gives Amber and the quotient 1 gives Chunk, in row ITM_MAT_014.
      const std::string name = std::string(kMaterials[i % 10]) + " " + kMaterialForms[i / 10];
      // Every fourth material has a buying price of 0 but still a selling price. For i = 13 the
      // prices are 180 and 90; for i = 12 they are 0 and 85.
      addItem(format("ITM_MAT_%03d", i + 1), name, "A crafting material.",
              (i % 4 == 0) ? 0 : 50 + 10 * i, 25 + 5 * i, 1, i / 20, false);
      materials_.push_back(c_.items.back().row);
    }
    for (int i = 0; i < 120; ++i) {
      // For i = 13 the metal is number 2 and the noun number 1, which makes "Steel Spear" in row
      // ITM_WEP_014.
      const std::string name = std::string(kMetals[i / 6]) + " " + kWeaponNouns[i % 6];
      // The price depends on the metal alone, so the six weapons of one metal cost the same: Steel
      // costs 200 + 350 * 2 = 900.
      const int buy = 200 + 350 * (i / 6);
      addItem(format("ITM_WEP_%03d", i + 1), name, "A weapon: " + name + ".", buy, buy / 2, 2,
              i / 24, false);
      // Weapons and armor share one pool, so a draw from equipment_ can give either kind.
      equipment_.push_back(c_.items.back().row);
    }
    for (int i = 0; i < 100; ++i) {
      const std::string name = std::string(kMetals[i / 5]) + " " + kArmorNouns[i % 5];
      const int buy = 150 + 300 * (i / 5);
      addItem(format("ITM_ARM_%03d", i + 1), name, "Armor: " + name + ".", buy, buy / 2, 3, i / 20,
              false);
      equipment_.push_back(c_.items.back().row);
    }
    for (int i = 0; i < 60; ++i) {
      std::string name = std::string(kAccessoryAdjectives[i / 10]) + " " + kAccessoryNouns[i % 10];
      // Accessories are priced from the selling side, and the buying price is twice that. The
      // first sells for 400 and costs 800.
      int sell = 400 + 50 * i;
      // Row ITM_AC_041 has a fixed name and price because olderGameText and olderItems change that
      // very row. The formula would give 2400 here; 2500 makes the buying price 5000.
      if (i + 1 == 41) {
        name = "Spurning Ribbon";
        sell = 2500;
      } else if (i + 1 == 17) {
        name = "Amulet of the Unbroken Northern Star";  // longer than a log column
      }
      // Written after the two special cases, so the description and the doubled price use the
      // replaced name and value.
      addItem(format("ITM_AC_%03d", i + 1), name, "An accessory: " + name + ".", 2 * sell, sell, 4,
              i / 12, false);
      accessories_.push_back(c_.items.back().row);
    }
    for (int i = 0; i < 40; ++i) {
      // Both prices are 0 and the last argument marks the row as a key item. In fieldObjects and
      // purchases a drawn or assigned key item is kept out of the shuffle.
      addItem(format("ITM_KEY_%03d", i + 1), kKeyItems[i], "An item of importance.", 0, 0, 5, 0,
              true);
      keyItems_.push_back(c_.items.back().row);
    }
    // Bulk beyond scale 1: more consumable-like goods.
    for (int i = 0; i < 500 * (scale_ - 1); ++i) {
      // At scale 1 the loop does not run; at scale 3 it makes 1,000 rows. Names repeat after 60,
      // which is allowed because only row names must differ. The rows go into no pool, so a larger
      // scale does not change what the pools offer.
      const std::string name =
          std::string(kQualities[i % 6]) + kMaterials[(i / 6) % 10] + " Trinket";
      addItem(format("ITM_ETC_%04d", i + 1), name, "A curiosity.", 20 + i % 300, 10 + i % 150, 6,
              i % 5, false);
    }
  }

  // Makes two records for each set: an AbilitySet for the game's table, and a SkillSetInfo with
  // the details that referenceData and captureSets need. Both list the same four ability rows.
  void jobSkillSets() {
    for (int j = 0; j < static_cast<int>(schema::kJobCount); ++j) {
      // j is the number in the skill set prefix, not the position in schema::kJobs, so the job has
      // to be looked up. Using kJobs[j] would give Merchant's sets to Warrior.
      const schema::Job* job = schema::jobBySkillSets(j);
      require(job != nullptr, "no job has the skill sets ", j);
      for (int s = 0; s < schema::kSkillSetsPerJob; ++s) {
        const SetDef& def = kSetDefs[j][s];
        SkillSetInfo info;
        info.row = schema::skillSetRow(j, s + 1);
        info.job = job->display;
        info.divine = s == schema::kSkillSetsPerJob - 1;
        // Compares the prefix number, whereas jobsAndCharacters compares the table position. The
        // two agree only while base jobs come first in both orders.
        info.advanced = j >= static_cast<int>(schema::kBaseJobs);
        info.weapon = def.weapon;
        info.element = def.element;
        info.priority = def.priority;
        AbilitySet set;
        set.row = info.row;
        set.icon = iconIndex(def.icon);
        set.nameRow = "ABI_SET_NAME_" + info.row;
        text(set.nameRow, def.name);
        for (int k = 0; k < 4; ++k) {
          // With s counted from 0 here, a job's block is 36 numbers long. Thief (j = 1), third set
          // (s = 2), last level (k = 3) gives 1 + 36 + 8 + 3 = 48, so BT_ABI_048.
          const int id = 1 + 36 * j + 4 * s + k;
          Ability& a = ability(abilityRow(id), def.name, def.detail);
          // Hire Sellsword, with 300 and a step of 300, costs 300, 600, 900 and 1200. With a step
          // of 0 the four levels cost the same.
          a.cost = def.cost + k * def.costStep;
          a.costType = def.costType;
          a.dependWeapon = def.weapon[0] != '\0';
          // 0 is also the number of the first weapon, so restrictWeapon means something only when
          // dependWeapon is true. The test also keeps weaponIndex from throwing on the empty word.
          a.restrictWeapon = a.dependWeapon ? weaponIndex(def.weapon) : 0;
          a.ratio = def.ratio;
          // Follows from the icon number, so the order of the schema's icon words decides the type
          // as well.
          a.abilityType = set.icon - 1;
          a.attribute = elementIndex(def.element);
          info.abilities[static_cast<size_t>(k)] = a.row;
          set.abilities[static_cast<size_t>(k)] = a.row;
          // Kept only for the reference data; the game's ability row has no such flag set here.
          info.modRatio[static_cast<size_t>(k)] = def.modRatio[k] == '1';
        }
        c_.abilitySets.push_back(set);
        c_.skillSets.push_back(std::move(info));
      }
    }
  }

  // The last four numbers of a job's block of 36: eight sets of four take offsets 0 to 31, and
  // these take 32 to 35. For Scholar (j = 6) that is 1 + 216 + 32 = 249 up to 252. Job 11 ends at
  // 432, right before the battle actions.
  void supportAbilities() {
    for (int j = 0; j < 12; ++j) {
      for (int k = 0; k < 4; ++k) {
        const int id = 1 + 36 * j + 32 + k;
        const std::string name = kSupportNames[j][k];
        Ability& a = ability(abilityRow(id), name, "Support ability: " + name + ".");
        a.abilityType = 6;
      }
    }
  }

  void otherPlayerAbilities() {
    // Battle commands and item effects between the jobs' blocks and Veteran Soldier.
    const char* const actions[] = {"Attack", "Defend", "Flee",    "Use Item",
                                   "Boost",  "Break",  "Counter", "Follow Up"};
    // Fills the 38 numbers between the last support ability, 432, and Veteran Soldier at 471, so
    // the numbering has no gap.
    for (int id = 433; id <= 470; ++id) {
      // The counter in brackets tells the rounds through the eight words apart: 441 is eight past
      // the start and becomes "Attack (2)", and 470 becomes "Break (5)".
      const std::string name =
          std::string(actions[(id - 433) % 8]) + format(" (%d)", (id - 433) / 8 + 1);
      Ability& a = ability(abilityRow(id), name, "A battle action.");
      a.abilityType = 7;
      a.ratio = (id % 3 == 0) ? 100 : 0;
    }
    // Veteran Soldier: four boost levels, paid in HP, not part of any job skill set.
    AbilitySet vets;
    // The set goes into c_.abilitySets but not into c_.skillSets, so it gets no entry in
    // ability.json and adds nothing to the pairs that captureSets collects.
    vets.row = "EX_ABI_001";
    vets.icon = iconIndex("Status");
    vets.nameRow = "ABI_SET_NAME_EX_ABI_001";
    text(vets.nameRow, "Veteran Soldier");
    for (int k = 0; k < 4; ++k) {
      Ability& a = ability(abilityRow(471 + k), "Veteran Soldier",
                           "Raise own physical attack and defense while HP is above half.");
      // The levels cost 20, 24, 28 and 32 HP.
      a.cost = 20 + 4 * k;
      a.costType = kCostHP;
      a.abilityType = 3;
      vets.abilities[static_cast<size_t>(k)] = a.row;
    }
    c_.abilitySets.push_back(vets);
    // The elemental strikes that the rune sets empower.
    const char* const runes[][2] = {{"FIRE", "Fire"}, {"ICE", "Ice"},     {"THUNDER", "Thunder"},
                                    {"WIND", "Wind"}, {"LIGHT", "Light"}, {"DARK", "Dark"}};
    // These rows are named by element instead of by number and belong to no ability set. The
    // second word must be one of kElements, or elementIndex throws.
    for (const auto& rune : runes) {
      Ability& a = ability(std::string("BT_ABI_") + rune[0], std::string(rune[1]) + " Rune Strike",
                           std::string("Follow up an attack with ") + rune[1] + " damage.");
      a.ratio = 150;
      a.abilityType = 1;
      a.attribute = elementIndex(rune[1]);
    }
  }

  void captureSets() {
    // Every (weapon, element) pair of the job skill sets gets capture sets, in turn.
    std::vector<std::pair<std::string, std::string>> combos;
    // Collects distinct pairs in order of first appearance, starting with polearm and None from
    // the Merchant's first set. The definitions above yield 18 pairs, and an empty weapon counts
    // as a value of its own.
    for (const SkillSetInfo& set : c_.skillSets) {
      const std::pair<std::string, std::string> combo{set.weapon, set.element};
      if (std::find(combos.begin(), combos.end(), combo) == combos.end()) combos.push_back(combo);
    }
    const std::map<std::string, std::vector<const char*>> elementWords = {
        {"None", {"Savage", "Crushing", "Feral"}}, {"Fire", {"Cinder", "Blazing", "Scorch"}},
        {"Ice", {"Frost", "Rime", "Glacial"}},     {"Thunder", {"Storm", "Volt", "Thunder"}},
        {"Wind", {"Gale", "Squall", "Zephyr"}},    {"Light", {"Radiant", "Halo", "Dawn"}},
        {"Dark", {"Gloom", "Shade", "Dusk"}}};
    const std::map<std::string, std::pair<const char*, const char*>> weaponWords = {
        {"sword", {"Slash", "Cut a single foe down with a sword."}},
        {"polearm", {"Impale", "Skewer a single foe on a polearm."}},
        {"dagger", {"Stab", "Stab all foes with daggers."}},
        {"axe", {"Cleave", "Cleave all foes with an axe."}},
        {"bow", {"Volley", "Rain arrows from a bow on all foes."}},
        {"staff", {"Bludgeon", "Bludgeon a single foe with a staff."}}};
    const char* const plainNouns[] = {"Roar", "Spores", "Glare", "Stomp", "Howl"};
    const char* const plainIcons[] = {"Status", "Enemy", "Heal"};
    // With 18 pairs, 57 sets go round three times and begin a fourth, so each pair gets at least
    // three sets. The three fixed sets at the end bring the total to 60.
    const size_t regular = 57;
    for (size_t i = 0; i < regular + 3; ++i) {
      CaptureInfo info;
      // Rows run from INVADE_ABI_072 to INVADE_ABI_131. The ability numbers below are worked out
      // from the same number.
      const int number = 72 + static_cast<int>(i);
      info.row = format("INVADE_ABI_%03d", number);
      std::string name, gameDetail, captureDetail;
      // Spreads the costs without a draw: the result lies between 8 and 47, and i = 3 gives 8 + 21
      // = 29.
      int sp = 8 + static_cast<int>((i * 7) % 40);
      int ratio = 0;
      if (i < regular) {
        const auto& [weapon, element] = combos[i % combos.size()];
        info.weapon = weapon;
        info.element = element;
        // The word advances once per full round through the pairs, so the sets of one pair get
        // different adjectives in the first three rounds. A new element in kSetDefs needs an entry
        // in elementWords, since at throws otherwise.
        const char* word = elementWords.at(element)[(i / combos.size()) % 3];
        if (!weapon.empty()) {
          name = std::string(word) + " " + weaponWords.at(weapon).first;
          gameDetail = weaponWords.at(weapon).second;
          info.icon = "Physical";
          // From 120 to 269; i = 2 gives 120 + 26 = 146.
          ratio = 120 + static_cast<int>((i * 13) % 150);
        } else if (element != "None") {
          name = std::string(word) + " Burst";
          gameDetail = "Deal " + element + " damage to all foes.";
          info.icon = "Magic";
          ratio = 140 + static_cast<int>((i * 11) % 120);
        } else {
          // Neither weapon nor element: ratio remains 0, which later turns modRatio off for the
          // set.
          name = std::string(word) + " " + plainNouns[i % 5];
          gameDetail = "Lower the defense of all foes for 2 turns.";
          info.icon = plainIcons[i % 3];
        }
        // The capture file's texts are written for the party; some use typographic apostrophes.
        captureDetail = gameDetail;
        if (i % 4 == 1) captureDetail += " Ignores the foe\u2019s guard.";
      } else {
        // The last three sets ignore the pairs and have no weapon, so elementIndex reads their
        // element while restrictWeapon stays 0.
        const char* const names[] = {"Emberwyrm Breath", "Glacial Requiem", "Void Devourer"};
        const char* const elements[] = {"Fire", "Ice", "Dark"};
        name = names[i - regular];
        info.element = elements[i - regular];
        info.icon = i - regular == 2 ? "Enemy" : "Magic";
        gameDetail = "Deal massive " + info.element + " damage to all foes.";
        // The capture text is written separately here, so the game's description and the one in
        // capture.json differ for these three.
        captureDetail =
            "Unleash a terror\u2019s power: massive " + info.element + " damage to all foes.";
        sp = 99;
        ratio = 400;
      }
      AbilitySet set;
      set.row = info.row;
      // The set row carries the Enemy icon whatever info.icon says. The icon chosen above goes
      // only into the capture record.
      set.icon = iconIndex("Enemy");
      set.nameRow = "ABI_SET_NAME_" + info.row;
      text(set.nameRow, name);
      for (int k = 0; k < 4; ++k) {
        // Four numbers per set, counted from set 1. Set 72 gets 285 to 288 and set 131 gets 521 to
        // 524, which keeps them below the 1000 where enemyAbilities starts.
        const int id = 4 * (number - 1) + k + 1;
        Ability& a = ability(format("EN_ABI_%04d", id), name, gameDetail);
        a.dependWeapon = !info.weapon.empty();
        a.restrictWeapon = a.dependWeapon ? weaponIndex(info.weapon) : 0;
        // Each level adds 10 to the ratio and 2 to the SP cost: the fixed sets hold ratios 400 to
        // 430 and cost 99, 101, 103 and 105 SP.
        a.ratio = ratio + 10 * k;
        a.abilityType = 5;
        a.attribute = elementIndex(info.element);
        set.abilities[static_cast<size_t>(k)] = a.row;
        info.abilities[static_cast<size_t>(k)] = a.row;
        info.sp[static_cast<size_t>(k)] = sp + 2 * k;
        info.ratio[static_cast<size_t>(k)] = a.ratio;
        info.description[static_cast<size_t>(k)] = captureDetail;
        // Tests the ratio of the whole set and not that of the level, so a status set is false at
        // its four levels although the later ones hold 10, 20 and 30.
        info.modRatio[static_cast<size_t>(k)] = ratio > 0;
      }
      c_.abilitySets.push_back(set);
      c_.captures.push_back(std::move(info));
    }
  }

  // Groups the abilities by fours into enemy sets. The count is a multiple of four at any scale,
  // so the last group is complete: 780 abilities make 195 sets. No Dice is used here.
  void enemyAbilities() {
    const char* const verbs[] = {"Bite",       "Claw",     "Tail Swipe", "Screech", "Charge",
                                 "Venom Spit", "Headbutt", "Sting",      "Gust",    "Tremor"};
    const int count = 780 * scale_;
    // Reused for the whole loop. Its four slots are overwritten in turn, and a copy is stored
    // after the fourth, so nothing of an earlier group is left in a stored set.
    AbilitySet set;
    for (int i = 0; i < count; ++i) {
      // Starts above the highest capture ability number, 524, because both kinds share the EN_ABI_
      // prefix and a clash would make text throw.
      const int id = 1000 + i;
      const std::string name = verbs[i % 10];
      Ability& a = ability(format("EN_ABI_%d", id), name, "An enemy attack.");
      a.ratio = 80 + (i * 37) % 200;
      a.abilityType = 5;
      a.attribute = i % 7;
      set.abilities[static_cast<size_t>(i % 4)] = a.row;
      // Only the fourth ability closes a set: i = 3 makes ENEMY_SET_1, which takes its name from
      // that last ability, "Screech Pack".
      if (i % 4 == 3) {
        set.row = format("ENEMY_SET_%d", i / 4 + 1);
        // Every fifth set, at i = 3, 23, 43 and so on, gets 0 in place of the Enemy icon.
        set.icon = i % 20 == 3 ? 0 : iconIndex("Enemy");
        set.nameRow = "ABI_SET_NAME_" + set.row;
        text(set.nameRow, std::string(verbs[i % 10]) + " Pack");
        c_.abilitySets.push_back(set);
      }
    }
  }

  // Two numberings meet here. i is the place in the job table and selects name, stats, JP costs
  // and weapons; j is the job's skill set number and selects abilities and sets. Swapping them
  // still gives valid rows, but of the wrong job.
  void jobsAndCharacters() {
    for (size_t i = 0; i < schema::kJobs.size(); ++i) {
      const schema::Job& identity = schema::kJobs[i];
      const int j = identity.skillSets;
      Job job;
      job.row = identity.row;
      job.nameRow = format("JOB_NAME_%02d", static_cast<int>(i));
      job.stats = kJobStats[i];
      job.advanced = i >= schema::kBaseJobs;
      job.jpCosts = job.advanced ? kAdvancedJP : kBaseJP[i];
      for (int k = 0; k < 4; ++k) {
        job.support[static_cast<size_t>(k)] = abilityRow(1 + 36 * j + 32 + k);
      }
      // Replaces the order set by the loop above; the four abilities stay the same. The numbers
      // are written out, so they must follow if the numbering of support abilities changes.
      if (job.row == "ePROFESSOR") {
        // EM (BT_ABI_249) stands third in the Scholar's array.
        job.support = {abilityRow(250), abilityRow(251), abilityRow(249), abilityRow(252)};
      }
      job.supportParams =
          job.advanced ? std::array<int, 4>{1, 3, 5, 7} : std::array<int, 4>{4, 5, 6, 7};
      for (int s = 0; s < schema::kSkillSetsPerJob; ++s) {
        job.skillSets[static_cast<size_t>(s)] = schema::skillSetRow(j, s + 1);
      }
      // A weight as low as 0.25 counts as usable. Deriving the flags from the weights keeps the
      // job table and weapons.json in agreement.
      for (size_t w = 0; w < 6; ++w) job.weapons[w] = kWeaponWeights[i].weights[w] > 0;
      c_.jobs.push_back(std::move(job));
    }

    // Eight playable characters, then two guests who are not part of the party.
    const StatsBlock base = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    // One list per party member, chosen to differ: none at all, one stack, several kinds, a
    // material, an accessory and a key item among them. No list may be longer than eight, because
    // the slot loop below drops the rest.
    const std::vector<std::vector<std::pair<std::string, int>>> starting = {
        {{"ITM_CSM_001", 3}, {"ITM_CSM_004", 1}},
        {{"ITM_CSM_001", 2}, {"ITM_MAT_002", 1}, {"ITM_AC_003", 1}},
        {{"ITM_CSM_002", 1}, {"ITM_CSM_021", 1}},
        {},
        {{"ITM_CSM_001", 5}},
        {{"ITM_CSM_007", 1}, {"ITM_KEY_001", 1}, {"ITM_CSM_003", 2}, {"ITM_MAT_010", 4}},
        {{"ITM_CSM_022", 1}, {"ITM_CSM_041", 1}, {"ITM_CSM_061", 1}},
        {{"ITM_CSM_001", 2},
         {"ITM_CSM_002", 1},
         {"ITM_CSM_003", 1},
         {"ITM_CSM_004", 1},
         {"ITM_CSM_005", 1},
         {"ITM_CSM_006", 1},
         {"ITM_CSM_007", 1}},
    };
    for (int i = 0; i < 10; ++i) {
      Character pc;
      // Party members have rows 1 to 8 and the guests 11 and 12, so row 11 uses the name row
      // PC_NAME_9.
      pc.row = std::to_string(i < 8 ? i + 1 : i + 3);
      pc.nameRow = format("PC_NAME_%d", i + 1);
      pc.firstJob = i % 8;
      for (size_t s = 0; s < 12; ++s) {
        // Gives a spread from -10 to 10 without a draw. For i = 1 and s = 1 it is (7 + 5) % 21 -
        // 10 = 2, a stat of 102.
        const int delta = static_cast<int>((i * 7 + static_cast<int>(s) * 5) % 21) - 10;
        // Positions 2 and 3 stay at 100 for every character, as they do in kJobStats.
        pc.stats[s] = s == 2 || s == 3 ? base[s] : static_cast<uint32_t>(100 + delta);
      }
      // The conditional yields a temporary, which the reference keeps alive for the rest of the
      // iteration. Guests get eight filled slots, so starting is read only for the first eight
      // characters.
      const auto& items = i < 8 ? starting[static_cast<size_t>(i)]
                                : std::vector<std::pair<std::string, int>>(8, {"ITM_CSM_001", 1});
      for (size_t slot = 0; slot < 8; ++slot) {
        // Each character ends up with exactly eight labels and eight counts; unused slots hold
        // "None" and 0.
        if (slot < items.size()) {
          pc.itemLabels.push_back(items[slot].first);
          pc.itemCounts.push_back(items[slot].second);
        } else {
          pc.itemLabels.push_back("None");
          pc.itemCounts.push_back(0);
        }
      }
      c_.characters.push_back(std::move(pc));
    }
  }

  // What a treasure holds: money, or an item with a count.
  void fillTreasure(FieldObject& o, bool hidden) {
    // The number of draws depends on the path: money takes two, an item more. A changed threshold
    // therefore shifts the results of the treasures after it as well.
    o.shuffle = true;
    if (dice_.percent(hidden ? 10 : 18)) {
      o.isMoney = true;
      o.label = "None";
      // Hidden money comes in steps of 50 from 50 to 2,000, money in chests in steps of 100 from
      // 100 to 5,000.
      o.count = hidden ? 50 * dice_.range(1, 40) : 100 * dice_.range(1, 50);
      return;
    }
    const int roll = dice_.range(0, 99);
    // Hidden items stop here whatever the roll: below 80 a consumable, otherwise a material. For a
    // chest the roll is below 50, so the inner test picks a consumable. The other branches serve
    // chests only, with 15, 24, 8 and 3 of the 100 rolls.
    if (hidden || roll < 50) {
      o.label = dice_.pick(roll < 80 ? consumables_ : materials_);
      o.count = dice_.range(1, 3);
    } else if (roll < 65) {
      o.label = dice_.pick(materials_);
      o.count = dice_.range(1, 4);
    } else if (roll < 89) {
      o.label = dice_.pick(equipment_);
      o.count = 1;
    } else if (roll < 97) {
      o.label = dice_.pick(accessories_);
      o.count = 1;
    } else {
      o.label = dice_.pick(keyItems_);
      o.count = 1;
      o.shuffle = false;  // story items stay where the story needs them
    }
    // Holds a few ordinary items in place too. The draw is skipped for key items, whose flag is
    // already off, and money has returned before this point.
    if (o.shuffle && dice_.percent(3)) o.shuffle = false;
  }

  void fieldObjects() {
    // Each region takes ten numbers, and the map's index is added: Forest's first field is 100 +
    // 20 + 2 = 122. The bulk loop at the end repeats this formula, so both must change together.
    int mapId = 100;
    for (size_t r = 0; r < 8; ++r) {
      const RegionDef& region = kRegionDefs[r];
      // Map segments in row order. In the Woodlands the last three chests of the first field
      // were placed after the second field's rows, so that location appears twice.
      struct Segment {
        // Index into kMaps, which can repeat: a second segment of the same map shares its row
        // prefix, map number and location.
        size_t map;
        int firstChest, chests, firstHidden, hidden, others;
      };
      std::vector<Segment> segments;
      for (size_t m = 0; m < 6; ++m) {
        const MapDef& map = kMaps[m];
        // Index 2 is Forest and map 2 its first field, which here gets chests 1 to 5 of its 8.
        if (r == 2 && m == 2) {
          segments.push_back({m, 1, map.chests - 3, 1, map.hidden, 34});
        } else if (r == 2 && m == 3) {
          segments.push_back({m, 1, map.chests, 1, map.hidden, 34});
          // Chests 6 to 8 of the first field. With no other objects, this segment cannot repeat
          // _OBJ_ rows that the first one has made.
          segments.push_back({2, kMaps[2].chests - 2, 3, 0, 0, 0});
        } else {
          segments.push_back({m, 1, map.chests, 1, map.hidden, 34});
        }
      }
      for (const Segment& seg : segments) {
        const std::string code = std::string(region.code) + kMaps[seg.map].suffix;
        const int id = mapId + static_cast<int>(seg.map);
        // Interleave: a treasure after every few other objects, as a level designer places
        // them.
        std::vector<FieldObject> treasures;
        for (int k = 0; k < seg.chests; ++k) {
          FieldObject o;
          o.row = code + format("_TB_%02d", seg.firstChest + k);
          // The type is drawn before the contents and independently of them. Out of 100 rolls, 60
          // give a plain chest, 20 type 2, 12 a thief chest and 8 type 5.
          const int roll = dice_.range(0, 99);
          o.objectType = roll < 60   ? schema::objects::kPlainChest
                         : roll < 80 ? 2
                         : roll < 92 ? schema::objects::kThiefChest
                                     : 5;
          fillTreasure(o, false);
          treasures.push_back(std::move(o));
        }
        for (int k = 0; k < seg.hidden; ++k) {
          FieldObject o;
          o.row = code + format("_HI_%02d", seg.firstHidden + k);
          o.objectType = schema::objects::kHiddenItem;
          fillTreasure(o, true);
          treasures.push_back(std::move(o));
        }
        for (FieldObject& o : treasures) {
          o.region = schema::kRegions[r];
          o.location = region.locations[seg.map];
          o.mapId = id;
        }
        size_t next = 0;
        for (int k = 0; k < seg.others; ++k) {
          // A treasure goes in before objects 1, 4, 7 and so on up to 31, which makes 11 places
          // among 34 objects. A field with 8 chests and 3 hidden items fits exactly. The mine with
          // 12 treasures has one left for the loop below, as do the three chests of the split
          // segment.
          if (k % 3 == 1 && next < treasures.size()) c_.objects.push_back(treasures[next++]);
          c_.objects.push_back(plainObject(code + format("_OBJ_%04d", k + 1), id, k));
        }
        while (next < treasures.size()) c_.objects.push_back(treasures[next++]);
      }
      mapId += 10;
    }
    // Contents the spoiler logs should meet: an item name longer than their columns, and a
    // round sum of money.
    for (FieldObject& o : c_.objects) {
      // Overwrites one finished chest after its draws, so the other treasures are not affected.
      // The row name must exist, since a name that matches nothing is passed over silently.
      if (o.row == "SnowF21_TB_01") {
        o.isMoney = false;
        o.label = "ITM_AC_017";
        o.count = 1;
        o.shuffle = true;
      } else if (o.row == "CliffF11_HI_01") {
        o.isMoney = true;
        o.label = "None";
        o.count = 500;
        o.shuffle = true;
      }
    }
    // A test map left in the data: its chests lie in no region.
    for (int k = 0; k < 3; ++k) {
      FieldObject o;
      // Map number 9999 lies outside the regions' range. Only the third chest is marked for
      // shuffling, so both values occur in a region the schema's list did not supply.
      o.row = format("TestMap_TB_%02d", k + 1);
      o.objectType = schema::objects::kPlainChest;
      o.label = consumables_[static_cast<size_t>(k)];
      o.count = 99;
      o.mapId = 9999;
      o.shuffle = k == 2;
      o.region = "Debug";
      o.location = "Test Map";
      c_.objects.push_back(std::move(o));
    }
    // Bulk beyond scale 1: more scenery in every map.
    for (int s = 1; s < scale_; ++s) {
      for (size_t r = 0; r < 8; ++r) {
        for (size_t m = 0; m < 6; ++m) {
          // Numbers continue after the first 34 objects of the map: s = 1 makes _OBJ_0035 to
          // _OBJ_0068. No draws are made here, so purchases starts from the same Dice state at any
          // scale.
          const std::string code = std::string(kRegionDefs[r].code) + kMaps[m].suffix;
          for (int k = 0; k < 34; ++k) {
            c_.objects.push_back(plainObject(code + format("_OBJ_%04d", 34 * s + k + 1),
                                             100 + 10 * static_cast<int>(r) + static_cast<int>(m),
                                             k));
          }
        }
      }
    }
  }

  // The type set here is what keeps scenery out of the reference data; region and location are
  // left unset.
  static FieldObject plainObject(const std::string& row, int mapId, int k) {
    FieldObject o;
    o.row = row;
    o.objectType = schema::objects::kNoTreasure;
    o.mapId = mapId;
    // Scenery carries leftovers in its treasure fields: they mean nothing without a type.
    o.count = k % 5 == 0 ? 1 : 0;
    return o;
  }

  // Gives names such as "Nell, Smith". purchases asks once per NPC, so two goods of one person
  // carry the same name.
  std::string npcName() {
    return std::string(kFirstNames[dice_.below(std::size(kFirstNames))]) + ", " +
           kRoles[dice_.below(std::size(kRoles))];
  }

  // Searches the items for the label and varies its price by a draw. It works only after items has
  // run, and a label without an item throws.
  int priceFor(const std::string& label) {
    for (const Item& item : c_.items) {
      if (item.row == label) {
        // Free and very cheap goods keep their price and take no draw. Below the factor, rounding
        // could otherwise bring 10 down to 0.
        if (item.buyPrice <= 20) return item.buyPrice;
        // A factor of 0.5 to 1.5, then cut to a multiple of ten. For a price of 150 and a draw of
        // 7: 1050 / 10 = 105, then 105 / 10 * 10 = 100. The order of the integer divisions does
        // the rounding.
        return item.buyPrice * dice_.range(5, 15) / 10 / 10 * 10;
      }
    }
    throw Error("no item " + label);
  }

  void purchases() {
    // The key items that NPCs hold and that perfect thievery makes certain to steal.
    const std::set<std::string> thievery = {"DesertF22_SHOP_FC_01_1", "DesertF22_SHOP_FC_02_1",
                                            "DesertF22_SHOP_FC_03_1", "DesertS_SHOP_FC_10_1",
                                            "DesertS_SHOP_FC_11_1",   "PlainM_SHOP_FC_06_1",
                                            "PlainM_SHOP_FC_11_1",    "PlainM_SHOP_FC_17_1",
                                            "SnowM_SHOP_FC_01_1",     "SnowM_SHOP_FC_02_1"};
    // The thievery rows take the key items at positions 20 to 29, starting with ITM_KEY_021. More
    // such rows would need the pool of 40 to hold out.
    size_t nextKey = 20;
    const char* const shopNames[] = {"General Store", "Weapon Shop", "Armor Shop"};
    for (size_t r = 0; r < 8; ++r) {
      const RegionDef& region = kRegionDefs[r];
      // Only the town, the village and the last map have people; the fields and the mine have
      // none.
      for (size_t m : {size_t{0}, size_t{1}, size_t{5}}) {
        const std::string code = std::string(region.code) + kMaps[m].suffix;
        const std::string location = region.locations[m];
        // The thievery rows set the lower bounds: PlainM must reach NPC 17, DesertS NPC 11 and
        // DesertF22 NPC 3. With fewer people those rows would not be made.
        const int npcs = m == 5 ? 3 : (code == "PlainM" ? 18 : 12);
        for (int n = 1; n <= npcs; ++n) {
          const std::string npc = npcName();
          const int goods = dice_.percent(40) ? 2 : 1;
          for (int k = 1; k <= goods; ++k) {
            Purchase p;
            // Place, NPC and good, as in PlainM_SHOP_FC_06_1. The thievery rows end in _1, the
            // good that each NPC has even when only one is drawn.
            p.row = code + format("_SHOP_FC_%02d", n) + format("_%d", k);
            p.region = schema::kRegions[r];
            p.location = location;
            p.npc = npc;
            p.stock = 1;
            // This branch draws nothing, so adding or removing a thievery row changes the draws
            // for the purchases after it.
            if (thievery.count(p.row) != 0) {
              p.label = keyItems_[nextKey++];
              // nextKey has already moved on, so the first row uses 21 % 4 = 1 and costs 1500.
              // Prices range from 1000 to 2500.
              p.price = 1000 + 500 * static_cast<int>(nextKey % 4);
              p.arrivalStatus = 1;
              p.properSteal = 60;
              p.shuffle = false;
            } else {
              // Of 100 rolls, 45 give a consumable, 15 a material, 25 equipment and 15 an
              // accessory. Key items are left out, so NPCs hold them only through the branch
              // above.
              const int roll = dice_.range(0, 99);
              p.label = roll < 45   ? dice_.pick(consumables_)
                        : roll < 60 ? dice_.pick(materials_)
                        : roll < 85 ? dice_.pick(equipment_)
                                    : dice_.pick(accessories_);
              p.price = priceFor(p.label);
              p.arrivalStatus = dice_.percent(80) ? 1 : dice_.range(2, 3);
              p.properSteal = 5 * dice_.range(1, 10);
              p.shuffle = !dice_.percent(4);
            }
            c_.purchases.push_back(std::move(p));
          }
        }
        // The last map has NPCs but no shop.
        if (m == 5) continue;
        // Shops: towns have three, villages one.
        const int shops = m == 0 ? 3 : 1;
        for (int s = 1; s <= shops; ++s) {
          // The first shop sells 12 goods in a town and 10 in a village; the town's other two sell
          // 8 each.
          const int goods = s == 1 ? (m == 0 ? 12 : 10) : 8;
          for (int k = 1; k <= goods; ++k) {
            c_.purchases.push_back(shopGood(code + format("_SHOP_%02d", s) + format("_%d", k), r,
                                            location, shopNames[s - 1], s));
          }
        }
      }
    }
    // Bulk beyond scale 1: more shops in the towns.
    for (int extra = 1; extra < scale_; ++extra) {
      for (size_t r = 0; r < 8; ++r) {
        // These stalls go into the towns only. Their draws come before talk and bulkTexts, so the
        // sentences of a larger scale are not those of scale 1 with more added.
        const std::string code = std::string(kRegionDefs[r].code) + "M";
        for (int s = 0; s < 4; ++s) {
          for (int k = 1; k <= 10; ++k) {
            c_.purchases.push_back(
                shopGood(code + format("_SHOP_%02d", 10 * extra + s) + format("_%d", k), r,
                         kRegionDefs[r].locations[0], "Traveling Stall", 1));
          }
        }
      }
    }
  }

  Purchase shopGood(const std::string& row, size_t region, const std::string& location,
                    const char* shop, int kind) {
    Purchase p;
    p.row = row;
    p.region = schema::kRegions[region];
    p.location = location;
    p.shop = shop;
    // Kind 1 sells consumables, and any other kind draws from the common pool of weapons and
    // armor.
    p.label = kind == 1 ? dice_.pick(consumables_) : dice_.pick(equipment_);
    p.price = priceFor(p.label);
    p.stock = -1;
    return p;
  }

  void talk() {
    for (const schema::Job& job : schema::kJobs) {
      // The three row names come from the schema, so the texts are found under the names that it
      // defines for the job.
      const std::array<std::string, 3> rows = schema::orbTextRows(job);
      const std::string display(job.display);
      c_.talk.push_back({rows[0],
                         "You found the job orb of the " + display +
                             "!\nAnyone may now take up the " + display + " job.",
                         "SYSTEM"});
      c_.talk.push_back({rows[1], "The " + display + " grows stronger with practice.", "SYSTEM"});
      c_.talk.push_back({rows[2], "Seek out others who follow the " + display + ".", "SYSTEM"});
    }
    // Grows with the scale, and each line takes four draws in sentence.
    const int count = 6000 * scale_;
    for (int i = 0; i < count; ++i) {
      const RegionDef& region = kRegionDefs[static_cast<size_t>(i % 8)];
      const std::string map =
          std::string(region.code) + kMaps[static_cast<size_t>(i / 8 % 6)].suffix;
      // The region changes with each line, the map after 8 lines and the number after 48, so no
      // row name repeats. For i = 50 that is region 2, map 0 and number 2: TX_ForestM_NPC_00002.
      // The speaker also follows from i, without a draw.
      c_.talk.push_back({"TX_" + map + format("_NPC_%05d", i / 48 + 1), sentence(dice_),
                         std::string("NPC_") + kFirstNames[static_cast<size_t>(i) % 32]});
    }
  }

  void bulkTexts() {
    // Event and system messages: enough that the game text holds over 20,000 rows at scale 1.
    const int count = 15800 * scale_;
    for (int i = 0; i < count; ++i) {
      // A third of the rows are system messages. i = 3 gives SYS_MSG_2 and i = 4 gives
      // TX_EV_00005, so neither series can repeat a name.
      const std::string row =
          i % 3 == 0 ? format("SYS_MSG_%d", i / 3 + 1) : format("TX_EV_%05d", i + 1);
      // A few rows are stored as 16-bit strings, as the engine does for text it cannot keep in
      // 8 bits; nothing in the program reads them.
      text(row, sentence(dice_), i % 997 == 500);
    }
  }

  // Writes the same weights in three spellings, because a reader of the file has to accept them
  // all. No value is changed by its spelling.
  void weaponWeights() {
    c_.weaponWeights = ordered_json::object();
    for (const WeaponWeights& w : kWeaponWeights) {
      ordered_json weights = ordered_json::object();
      for (size_t i = 0; i < 6; ++i) {
        const double v = w.weights[i];
        const std::string word(schema::abilities::kWeaponWords[i]);
        // For Runelord the sword's 1 becomes true, the dagger's 0 becomes false, and the polearm's
        // 0.5 falls through to the number case.
        if (w.booleans && (v == 0 || v == 1)) {
          weights[word] = v == 1;
        } else if (v == static_cast<int>(v)) {
          // Whole weights are stored as integers, so 1 is written without a decimal point.
          weights[word] = static_cast<int>(v);
        } else {
          weights[word] = v;
        }
      }
      c_.weaponWeights[w.job] = std::move(weights);
    }
  }

  // 1 is the base size. Loops for extra rows run scale_ - 1 times, while enemy abilities, talk and
  // messages multiply their count by it.
  int scale_;
  // A single generator for all steps, which ties their results to the order of the calls in build.
  Dice dice_;
  Content c_;
  // Names handed to text so far, kept only to detect a repeat.
  std::set<std::string> textRows_;
  // Row names by kind, filled in items and only read afterwards. The bulk goods are in none of
  // them.
  std::vector<std::string> consumables_, materials_, equipment_, accessories_, keyItems_;
};

}  // namespace

// The scale is checked before a Builder exists, because 0 would make the multiplied counts empty
// and leave a game without talk or enemy abilities. The Builder is a temporary, used for its one
// build.
Content makeContent(int scale) {
  require(scale >= 1, "the sample game's scale must be 1 or more, not ", scale);
  return Builder(scale).build();
}

// Works on a copy and keeps the number and order of the rows, so the two versions differ only in
// the texts changed here.
std::vector<TextRow> olderGameText(const std::vector<TextRow>& current) {
  std::vector<TextRow> older = current;
  for (TextRow& row : older) {
    // Compares the text and not the row, so the set name and the four ability names of Veteran
    // Soldier change together.
    if (row.text == "Veteran Soldier") row.text = "Veteran soldier";
    // The spelling has to differ from the current name; corrected, this row would be the same in
    // both versions.
    if (row.row == "ITEM_NAME_ITM_AC_041") row.text = "Spurning Ribon";
    if (row.row == "TITLE_START_BUTTON") row.text = "START";
  }
  return older;
}

std::vector<Item> olderItems(const std::vector<Item>& current) {
  std::vector<Item> older = current;
  for (Item& item : older) {
    // The current table sells this accessory for 2500.
    if (item.row == "ITM_AC_041") item.sellPrice = 3000;
    // Raises the buying price of most consumables by 10, from 150 to 160 for ITM_CSM_004. Those at
    // 100 or below, such as the first three, keep theirs.
    if (item.row.starts_with("ITM_CSM_") && item.buyPrice > 100) item.buyPrice += 10;
  }
  return older;
}

// Builds seven documents, each paired with its file name and keyed by the rows of the Content it
// is given. Passing the content that the tables were made from keeps both sides consistent.
std::vector<std::pair<std::string, ordered_json>> referenceData(const Content& c) {
  // An empty text stands for none: no weapon, no NPC, no shop.
  const auto given = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };

  ordered_json ability = ordered_json::object();
  for (const SkillSetInfo& set : c.skillSets) {
    for (size_t k = 0; k < 4; ++k) {
      AbilityEntry entry;
      // The set's details are written once, on the first of its four abilities. The other three
      // entries carry only their own modRatio, so the order of set.abilities matters to a reader
      // of the file.
      if (k == 0) {
        entry.set = JobSetEntry{set.job,           set.divine,  set.advanced,
                                given(set.weapon), set.element, set.priority};
      }
      entry.modRatio = set.modRatio[k];
      ability[set.abilities[k]] = entry.toJson();
    }
  }

  ordered_json capture = ordered_json::object();
  for (const CaptureInfo& set : c.captures) {
    for (size_t k = 0; k < 4; ++k) {
      CaptureEntry entry;
      if (k == 0) entry.set = CaptureSetEntry{given(set.weapon), set.element, set.icon};
      // SP, description, ratio and flag belong to the single level, unlike the weapon, element and
      // icon above, which stand on the first level only.
      entry.ability = {set.sp[k], set.description[k], set.ratio[k], set.modRatio[k]};
      capture[set.abilities[k]] = entry.toJson();
    }
  }

  ordered_json chests = ordered_json::object();
  ordered_json hidden = ordered_json::object();
  for (const FieldObject& o : c.objects) {
    // Scenery is recognised by its type alone, since its count may be 1 without meaning anything.
    // The chests of the test map do have a type and are listed.
    if (o.objectType == schema::objects::kNoTreasure) continue;
    (o.objectType == schema::objects::kHiddenItem ? hidden : chests)[o.row] =
        TreasureEntry{o.shuffle, o.region, o.location, std::nullopt}.toJson();
  }

  ordered_json shops = ordered_json::object();
  ordered_json purchase = ordered_json::object();
  for (const Purchase& p : c.purchases) {
    // Only goods with an arrival status go into shops.json. purchase.json below does not ask for
    // it, so one good can stand in both.
    if (p.arrivalStatus != 0) {
      shops[p.row] = TreasureEntry{p.shuffle, p.region, p.location, p.npc}.toJson();
    }
    // The purchase file lists the goods of every scale; bulk shops are not in it.
    if (p.shop == "Traveling Stall") continue;
    // Records the label before any shuffle, with NPC and shop left out when their text is empty.
    purchase[p.row] =
        PurchaseEntry{p.region, p.location, given(p.npc), given(p.shop), p.label}.toJson();
  }

  // The weapon weights are copied because c is const; the other six documents were built here and
  // can be moved.
  return {{"ability.json", std::move(ability)},  {"capture.json", std::move(capture)},
          {"weapons.json", c.weaponWeights},     {"chests.json", std::move(chests)},
          {"hidden.json", std::move(hidden)},    {"shops.json", std::move(shops)},
          {"purchase.json", std::move(purchase)}};
}

}  // namespace orvanta::sample
