#include "run/seed_run.h"

#include "archive/pak_writer.h"
#include "run/seed_hash.h"
#include "run/world.h"

namespace orvanta {

int64_t drawSeed(Random& random) { return random.uniformInt(kRandomSeedLow, kRandomSeedHigh); }

std::string seedHashLine(const std::string& hash) { return "Seed hash: " + hash; }

void checkLinesArrive(std::ostream& out) {
  out.flush();
  require(out.good(), "cannot write to the standard output: the run's lines are lost");
}

SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout, Random& random,
                std::ostream& out, RunLines lines) {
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
  if (lines == RunLines::mustArrive) {
    try {
      checkLinesArrive(out);
    } catch (const std::exception& e) {
      result.error = e.what();
      return result;
    }
  }
  std::optional<SpoilerReport> spoiler;
  std::string words;
  // Into the folder being written, before it is put in place.
  const RunFinish finish = [&](const std::filesystem::path& staging) {
    words = seedHash(rom);
    const std::string line = words + "\n";
    writeFileAtomically(staging / "hash.txt",
                        ByteView(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    if (spoiler) writeSpoilerFiles(staging, spoilerDocument(*spoiler, words, result.code));
    if (lines == RunLines::mustArrive) checkLinesArrive(out);
  };
  if (!randomize(rom, std::move(settings), random, out, &result.error, &spoiler, finish)) {
    return result;
  }
  if (spoiler) result.spoilerPage = folder / "spoiler.html";
  result.hash = words;
  result.done = true;
  return result;
}

}  // namespace orvanta
