// Stand-in for libFuzzer in normal builds: runs the target on every input of the corpus given
// with --corpus (the inputs kept from fuzzing, in name order), on its seeds, on every
// truncation of them, and on deterministic random mutations (bit flips, interesting values,
// inserted and removed bytes). Files named on the command line are replayed as they are, and
// nothing else runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_seeds.h"

namespace {

using Input = std::vector<uint8_t>;

size_t below(std::mt19937_64& gen, size_t n) { return n == 0 ? 0 : static_cast<size_t>(gen() % n); }

void run(const Input& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

Input readInput(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Input mutate(const Input& seed, std::mt19937_64& gen) {
  Input out = seed;
  const int edits = 1 + static_cast<int>(below(gen, 4));
  static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
  for (int e = 0; e < edits && !out.empty(); ++e) {
    const size_t at = below(gen, out.size());
    switch (below(gen, 6)) {
      case 0:
        out[at] ^= static_cast<uint8_t>(1u << below(gen, 8));
        break;
      case 1:
        out[at] = interesting[below(gen, sizeof interesting)];
        break;
      case 2: {  // a 4-byte field set to an extreme
        static const uint32_t values[] = {0, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 1u << 20};
        const uint32_t v = values[below(gen, 5)];
        for (size_t i = 0; i < 4 && at + i < out.size(); ++i)
          out[at + i] = static_cast<uint8_t>(v >> (8 * i));
        break;
      }
      case 3:
        out.insert(out.begin() + static_cast<long>(at), static_cast<uint8_t>(gen()));
        break;
      case 4:
        out.erase(out.begin() + static_cast<long>(at));
        break;
      default:
        out.resize(at);
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 2000;
  std::vector<std::string> files;
  std::vector<std::filesystem::path> corpus;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[++i])) {
        if (entry.is_regular_file()) corpus.push_back(entry.path());
      }
      std::sort(corpus.begin(), corpus.end());
    } else if (std::strcmp(argv[i], "--write-seeds") == 0 && i + 1 < argc) {
      // A starting corpus for libFuzzer: one file per seed.
      const std::string dir = argv[++i];
      const auto seeds = fuzzSeeds();
      for (size_t s = 0; s < seeds.size(); ++s) {
        std::ofstream out(dir + "/seed-" + std::to_string(s), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[s].data()),
                  static_cast<std::streamsize>(seeds[s].size()));
      }
      std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
      return 0;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  long ran = 0;
  if (!files.empty()) {
    for (const auto& f : files) {
      run(readInput(f));
      ++ran;
    }
    std::printf("%ld inputs ran\n", ran);
    return 0;
  }
  for (const auto& file : corpus) {
    run(readInput(file));
    ++ran;
  }
  const auto seeds = fuzzSeeds();
  std::mt19937_64 gen(20261215);
  for (const auto& seed : seeds) {
    run(seed);
    ++ran;
    // Every truncation of small seeds; an even spread of lengths for large ones.
    const size_t step = seed.size() <= 4096 ? 1 : seed.size() / 4096 + 1;
    for (size_t len = 0; len < seed.size(); len += step) {
      run(Input(seed.begin(), seed.begin() + static_cast<long>(len)));
      ++ran;
    }
  }
  for (long i = 0; i < iterations && !seeds.empty(); ++i) {
    run(mutate(seeds[below(gen, seeds.size())], gen));
    ++ran;
  }
  std::printf("%ld inputs ran: %zu of the corpus, the rest on %zu seeds\n", ran, corpus.size(),
              seeds.size());
  return 0;
}
