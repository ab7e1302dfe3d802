// The whole run as the command line does it (open the game folder, load the nine tables, every
// stage and quality-of-life step on, write the logs, the settings file and the patch archive)
// on the sample game at scale 1 and 8, beside its floor measured in the same run: inflating
// the eighteen table files out of the game's archive, deflating the changed files in 64 KiB
// chunks and hashing what was deflated.
//
// BM_RunMemory runs orvanta-cli itself and reports its peak resident memory beside its
// ceiling: twice the bytes of the eighteen table files a run reads, plus 30 MB for the
// program, the archive's index and everything else.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "archive/rom.h"
#include "run/game_folder.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "sample/sample_game.h"
#include "support/hjson.h"
#include "support/resources.h"
#include "support/sha1.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The sample game at a scale, written once, and a working folder for the run's output.
struct Setup {
  fs::path root;
  fs::path paks;
  std::string system;
  Settings settings;
};

std::map<int, Setup> made;

const Setup& setup(int scale) {
  auto it = made.find(scale);
  if (it != made.end()) return it->second;
  Setup s;
  s.root = fs::temp_directory_path() /
           ("orvanta-bench-run-" + std::to_string(::getpid()) + "-" + std::to_string(scale));
  fs::remove_all(s.root);
  s.paks = writeSampleGame(s.root / "game", Edition::pc, scale);
  const auto folder = checkPath(s.paks.string());
  if (!folder) throw Error("the sample game was not recognised");
  s.system = folder->system;
  const ordered_json everything =
      readHjsonFile(fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json");
  s.settings = headlessSettings(readGuiDescription(), everything, 7);
  s.settings["seed"] = 7;
  s.settings["system"] = s.system;
  s.settings["rom"] = s.paks.string();
  fs::create_directories(s.root / "work");
  return made.emplace(scale, std::move(s)).first->second;
}

// One run as `orvanta-cli randomize` makes it, in the setup's working folder.
void runOnce(const Setup& s) {
  const auto folder = checkPath(s.paks.string());
  std::unique_ptr<ROM> rom = openGame(*folder);
  std::ostringstream quiet;
  std::string error;
  if (!randomize(*rom, s.settings, rng(), quiet, &error)) throw Error("the run failed: " + error);
}

struct InWorkFolder {
  explicit InWorkFolder(const Setup& s) : previous(fs::current_path()) {
    fs::current_path(s.root / "work");
  }
  ~InWorkFolder() { fs::current_path(previous); }
  fs::path previous;
};

void BM_Run(benchmark::State& state) {
  const Setup& s = setup(static_cast<int>(state.range(0)));
  InWorkFolder here(s);
  for (auto _ : state) runOnce(s);
  uint64_t gameBytes = 0;
  for (const auto& entry : fs::directory_iterator(s.paks)) gameBytes += entry.file_size();
  state.counters["game_MiB"] = static_cast<double>(gameBytes) / (1 << 20);
}
BENCHMARK(BM_Run)->ArgName("scale")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The entries of the eighteen table files in the game's archive.
std::vector<const PakEntry*> tableEntries(const ROM& game) {
  std::vector<const PakEntry*> entries;
  for (const schema::TablePath& table : schema::kTables) {
    for (const char* ext : {".uasset", ".uexp"}) {
      const std::string entry = std::string(table.entry) + ext;
      const PakEntry* e = game.findEntry(sampleContentRoot(Edition::pc) + entry);
      if (e == nullptr) throw Error("no entry for " + entry);
      entries.push_back(e);
    }
  }
  return entries;
}

// The uncompressed bytes of the eighteen table files.
uint64_t tableBytes(const Setup& s) {
  const ROM game(s.paks / "Orvanta-WindowsNoEditor.pak");
  uint64_t bytes = 0;
  for (const PakEntry* e : tableEntries(game)) bytes += static_cast<uint64_t>(e->decompSize);
  return bytes;
}

// Launcher mode of this program (`bench_run --peak-of PROGRAM ARGS...`): runs the program with
// its output discarded and prints its peak resident memory in KiB. A process started from this
// benchmark's own large process would count that process's pages in its peak (the kernel keeps
// the larger figure across fork and exec); one started from this freshly loaded launcher does
// not.
int launchAndReportPeak(char** argv) {
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    if (::freopen("/dev/null", "w", stdout) != nullptr) ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}

// `orvanta-cli randomize` with every switch on, in the setup's working folder; its peak
// resident memory in bytes, as the system counts it for the finished process.
uint64_t cliPeakBytes(const Setup& s) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string paks = s.paks.string();
  const std::string settings = (fs::path(ORVANTA_SOURCE_DIR) / "examples/everything.json").string();
  const std::string work = (s.root / "work").string();
  int fds[2];
  if (::pipe(fds) != 0) throw Error("cannot start orvanta-cli");
  const pid_t pid = ::fork();
  if (pid < 0) throw Error("cannot start orvanta-cli");
  if (pid == 0) {
    const char* argv[] = {self.c_str(), "--peak-of",  ORVANTA_CLI,  "randomize",
                          "--paks",     paks.c_str(), "--settings", settings.c_str(),
                          "--seed",     "7",          nullptr};
    if (::chdir(work.c_str()) == 0 && ::dup2(fds[1], STDOUT_FILENO) >= 0) {
      ::execv(self.c_str(), const_cast<char* const*>(argv));
    }
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw Error("orvanta-cli randomize failed");
  }
  return std::stoull(text) * 1024;  // ru_maxrss counts KiB
}

void BM_RunMemory(benchmark::State& state) {
  const Setup& s = setup(static_cast<int>(state.range(0)));
  uint64_t peak = 0;
  for (auto _ : state) peak = std::max(peak, cliPeakBytes(s));
  const uint64_t tables = tableBytes(s);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["ceiling_MB"] = (2.0 * static_cast<double>(tables) + 30e6) / 1e6;
  state.counters["tables_MB"] = static_cast<double>(tables) / 1e6;
}
BENCHMARK(BM_RunMemory)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The floor's inputs: the compressed blocks of the eighteen table files, and the bytes of the
// files a run changes (taken from the patch archive of one run).
struct FloorInput {
  std::vector<Bytes> blocks;
  std::vector<Bytes> stored;  // entries kept uncompressed: reading them is a copy
  size_t inflatedBytes = 0;
  std::vector<Bytes> changed;
};

FloorInput floorInput(const Setup& s) {
  FloorInput in;
  {
    InWorkFolder here(s);
    runOnce(s);
  }
  ROM game(s.paks / "Orvanta-WindowsNoEditor.pak");
  for (const PakEntry* e : tableEntries(game)) {
    in.inflatedBytes += static_cast<size_t>(e->decompSize);
    for (const BlockRange& b : game.blocks(*e)) {
      Bytes raw(static_cast<size_t>(b.end - b.start));
      game.source().read(static_cast<uint64_t>(b.start), raw);
      (e->isComp != 0 ? in.blocks : in.stored).push_back(std::move(raw));
    }
  }
  ROM patch(s.root / "work" / "seed_7" / "rando_P.pak");
  for (const PakEntry& e : patch.entries()) in.changed.push_back(patch.readEntry(e));
  return in;
}

void BM_Floor_InflateDeflateHash(benchmark::State& state) {
  const Setup& s = setup(static_cast<int>(state.range(0)));
  const FloorInput in = floorInput(s);
  Bytes out(in.inflatedBytes + 65536);
  constexpr size_t kChunk = 65536;
  Bytes packed(compressBound(kChunk));
  size_t changedBytes = 0;
  for (const Bytes& file : in.changed) changedBytes += file.size();
  for (auto _ : state) {
    size_t at = 0;
    for (const Bytes& block : in.blocks) {
      uLongf room = static_cast<uLongf>(out.size() - at);
      if (uncompress(out.data() + at, &room, block.data(), static_cast<uLong>(block.size())) !=
          Z_OK) {
        state.SkipWithError("inflate failed");
        return;
      }
      at += room;
    }
    for (const Bytes& file : in.stored) {
      std::memcpy(out.data() + at, file.data(), file.size());
      at += file.size();
    }
    for (const Bytes& file : in.changed) {
      Sha1Stream sha;
      for (size_t pos = 0; pos < file.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, file.size() - pos);
        uLongf size = static_cast<uLongf>(packed.size());
        compress(packed.data(), &size, file.data() + pos, static_cast<uLong>(n));
        sha.update(ByteView(packed.data(), size));
      }
      benchmark::DoNotOptimize(sha.finish());
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["inflated_MiB"] = static_cast<double>(in.inflatedBytes) / (1 << 20);
  state.counters["changed_MiB"] = static_cast<double>(changedBytes) / (1 << 20);
}
BENCHMARK(BM_Floor_InflateDeflateHash)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--peak-of") {
    return orvanta::launchAndReportPeak(argv + 2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [scale, s] : orvanta::made) std::filesystem::remove_all(s.root);
  return 0;
}
