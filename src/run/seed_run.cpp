#include "run/seed_run.h"

#include "archive/pak_writer.h"
#include "run/seed_hash.h"
#include "run/world.h"

namespace orvanta {

int64_t drawSeed(Random& random) { return random.uniformInt(kRandomSeedLow, kRandomSeedHigh); }

std::string seedHashLine(const std::string& hash) { return "Seed hash: " + hash; }

SeedRun runSeed(ROM& rom, Settings settings, const SettingsCodeLayout& layout, Random& random,
                std::ostream& out) {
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
  std::optional<SpoilerReport> spoiler;
  if (!randomize(rom, std::move(settings), random, out, &result.error, &spoiler)) return result;
  try {
    const std::string words = seedHash(rom);
    const std::string line = words + "\n";
    writeFileAtomically(folder / "hash.txt",
                        ByteView(reinterpret_cast<const uint8_t*>(line.data()), line.size()));
    if (spoiler) {
      writeSpoilerFiles(folder, *spoiler, words, result.code);
      if (!spoiler->race) result.spoilerPage = folder / "spoiler.html";
    }
    result.hash = words;
    result.done = true;
  } catch (const std::exception& e) {
    result.error = e.what();
    WORLD::failed(folder, out);
  }
  return result;
}

}  // namespace orvanta
