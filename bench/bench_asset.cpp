// Table codec speed against its floor, measured in the same run on a table of 20,000 rows
// (about 5.5 MB of .uexp):
//   decoding (DATA from the archive, and loadTable alone)   vs memcpy of the same bytes
//   rebuilding (buildTable, and update with both files)     vs copying them into a new buffer
//   what a caller does: decoding, then one accessor read per row (by row and property name)
//   getIndex of numbered and of whole names
// The table fits in the caches of most machines, and the codec works on bytes just extracted,
// so the plain memcpy floor copies cache-resident bytes. BM_Floor_MemcpyCold copies between
// buffers of a ring far larger than the caches, for the cost of the same copy from memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>

#include "archive/rom.h"
#include "asset/data.h"
#include "asset/package_writer.h"
#include "table_fixtures.h"

namespace {

using namespace orvanta;

constexpr size_t kRows = 20000;

const package::PackagePair& bigPair() {
  static const package::PackagePair pair = package::writeDataTable(testing::scaledTable(kRows));
  return pair;
}

// The archive stores the files uncompressed, so extraction is one copy.
ROM& bigRom() {
  static ROM rom(testing::tablePak(bigPair(), "Bench/Big", false));
  return rom;
}

void setBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_Floor_Memcpy(benchmark::State& state) {
  const Bytes& source = bigPair().uexp;
  Bytes target(source.size());
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  setBytes(state, source.size());
}
BENCHMARK(BM_Floor_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Floor_MemcpyCold(benchmark::State& state) {
  const Bytes& source = bigPair().uexp;
  constexpr size_t kRing = 64;  // about 350 MB
  std::vector<Bytes> ring(kRing, source);
  size_t i = 0;
  for (auto _ : state) {
    const size_t next = (i + 1) % kRing;
    std::memcpy(ring[next].data(), ring[i].data(), source.size());
    benchmark::ClobberMemory();
    i = next;
  }
  setBytes(state, source.size());
}
BENCHMARK(BM_Floor_MemcpyCold)->Unit(benchmark::kMillisecond);

void BM_Floor_CopyIntoNewBuffer(benchmark::State& state) {
  const Bytes& source = bigPair().uexp;
  for (auto _ : state) {
    Bytes copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
  setBytes(state, source.size());
}
BENCHMARK(BM_Floor_CopyIntoNewBuffer)->Unit(benchmark::kMillisecond);

void BM_DecodeFromArchive(benchmark::State& state) {
  std::ostringstream out;
  for (auto _ : state) {
    DATA data(bigRom(), "Big", out);
    benchmark::DoNotOptimize(data.table.size());
    out.str({});
  }
  setBytes(state, bigPair().uexp.size());
}
BENCHMARK(BM_DecodeFromArchive)->Unit(benchmark::kMillisecond);

void BM_LoadTable(benchmark::State& state) {
  std::ostringstream out;
  DATA data(bigRom(), "Big", out);
  for (auto _ : state) {
    // The table keeps the bytes it decodes; a run hands it those just extracted.
    state.PauseTiming();
    Bytes uexp = bigPair().uexp;
    state.ResumeTiming();
    data.loadTable(std::move(uexp));
    benchmark::DoNotOptimize(data.table.size());
  }
  state.counters["rows"] = static_cast<double>(data.table.size());
  setBytes(state, bigPair().uexp.size());
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

// loadTable, then readInt of one property of every row, each looked up by its names.
void BM_LoadAndReadEveryRow(benchmark::State& state) {
  std::ostringstream out;
  DATA data(bigRom(), "Big", out);
  std::vector<std::string> rows;
  for (const auto& entry : data.table) rows.emplace_back(entry.name);
  for (auto _ : state) {
    state.PauseTiming();
    Bytes uexp = bigPair().uexp;
    state.ResumeTiming();
    data.loadTable(std::move(uexp));
    uint64_t sum = 0;
    for (const std::string& row : rows) sum += data.readInt(row, "Price");
    benchmark::DoNotOptimize(sum);
  }
  setBytes(state, bigPair().uexp.size());
}
BENCHMARK(BM_LoadAndReadEveryRow)->Unit(benchmark::kMillisecond);

void BM_BuildTable(benchmark::State& state) {
  std::ostringstream out;
  DATA data(bigRom(), "Big", out);
  for (auto _ : state) {
    const Bytes rebuilt = data.buildTable();
    benchmark::DoNotOptimize(rebuilt.data());
  }
  if (data.buildTable() != bigPair().uexp) state.SkipWithError("rebuild differs from the input");
  setBytes(state, bigPair().uexp.size());
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

// buildTable, the .uasset, and handing both to the ROM (which compares them with the size and
// digest of the files extracted).
void BM_Update(benchmark::State& state) {
  std::ostringstream out;
  DATA data(bigRom(), "Big", out);
  for (auto _ : state) data.update();
  if (bigRom().isPatched("Game/Content/Bench/Big.uexp")) state.SkipWithError("marked changed");
  setBytes(state, bigPair().uexp.size());
}
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);

std::vector<std::string> rowNames() {
  std::vector<std::string> names;
  for (size_t i = 0; i < kRows; i += 7) names.push_back("Row_" + std::to_string(i));
  return names;
}

void BM_GetIndexNumbered(benchmark::State& state) {
  const UASSET uasset(bigPair().uasset);
  const std::vector<std::string> names = rowNames();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(uasset.getIndex(names[i]));
    if (++i == names.size()) i = 0;
  }
  state.counters["names_in_table"] = static_cast<double>(uasset.entries().size());
}
BENCHMARK(BM_GetIndexNumbered);

void BM_GetIndexWhole(benchmark::State& state) {
  const UASSET uasset(bigPair().uasset);
  std::vector<std::string> names;
  for (const auto& entry : uasset.entries()) names.emplace_back(entry.name);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(uasset.getIndex(names[i]));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_GetIndexWhole);

}  // namespace

BENCHMARK_MAIN();
