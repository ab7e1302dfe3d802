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
constexpr std::string_view kHashStep = "Writing hash.txt";
constexpr std::string_view kSpoilerPageStep = "Writing the spoiler page";
constexpr std::string_view kChecklistStep = "Writing the checklist";
}  // namespace

std::vector<std::string> seedRunSteps(const RunSettings& settings) {
  return runSteps(settings, {std::string(kHashStep),
                             std::string(settings.raceSeed() ? kChecklistStep : kSpoilerPageStep)});
}

void checkLinesArrive(std::ostream& out) {
  out.flush();
  require(out.good(), "cannot write to the standard output: the run's lines are lost");
}

SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout, Random& random,
                std::ostream& out, const RunProgress::Callback& onStep, RunLines lines) {
  SeedRun result;
  try {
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
  RunProgress* progress = planned ? &*planned : nullptr;
  if (lines == RunLines::mustArrive) {
    try {
      checkLinesArrive(out);
    } catch (const std::exception& e) {
      result.error = e.what();
      return result;
    }
  }
  const auto step = [progress](std::string_view name) {
    if (progress != nullptr) progress->step(name);
  };
  std::optional<SpoilerReport> spoiler;
  std::string words;
  // Into the folder being written, before it is put in place.
  const RunFinish finish = [&](const std::filesystem::path& staging) {
    step(kHashStep);
    words = seedHash(rom);
    writeFileAtomically(staging / "hash.txt", bytesOf(words + "\n"));
    if (spoiler) {
      step(spoiler->race ? kChecklistStep : kSpoilerPageStep);
      writeSpoilerFiles(staging, *spoiler, words, result.code);
    }
    if (lines == RunLines::mustArrive) checkLinesArrive(out);
  };
  if (!randomize(rom, std::move(settings), std::move(run), random, out, &result.error, &spoiler,
                 progress, finish)) {
    return result;
  }
  if (spoiler && !spoiler->race) result.spoilerPage = folder / "spoiler.html";
  result.hash = words;
  result.folder = folder;
  result.done = true;
  return result;
}

}  // namespace orvanta
