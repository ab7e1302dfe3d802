/*
 * Runs one seed from settings to finished output folder and reports the outcome in a SeedRun
 * instead of by exception. runSeed makes the settings code, finds the folder, plans the progress
 * steps, calls randomize, and then writes the hash and the spoiler files. seedRunSteps lists the
 * steps in the order in which runSeed reports them, so the two must change together.
 */
#include "run/seed_run.h"

#include <optional>

#include "run/seed_hash.h"
#include "run/world.h"
#include "support/files.h"
#include "support/run_settings.h"

namespace orvanta {

int64_t drawSeed(Random& random) { return random.uniformInt(kRandomSeedLow, kRandomSeedHigh); }

std::string seedHashLine(const std::string& hash) { return "Seed hash: " + hash; }

namespace {
// Shared by the plan and the reports, so that both use the same names.
constexpr std::string_view kHashStep = "Writing hash.txt";
constexpr std::string_view kSpoilerPageStep = "Writing the spoiler page";
constexpr std::string_view kChecklistStep = "Writing the checklist";
}  // namespace

std::vector<std::string> seedRunSteps(const RunSettings& settings) {
  std::vector<std::string> steps = runSteps(settings);
  steps.emplace_back(kHashStep);
  steps.emplace_back(settings.raceSeed() ? kChecklistStep : kSpoilerPageStep);
  return steps;
}

SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout, Random& random,
                std::ostream& out, const RunProgress::Callback& onStep) {
  SeedRun result;
  try {
    // Done before randomize, which takes settings by move.
    result.code = encodeSettingsCode(layout, settings);
  } catch (const std::exception& e) {
    // A value outside what the code carries (a settings file may set a spin box past its
    // range): the run goes on without a code.
    result.noCode = e.what();
  }
  std::filesystem::path folder;
  try {
    folder = outputFolder(settings);
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  RunSettings run(settings);
  std::optional<RunProgress> planned;
  try {
    if (onStep) planned.emplace(seedRunSteps(run), onStep);
  } catch (const std::exception&) {
    // The run meets the same fault and fails with it.
  }
  // Null when no callback was given or the plan could not be made; step then does nothing.
  RunProgress* progress = planned ? &*planned : nullptr;
  std::optional<SpoilerReport> spoiler;
  if (!randomize(rom, std::move(settings), std::move(run), random, out, &result.error, &spoiler,
                 progress)) {
    return result;
  }
  const auto step = [progress](std::string_view name) {
    if (progress != nullptr) progress->step(name);
  };
  try {
    step(kHashStep);
    const std::string words = seedHash(rom);
    const std::string line = words + "\n";
    writeFileAtomically(folder / "hash.txt", bytesOf(line));
    if (spoiler) {
      step(spoiler->race ? kChecklistStep : kSpoilerPageStep);
      writeSpoilerFiles(folder, *spoiler, words, result.code);
      if (!spoiler->race) result.spoilerPage = folder / "spoiler.html";
    }
    // Set after the last write, so a failure while writing leaves hash and folder empty and done
    // false.
    result.hash = words;
    result.folder = folder;
    result.done = true;
  } catch (const std::exception& e) {
    result.error = e.what();
    WORLD::failed(folder, out);
  }
  return result;
}

}  // namespace orvanta
