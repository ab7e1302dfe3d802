// The run of one seed as the front ends make it: the run function, then the seed hash, which
// the output folder keeps in hash.txt; and the settings code of the run's settings. The
// command line runs one seed or loops over a batch (run/batch.h); the window runs one. Also
// what every front end shows of a seed: the range "Random Seed" draws from and the result
// lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "archive/rom.h"
#include "run/progress.h"
#include "run/settings_code.h"
#include "support/random.h"
#include "support/run_settings.h"
#include "support/settings.h"

namespace orvanta {

// The seeds that "Random Seed" draws from and the window's seed spin box offers.
inline constexpr int64_t kRandomSeedLow = 0;
inline constexpr int64_t kRandomSeedHigh = 100000000;

// A seed drawn from random in [kRandomSeedLow, kRandomSeedHigh], as "Random Seed" draws it and
// the command line draws its start-up seed.
int64_t drawSeed(Random& random);

// The lines that end a run of one seed.
inline constexpr std::string_view kRunDoneLine = "Randomizing...done! Good luck!";
inline constexpr std::string_view kRunFailedLine = "Randomizing failed.";
std::string seedHashLine(const std::string& hash);  // "Seed hash: " and the five words

struct SeedRun {
  bool done = false;
  std::string error;   // why the run failed
  std::string hash;    // the seed hash's five words, after a successful run
  std::string code;    // the settings code; empty when the settings hold a value no code carries
  std::string noCode;  // then why: the key and its value
  std::filesystem::path folder;  // the output folder, after a successful run
  // spoiler.html in the output folder, after a successful run that wrote a spoiler.
  std::filesystem::path spoilerPage;
};

// Runs settings on rom (the run function of world.h, drawing from random, lines to out), then
// writes the seed hash with a line feed to hash.txt in the output folder, and spoiler.json and
// spoiler.html, which show the hash (with race-seed on checklist.html, which shows only the
// places of the treasure shuffle). A failure of either
// removes the folder, as a failed run does. Never throws. When onStep is given, it receives
// each step of seedRunSteps as it begins (settings that hold no plan, lacking a switch the run
// reads, run without: the run then fails as it would).
SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout, Random& random,
                std::ostream& out = std::cout, const RunProgress::Callback& onStep = {});

// The steps runSeed reports for settings: the run's (runSteps), then hash.txt and the spoiler
// page (with race-seed on, the checklist).
std::vector<std::string> seedRunSteps(const RunSettings& settings);

}  // namespace orvanta
