// orvanta-cli: the engine without a window, for scripts, tests, benchmarks and modders.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "archive/pak_tools.h"
#include "archive/rom.h"
#include "sample/sample_game.h"
#include "support/error.h"

namespace {

int pakList(const std::string& archive) {
  orvanta::ROM rom{std::filesystem::path(archive)};
  for (const auto& line : orvanta::listPak(rom)) std::cout << line << '\n';
  return 0;
}

int pakCheck(const std::string& archive) {
  orvanta::ROM rom{std::filesystem::path(archive)};
  const auto faults = orvanta::checkPak(rom);
  for (const auto& fault : faults) std::cout << fault << '\n';
  if (!faults.empty()) {
    std::cout << archive << ": " << faults.size() << " faults" << std::endl;
    return 1;
  }
  std::cout << archive << ": " << rom.entries().size() << " entries, no fault" << std::endl;
  return 0;
}

int pakExtract(const std::string& archive, const std::string& out) {
  orvanta::ROM rom{std::filesystem::path(archive)};
  const auto result = orvanta::extractAll(rom, out);
  for (const auto& refusal : result.refused) std::cerr << refusal << '\n';
  std::cout << result.written << " files written below " << out << std::endl;
  return result.refused.empty() ? 0 : 1;
}

int sampleGame(const std::string& out, const std::string& edition, int scale) {
  const auto paks = orvanta::writeSampleGame(
      out, edition == "console" ? orvanta::Edition::console : orvanta::Edition::pc, scale);
  std::cout << paks.string() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Orvanta Randomizer command line"};
  app.require_subcommand(1);

  auto* pak = app.add_subcommand("pak", "Inspect a pak archive");
  pak->require_subcommand(1);
  std::string archive;
  std::string outDir;
  auto* list =
      pak->add_subcommand("list", "One line per entry: name, stored size, size, compression");
  list->add_option("ARCHIVE", archive, "the pak archive")->required();
  auto* check = pak->add_subcommand("check", "Verify digests, inline headers and blocks");
  check->add_option("ARCHIVE", archive, "the pak archive")->required();
  auto* extract = pak->add_subcommand("extract", "Write every entry below a folder");
  extract->add_option("ARCHIVE", archive, "the pak archive")->required();
  extract->add_option("--out", outDir, "target folder")->required();

  auto* sample = app.add_subcommand("sample-game", "Write the sample game below a folder");
  std::string edition = "pc";
  int scale = 1;
  sample->add_option("--out", outDir, "target folder")->required();
  sample->add_option("--edition", edition, "pc or console")
      ->check(CLI::IsMember({"pc", "console"}));
  sample->add_option("--scale", scale, "multiplies table sizes and other entries")
      ->check(CLI::Range(1, 100));

  CLI11_PARSE(app, argc, argv);
  try {
    if (list->parsed()) return pakList(archive);
    if (check->parsed()) return pakCheck(archive);
    if (extract->parsed()) return pakExtract(archive, outDir);
    if (sample->parsed()) return sampleGame(outDir, edition, scale);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 2;
  }
  return 0;
}
