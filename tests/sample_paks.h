// The sample game of an edition written to disk once per test program, for tests that open it
// as a player's game folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "sample/sample_game.h"

namespace orvanta::testing {

// The Paks folder of the sample game (scale 1), below a temporary folder named by tag and the
// process. The game is written on the first call for an edition; it stays for the process.
inline const std::filesystem::path& samplePaks(Edition edition, const std::string& tag) {
  static std::map<Edition, std::filesystem::path> written;
  auto it = written.find(edition);
  if (it == written.end()) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("orvanta-" + tag + "-" + std::to_string(getpid())) /
                                      (edition == Edition::pc ? "pc" : "console");
    const SampleGame game = buildSampleGame(edition, 1, 300);
    for (const auto& archive : game.archives) {
      std::filesystem::create_directories(dir / game.paksFolder);
      std::ofstream(dir / game.paksFolder / archive.fileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(archive.bytes.data()),
                 static_cast<std::streamsize>(archive.bytes.size()));
    }
    it = written.emplace(edition, dir / game.paksFolder).first;
  }
  return it->second;
}

}  // namespace orvanta::testing
