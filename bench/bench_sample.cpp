// Generating the sample game: the content alone, then the whole game in memory (tables encoded,
// archives written with their digests and zlib blocks) per edition and scale, and the game
// written to disk as `orvanta-cli sample-game` does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sample/sample_content.h"
#include "sample/sample_game.h"

namespace orvanta {
namespace {

void BM_MakeContent(benchmark::State& state) {
  const auto scale = static_cast<int>(state.range(0));
  size_t rows = 0;
  for (auto _ : state) {
    const sample::Content content = sample::makeContent(scale);
    rows = content.gameText.size() + content.talk.size() + content.abilities.size() +
           content.objects.size() + content.purchases.size() + content.items.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MakeContent)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_BuildSampleGame(benchmark::State& state) {
  const Edition edition = state.range(0) == 0 ? Edition::pc : Edition::console;
  const auto scale = static_cast<int>(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) {
    const SampleGame game = buildSampleGame(edition, scale);
    bytes = 0;
    for (const SampleArchive& a : game.archives) bytes += a.bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["archive_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_BuildSampleGame)
    ->ArgNames({"console", "scale"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_WriteSampleGame(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvanta-bench-sample-" + std::to_string(::getpid()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(writeSampleGame(dir, Edition::pc, 1));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteSampleGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvanta

BENCHMARK_MAIN();
