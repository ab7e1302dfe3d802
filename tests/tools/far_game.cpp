// far-game DIR [GIB]: writes the PC edition of the sample game below DIR with its archive's
// data placed past GIB GiB (4 by default, plus a few bytes so that no position is round), a
// sparse file. Prints the Paks folder. For the engine's tests and benchmarks outside the test
// program (the web engine under node).
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "far_archive.h"
#include "sample/sample_game.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: far-game DIR [GIB]" << std::endl;
    return 2;
  }
  const uint64_t gib = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 4;
  const orvanta::SampleGame game = orvanta::buildSampleGame(orvanta::Edition::pc, 1, 300);
  const std::filesystem::path paks = std::filesystem::path(argv[1]) / game.paksFolder;
  std::filesystem::create_directories(paks);
  const auto& archive = game.archives.front();
  orvanta::testing::writeFarArchive(archive.bytes, (gib << 30) + 12345, paks / archive.fileName);
  std::cout << paks.string() << std::endl;
  return 0;
}
