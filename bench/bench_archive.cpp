// Archive speed against its floor, measured in the same run:
//   opening 100,000 entries            vs SHA-1 of the index bytes
//     (opening hashes the index on a second thread while it reads the records: both report
//     wall time, and the CPU column of the opening is that of the whole process)
//   extracting a 4 MiB compressed file vs plain inflate of its blocks
//   buildPak of 18 files (~8 MiB)      vs plain deflate + SHA-1 of the same bytes
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "archive/pak_writer.h"
#include "archive/rom.h"
#include "pak_fixtures.h"

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

// Creates the directory on each call, which does nothing when it is already there. The archives
// written into it stay after the program ends.
fs::path benchDir() {
  const fs::path dir = fs::temp_directory_path() / "orvanta-bench-archive";
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary, so it is flushed and closed when the statement ends, before a ROM
// opens the same path. An existing file is replaced.
void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Table-like bytes: runs of small integers and repeated names, compressing about 4:1.
Bytes tableBytes(size_t n, uint32_t salt) {
  Bytes out = testing::patternBytes(n, salt);
  // Every 64th byte becomes the low 8 bits of its position divided by 64: offset 64 gets 1, offset
  // 16320 gets 255, and offset 16384 starts again at 0.
  for (size_t i = 0; i < n; i += 64) out[i] = static_cast<uint8_t>(i >> 6);
  return out;
}

// The static initializer builds the archive on the first call only. Callers ask for it before
// their timed loop, so building it is never measured.
const fs::path& bigArchive() {
  static const fs::path path = [] {
    std::vector<testing::FixtureFile> files;
    files.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
      // For example, i = 98 gives Orvanta/Content/Maps/Region1/Asset_98.uexp holding the single
      // byte 98. With one byte per file, the index outweighs the contents.
      files.push_back({"Orvanta/Content/Maps/Region" + std::to_string(i % 97) + "/Asset_" +
                           std::to_string(i) + (i % 2 ? ".uasset" : ".uexp"),
                       Bytes{static_cast<uint8_t>(i)}, false});
    }
    const fs::path p = benchDir() / "big.pak";
    writeFile(p, testing::makePak(files));
    return p;
  }();
  return path;
}

void BM_OpenArchive100k(benchmark::State& state) {
  const fs::path& path = bigArchive();
  for (auto _ : state) {
    ROM rom(path);
    benchmark::DoNotOptimize(rom.entries().data());
  }
  // Opened once more outside the loop, because each timed ROM is gone when its iteration ends.
  // That destruction is part of the measured time.
  ROM rom(path);
  state.counters["entries"] = static_cast<double>(rom.entries().size());
  state.counters["index_MiB"] = static_cast<double>(rom.footer().indexSize) / (1 << 20);
}
BENCHMARK(BM_OpenArchive100k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_Floor_Sha1OfIndex(benchmark::State& state) {
  ROM rom(bigArchive());
  Bytes index(static_cast<size_t>(rom.footer().indexSize));
  // The index is read before the loop, so the floor times hashing alone and no file access.
  rom.source().read(static_cast<uint64_t>(rom.footer().indexOffset), index);
  for (auto _ : state) benchmark::DoNotOptimize(getSHA(index));
}
BENCHMARK(BM_Floor_Sha1OfIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

const fs::path& extractArchive() {
  static const fs::path path = [] {
    const fs::path p = benchDir() / "extract.pak";
    writeFile(p, testing::makePak({{"Orvanta/Content/Big.uexp", tableBytes(4 << 20, 1), true},
                                   {"Orvanta/Content/Other.uexp", tableBytes(1000, 2), true}}));
    return p;
  }();
  return path;
}

void BM_Extract4MiB(benchmark::State& state) {
  ROM rom(extractArchive());
  for (auto _ : state) {
    // Runs inside the timed loop, so its cost counts towards each extraction.
    rom.clean();
    benchmark::DoNotOptimize(rom.extractFile("Big.uexp")->data());
  }
  state.SetBytesProcessed(state.iterations() * (4 << 20));
}
BENCHMARK(BM_Extract4MiB)->Unit(benchmark::kMillisecond);

void BM_Floor_Inflate4MiB(benchmark::State& state) {
  ROM rom(extractArchive());
  const PakEntry& e = *rom.findEntry("Orvanta/Content/Big.uexp");
  std::vector<Bytes> blocks;
  // The compressed blocks are all copied into memory first, which leaves only the inflating to be
  // timed.
  for (const BlockRange& b : rom.blocks(e)) {
    Bytes raw(static_cast<size_t>(b.end - b.start));
    rom.source().read(static_cast<uint64_t>(b.start), raw);
    blocks.push_back(std::move(raw));
  }
  Bytes out(4 << 20);
  for (auto _ : state) {
    size_t at = 0;
    for (const Bytes& block : blocks) {
      // Goes in as the space left in out and comes back as the bytes written, so adding it to at
      // puts the next block right behind this one.
      uLongf room = static_cast<uLongf>(out.size() - at);
      uncompress(out.data() + at, &room, block.data(), static_cast<uLong>(block.size()));
      at += room;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * (4 << 20));
}
BENCHMARK(BM_Floor_Inflate4MiB)->Unit(benchmark::kMillisecond);

// 18 files of a run: nine tables' .uasset (small) and .uexp (large), ~8 MiB together.
std::vector<Bytes> changedFiles() {
  std::vector<Bytes> files;
  for (int i = 0; i < 9; ++i) {
    files.push_back(tableBytes(20000 + 1000 * i, 100 + i));
    // Each large file has 8388608 / 9 - 20000 = 912067 bytes. With the small ones, 20000 to 28000
    // bytes, the 18 files total 8424603.
    files.push_back(tableBytes((8 << 20) / 9 - 20000, 200 + i));
  }
  return files;
}

void BM_BuildPak18Files(benchmark::State& state) {
  const std::vector<Bytes> files = changedFiles();
  std::vector<testing::FixtureFile> base;
  for (size_t i = 0; i < files.size(); ++i) {
    // One-byte originals differ in size from every replacement, the smallest being 20000 bytes, so
    // no patch can equal the file it replaces.
    base.push_back({"Orvanta/Content/Tables/T" + std::to_string(i), Bytes{1}, true});
  }
  ROM rom(testing::makePak(base));
  size_t total = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    rom.extractFile(base[i].name);
    rom.patchFile(files[i], base[i].name);
    total += files[i].size();
  }
  const fs::path out = benchDir() / "rando_P.pak";
  for (auto _ : state) rom.buildPak(out);
  // Counts uncompressed input, as the floor does, so the two rates can be compared directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_BuildPak18Files)->Unit(benchmark::kMillisecond);

void BM_Floor_DeflateAndSha1(benchmark::State& state) {
  const std::vector<Bytes> files = changedFiles();
  size_t total = 0;
  for (const auto& f : files) total += f.size();
  // The worst-case deflated size of a full block, so this one buffer serves every block.
  Bytes out(compressBound(kPakBlockSize));
  for (auto _ : state) {
    for (const Bytes& f : files) {
      Sha1Stream digest;
      for (size_t at = 0; at < f.size(); at += kPakBlockSize) {
        // The last block may be short: a file of two and a half blocks is cut into two full ones
        // and a half.
        const size_t n = std::min(kPakBlockSize, f.size() - at);
        // Reset for each block, since compress2 overwrites it with the compressed size. Left
        // alone, it would tell the next call that the buffer is that small.
        uLongf room = static_cast<uLongf>(out.size());
        compress2(out.data(), &room, f.data() + at, static_cast<uLong>(n), Z_DEFAULT_COMPRESSION);
        // The digest covers the deflated bytes, not the input, and starts afresh for each file.
        digest.update(ByteView(out.data(), room));
      }
      benchmark::DoNotOptimize(digest.finish());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_Floor_DeflateAndSha1)->Unit(benchmark::kMillisecond);

}  // namespace

// Archives are built on first use, so a filter that selects only the extraction benchmarks never
// creates the one with 100,000 entries.
BENCHMARK_MAIN();
