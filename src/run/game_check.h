// `check`: a game folder and the reference data that a run there would use, gone through
// whole. What it finds is reported, never thrown: a damaged archive or table is one line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive/rom.h"
#include "randomizers/reference_check.h"
#include "run/game_folder.h"
#include "support/settings.h"

namespace orvanta {

struct GameCheck {
  // What was found, in order: the edition, each archive with its format version and entry
  // count, each table that decodes, each reference data file with the path it came from.
  std::vector<std::string> report;
  std::vector<Finding> findings;

  size_t count(Finding::Level level) const;
};

// The reference data files, resolved as a run resolves them, against the tables of an
// opened game, and the digest of every archive entry the tables were read from. Adds to check;
// decodes the tables through rom (which keeps them in its cache until the next run cleans it)
// and prints nothing.
void checkReferenceData(ROM& rom, GameCheck& check);

// What Browse tells of the reference data's errors against an opened game, so that the player
// learns of a misfit before a run fails on it: how many there are and the first one, in one
// line; empty when there is none (warnings are not told).
std::string referenceDataErrors(ROM& rom);

// The settings of the run that check rehearses on the game in folder (its Paks folder as
// paks): every switch on, each radio group at its first option, seed 0, no copy into the
// game folder. Throws when the GUI description cannot be read.
Settings rehearsalSettings(const GameFolder& folder, const std::string& paks);

// The whole check of the Paks folder at paks (as the window's Browse takes it): the above and,
// when it finds no error, the steps of a run with every switch on that can fail on the
// tables (decoding, the stages, writing every table back, building the patch archive), with
// no file written. Nothing when the folder is no game folder.
std::optional<GameCheck> checkGame(const std::string& paks);

}  // namespace orvanta
