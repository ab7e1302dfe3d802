// `check` on a game of over 100,000 archive entries (the sample game at scale 4) beside its
// floor in the same run: opening the game folder and decoding the nine tables, reading the
// seven reference data files, and the steps of a run with every switch on that write no file,
// which the check cannot avoid. Going through the reference data should not be visible next to
// that.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "run/game_check.h"
#include "run/game_folder.h"
#include "run/world.h"
#include "sample/sample_game.h"
#include "support/hjson.h"
#include "support/resources.h"
#include "tables/ability_tables.h"
#include "tables/job_tables.h"
#include "tables/text_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

constexpr int kScale = 4;

const std::string& paks() {
  static const std::string folder = [] {
    const fs::path root =
        fs::temp_directory_path() / ("orvanta-bench-check-" + std::to_string(::getpid()));
    fs::remove_all(root);
    return writeSampleGame(root / "game", Edition::pc, kScale).string();
  }();
  return folder;
}

void BM_OpenAndDecodeNineTables(benchmark::State& state) {
  const auto folder = checkPath(paks());
  if (!folder) throw Error("the sample game was not recognised");
  size_t entries = 0;
  for (auto _ : state) {
    const auto rom = openGame(*folder);
    entries = rom->entries().size();
    std::ostream quiet(nullptr);
    GAMETEXT gameText(*rom, quiet);
    TALKDATA talkData(*rom, quiet);
    OBJECTS objects(*rom, quiet);
    ITEMS items(*rom, gameText, quiet);
    PC pc(*rom, items, quiet);
    SHOPS shops(*rom, quiet);
    ABILITYDATA abilityData(*rom, gameText, quiet);
    ABILITYSETS abilitySets(*rom, quiet);
    JOBDATA jobData(*rom, abilityData, talkData, quiet);
    benchmark::DoNotOptimize(jobData.table.size());
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_OpenAndDecodeNineTables)->Unit(benchmark::kMillisecond)->MinTime(2);

// The reference data files as a run reads them: the rest of what the check cannot avoid.
void BM_ReadReferenceFiles(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* file :
         {"json/hidden.json", "json/chests.json", "json/shops.json", "json/ability.json",
          "json/capture.json", "json/weapons.json", "json/purchase.json"}) {
      benchmark::DoNotOptimize(readHjsonFile(get_filename(file)).size());
    }
  }
}
BENCHMARK(BM_ReadReferenceFiles)->Unit(benchmark::kMillisecond)->MinTime(2);

// A run with every switch on, without writing: what check rehearses.
void BM_RehearseARun(benchmark::State& state) {
  const auto folder = checkPath(paks());
  if (!folder) throw Error("the sample game was not recognised");
  const auto rom = openGame(*folder);
  const Settings settings = rehearsalSettings(*folder, paks());
  std::ostream quiet(nullptr);
  for (auto _ : state) rehearse(*rom, settings, quiet);
}
BENCHMARK(BM_RehearseARun)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Check(benchmark::State& state) {
  for (auto _ : state) {
    const auto check = checkGame(paks());
    if (!check || check->count(Finding::Level::error) != 0) throw Error("the check failed");
    benchmark::DoNotOptimize(check->findings.size());
  }
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace orvanta

BENCHMARK_MAIN();
