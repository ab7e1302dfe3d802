// A randomization as the command line asks for it, and as any front end without a window can:
// what a player does in the window (choose the Paks folder, preset from a settings file or a
// settings code, pick the seed, press Randomize), count times with the seed one higher each
// time, on the game opened once. The front end gathers the request and hands the streams that
// its lines go to; it prints nothing of the run itself.
#pragma once

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "run/gui_description.h"
#include "run/open_game.h"
#include "support/hjson.h"
#include "support/random.h"
#include "support/settings.h"

namespace orvanta {

struct RandomizeRequest {
  std::string paks;                   // the game's Paks folder
  std::string settingsFile;           // a settings file to preset from; empty for none
  std::optional<std::string> code;    // a settings code to preset from (instead of a file)
  std::optional<std::string> preset;  // a preset's name to preset from (instead of either)
  std::optional<int64_t> seed;        // the first seed; else the file's or code's, else drawn
  int64_t count = 1;                  // how many seeds, from the first one up
};

// The settings of a run on game as the window would hand them: the window's variables and the
// settings tab of the description gui, preset from file (a settings file's or a decoded code's
// mapping; every switch off without one) with their warnings to warnings, the game's edition
// and folder, and seed when given. The seed the window draws at start-up comes from random
// whether or not it is used, as the window draws it before a file presets its own.
Settings runSettings(const GuiDescription& gui, const std::optional<ordered_json>& file,
                     const OpenedGame& game, const std::optional<int64_t>& seed, Random& random,
                     std::ostream& warnings);

// Runs the request: each seed's progress and result lines go to out, problems to err. Every
// draw comes from random. A write to out that fails fails the seed being run (out is the
// player's standard output), and a stop request (platform::stopRequested) fails it and the
// seeds after it. Returns 0 when every seed's output is complete and every line written, 1
// when any seed failed (the others still ran), 2 when nothing ran (a code that does not
// decode, a preset name that names none, a folder
// refused, a settings file or the GUI description that cannot be read, seeds past the
// largest). Never throws.
int randomizeGame(const RandomizeRequest& request, Random& random, std::ostream& out,
                  std::ostream& err);

}  // namespace orvanta
