// The run of one seed as the front ends make it: the run function, then the seed hash, which
// the output folder keeps in hash.txt; and the settings code of the run's settings. The
// command line runs one seed or loops over a batch; the window runs one.
#pragma once

#include <filesystem>
#include <iostream>
#include <string>

#include "archive/rom.h"
#include "run/settings_code.h"
#include "support/settings.h"

namespace orvanta {

struct SeedRun {
  bool done = false;
  std::string error;  // why the run failed
  std::string hash;   // the seed hash's five words, after a successful run
  std::string code;   // the settings code; empty when the settings hold a value no code carries
  // spoiler.html in the output folder, after a successful run that wrote a spoiler.
  std::filesystem::path spoilerPage;
};

// Runs settings on rom (the run function of world.h, lines to out), then writes the seed
// hash with a line feed to hash.txt in the output folder, and, unless race-seed is on,
// spoiler.json and spoiler.html, which show the hash. A failure of either removes the
// folder, as a failed run does. Never throws.
SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout,
                std::ostream& out = std::cout);

}  // namespace orvanta
