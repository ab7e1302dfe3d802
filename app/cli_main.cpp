// orvanta-cli: the engine without a window, for scripts, tests, benchmarks and modders.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/pak_tools.h"
#include "archive/rom.h"
#include "run/game_check.h"
#include "run/game_folder.h"
#include "run/reference_derivation.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "sample/sample_game.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/resources.h"
#include "support/utf8.h"

namespace {

int pakList(const std::string& archive) {
  orvanta::ROM rom{orvanta::pathFromUtf8(archive)};
  for (const auto& line : orvanta::listPak(rom)) std::cout << line << '\n';
  return 0;
}

int pakCheck(const std::string& archive) {
  orvanta::ROM rom{orvanta::pathFromUtf8(archive)};
  const auto faults = orvanta::checkPak(rom);
  for (const auto& fault : faults) std::cout << fault << '\n';
  if (!faults.empty()) {
    std::cout << archive << ": " << faults.size() << " faults" << std::endl;
    return 1;
  }
  std::cout << archive << ": " << rom.entries().size() << " entries, no fault" << std::endl;
  return 0;
}

int pakExtract(const std::string& archive, const std::string& out, bool force) {
  orvanta::ROM rom{orvanta::pathFromUtf8(archive)};
  const auto result = orvanta::extractAll(rom, orvanta::pathFromUtf8(out), force);
  for (const auto& fault : result.faults) std::cerr << fault << '\n';
  if (!result.faults.empty() && !force) {
    std::cerr << archive << ": " << result.faults.size()
              << " faults, nothing written (--force writes every entry that can be read)"
              << std::endl;
    return 1;
  }
  for (const auto& refusal : result.refused) std::cerr << refusal << '\n';
  std::cout << result.written << " files written below " << out << std::endl;
  return result.refused.empty() && result.faults.empty() ? 0 : 1;
}

int sampleGame(const std::string& out, const std::string& edition, int scale) {
  const auto paks = orvanta::writeSampleGame(
      orvanta::pathFromUtf8(out),
      edition == "console" ? orvanta::Edition::console : orvanta::Edition::pc, scale);
  std::cout << orvanta::utf8Of(paks) << std::endl;
  return 0;
}

// A Paks folder as the command line takes it. The window's folder chooser hands "/"-separated
// paths on every system; a folder typed with Windows' own separators is taken the same way,
// and so is one with a separator at its end.
std::string paksFolder(const std::string& argument) {
  return orvanta::withoutTrailingSeparators(
      orvanta::genericUtf8Of(orvanta::pathFromUtf8(argument)));
}

// Goes through the game folder and the reference data a run there would use; every problem
// is one line. Exit status 0 without errors, 1 with any, 2 for no game folder.
int checkGameFolder(const std::string& paksArgument) {
  const auto check = orvanta::checkGame(paksFolder(paksArgument));
  if (!check) {
    for (const char* line : orvanta::kInvalidFolderLines) std::cerr << line << '\n';
    return 2;
  }
  for (const auto& line : check->report) std::cout << line << '\n';
  for (const auto& finding : check->findings) {
    std::cout << (finding.level == orvanta::Finding::Level::error ? "error: " : "warning: ")
              << finding.text << '\n';
  }
  const size_t errors = check->count(orvanta::Finding::Level::error);
  const size_t warnings = check->count(orvanta::Finding::Level::warning);
  std::cout << errors << (errors == 1 ? " error, " : " errors, ") << warnings
            << (warnings == 1 ? " warning" : " warnings") << std::endl;
  return errors == 0 ? 0 : 1;
}

// A seed as the command line takes it: a whole signed 64-bit number in decimal, nothing else
// (no empty text, no value past the range clamped to its end).
std::optional<int64_t> parseSeed(const std::string& text) {
  return orvanta::parseWholeNumber(text);
}

// Every whole-number option: read as the seed is, then handed on in plain decimal.
CLI::Validator wholeNumber(int64_t min, int64_t max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        const auto value = orvanta::parseWholeNumber(text, min, max);
        if (!value) return orvanta::notAWholeNumber(orvanta::shownName(text), min, max);
        text = std::to_string(*value);
        return "";
      },
      "INTEGER");
}

// Every path option: an empty one names no file or folder (it would quietly stand for the
// working directory, or for nothing).
const CLI::Validator kNonEmptyPath(
    [](std::string& text) -> std::string {
      return text.empty() ? "an empty path names nothing" : "";
    },
    "PATH");

// A game folder opened as Browse opens it.
struct OpenedGame {
  std::string paks;  // the folder as the settings record it
  orvanta::GameFolder folder;
  std::unique_ptr<orvanta::ROM> rom;
};

// The game in the Paks folder paksArgument, or nothing after printing Browse's red lines (the
// command then exits 2).
std::optional<OpenedGame> openGameFolder(const std::string& paksArgument) {
  OpenedGame game;
  game.paks = paksFolder(paksArgument);
  // The run records the folder in settings.json, which holds UTF-8 only: refused now, not
  // after a whole randomization.
  if (!orvanta::validUtf8(game.paks)) {
    std::cerr << orvanta::kNotUtf8Line << '\n';
    return std::nullopt;
  }
  auto folder = orvanta::checkPath(game.paks);
  if (!folder) {
    for (const char* line : orvanta::kInvalidFolderLines) std::cerr << line << '\n';
    return std::nullopt;
  }
  game.folder = std::move(*folder);
  try {
    game.rom = orvanta::openGame(game.folder);
  } catch (const std::exception& e) {
    for (const char* line : orvanta::kIncompatibleLines) std::cerr << line << '\n';
    std::cerr << e.what() << std::endl;
    return std::nullopt;
  }
  return game;
}

// Derives the reference data files from the game's tables into out/json/. Refuses, before
// reading any table, when a file is there and force is off. Exit status 0 when written, 1 when
// refused or a table cannot be read as the rules need, 2 for no game folder (as randomize).
int referenceData(const std::string& paksArgument, const std::string& out, bool force) {
  auto game = openGameFolder(paksArgument);
  if (!game) return 2;
  orvanta::ROM* rom = game->rom.get();
  try {
    const std::filesystem::path target = orvanta::pathFromUtf8(out);
    orvanta::checkReferenceTargets(target, force);
    const orvanta::ReferenceData data = orvanta::deriveReferenceData(*rom, std::cout);
    for (const auto& path : orvanta::writeReferenceData(data, target, force)) {
      std::cout << "Wrote " << orvanta::utf8Of(path) << '\n';
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  std::cout << "Fill in Region (and NPC, Location) by hand; the README says which fields are "
               "defaults."
            << std::endl;
  return 0;
}

}  // namespace

// What a player does in the window: choose the Paks folder, preset from a settings file or a
// settings code, pick the seed, press Randomize; count times, the seed one higher each time,
// on the game opened once.
int randomizeGame(const std::string& paksArgument, const std::string& settingsFile,
                  const std::optional<std::string>& code, const std::optional<int64_t>& seed,
                  int64_t count) {
  const orvanta::GuiDescription description = orvanta::readGuiDescription();
  const orvanta::ordered_json& gui = description.gui;
  const orvanta::SettingsCodeLayout& layout = description.layout;
  std::optional<orvanta::ordered_json> file;
  if (code) {
    try {
      file = orvanta::decodeSettingsCode(layout, *code);
    } catch (const orvanta::SettingsCodeError& e) {
      std::cerr << "error: " << e.what() << std::endl;
      return 2;
    }
  }
  auto game = openGameFolder(paksArgument);
  if (!game) return 2;
  orvanta::ROM* rom = game->rom.get();
  if (!settingsFile.empty()) file = orvanta::readSettingsFile(orvanta::pathFromUtf8(settingsFile));
  // The window draws a seed at start-up, before a settings file presets its own.
  const int64_t drawn = orvanta::rng().uniformInt(0, 100000000);
  orvanta::Settings settings = orvanta::headlessSettings(gui, file, drawn);
  settings[orvanta::keys::kSystem] = game->folder.system;
  settings[orvanta::keys::kRom] = game->paks;
  if (seed) settings[orvanta::keys::kSeed] = *seed;
  const int64_t first = orvanta::settingInt(settings, orvanta::keys::kSeed);
  if (first > INT64_MAX - (count - 1)) {
    std::cerr << "error: " << count << " seeds from " << first << " pass the largest seed, "
              << INT64_MAX << std::endl;
    return 2;
  }

  if (count == 1) {
    const orvanta::SeedRun run = orvanta::runSeed(*rom, std::move(settings), layout, std::cout);
    if (!run.done) {
      std::cout << "Randomizing failed." << std::endl;
      std::cerr << run.error << std::endl;
      return 1;
    }
    std::cout << "Randomizing...done! Good luck!\n"
              << "Seed hash: " << run.hash << std::endl;
    if (!run.code.empty()) std::cout << "Settings code: " << run.code << std::endl;
    if (run.code.empty()) std::cout << "No settings code: " << run.noCode << std::endl;
    return 0;
  }
  int64_t failures = 0;
  for (int64_t i = 0; i < count; ++i) {
    settings[orvanta::keys::kSeed] = first + i;
    const orvanta::SeedRun run = orvanta::runSeed(*rom, settings, layout, std::cout);
    const std::string folder = "seed_" + std::to_string(first + i);
    if (run.done) {
      std::cout << folder << ": Seed hash: " << run.hash;
      if (!run.code.empty()) std::cout << ", Settings code: " << run.code;
      if (run.code.empty()) std::cout << ", No settings code: " << run.noCode;
      std::cout << std::endl;
    } else {
      ++failures;
      std::cout << folder << ": Randomizing failed." << std::endl;
      std::cerr << folder << ": " << run.error << std::endl;
    }
  }
  if (failures > 0) {
    std::cout << failures << " of " << count << " seeds failed." << std::endl;
    return 1;
  }
  std::cout << "Randomizing...done! Good luck!" << std::endl;
  return 0;
}

int main(int argc, char** argv) {
  orvanta::platform::prepareConsole();
  const std::vector<std::string> words = orvanta::platform::commandLine(argc, argv);
  std::vector<const char*> wordPointers;
  for (const auto& word : words) wordPointers.push_back(word.c_str());

  CLI::App app{"Orvanta Randomizer command line"};
  app.require_subcommand(1);

  auto* pak = app.add_subcommand("pak", "Inspect a pak archive");
  pak->require_subcommand(1);
  std::string archive;
  std::string outDir;
  auto* list =
      pak->add_subcommand("list", "One line per entry: name, stored size, size, compression");
  list->add_option("ARCHIVE", archive, "the pak archive")->required()->check(kNonEmptyPath);
  auto* check = pak->add_subcommand("check", "Verify digests, inline headers and blocks");
  check->add_option("ARCHIVE", archive, "the pak archive")->required()->check(kNonEmptyPath);
  bool force = false;  // pak extract and reference-data
  auto* extract = pak->add_subcommand("extract", "Write every entry below a folder");
  extract->add_option("ARCHIVE", archive, "the pak archive")->required()->check(kNonEmptyPath);
  extract->add_option("--out", outDir, "target folder")->required()->check(kNonEmptyPath);
  extract->add_flag("--force", force,
                    "write every entry that can be read even when the archive has faults");

  auto* sample = app.add_subcommand("sample-game", "Write the sample game below a folder");
  std::string edition = "pc";
  int scale = 1;
  sample->add_option("--out", outDir, "target folder")->required()->check(kNonEmptyPath);
  sample->add_option("--edition", edition, "pc or console")
      ->check(CLI::IsMember({"pc", "console"}));
  sample->add_option("--scale", scale, "multiplies table sizes and other entries")
      ->check(wholeNumber(1, 100));

  auto* run = app.add_subcommand("randomize", "Randomize the game in a Paks folder");
  std::string paks;
  std::string settingsFile;
  std::string seedText;
  run->add_option("--paks", paks, "the game's Paks folder")->required()->check(kNonEmptyPath);
  auto* settingsOption =
      run->add_option("--settings", settingsFile, "a settings file to preset from")
          ->check(kNonEmptyPath);
  std::string code;
  auto* codeOption =
      run->add_option("--code", code, "a settings code to preset every setting and the seed from");
  int64_t count = 1;
  run->add_option("--count", count,
                  "run this many seeds, the seed and the ones after it, each into its folder")
      ->check(wholeNumber(1, 1000000));
  auto* seedOption = run->add_option("--seed", seedText,
                                     "the seed (default: the settings file's, else a random one)")
                         ->check(wholeNumber(INT64_MIN, INT64_MAX));
  codeOption->excludes(settingsOption)->excludes(seedOption);

  auto* checkGame = app.add_subcommand(
      "check", "Check a game folder and the reference data a run there would use");
  std::string checkPaks;
  checkGame->add_option("--paks", checkPaks, "the game's Paks folder")
      ->required()
      ->check(kNonEmptyPath);

  auto* derive = app.add_subcommand(
      "reference-data", "Derive the reference data files from a game's tables into FOLDER/json");
  std::string derivePaks;
  derive->add_option("--paks", derivePaks, "the game's Paks folder")
      ->required()
      ->check(kNonEmptyPath);
  derive->add_option("--out", outDir, "the folder to write json/ into")
      ->required()
      ->check(kNonEmptyPath);
  derive->add_flag("--force", force, "replace files that are already there");

  CLI11_PARSE(app, static_cast<int>(wordPointers.size()), wordPointers.data());
  try {
    if (list->parsed()) return pakList(archive);
    if (check->parsed()) return pakCheck(archive);
    if (extract->parsed()) return pakExtract(archive, outDir, force);
    if (sample->parsed()) return sampleGame(outDir, edition, scale);
    if (run->parsed()) {
      const std::optional<int64_t> seed =
          seedOption->count() > 0 ? parseSeed(seedText) : std::nullopt;
      return randomizeGame(paks, settingsFile,
                           codeOption->count() > 0 ? std::optional(code) : std::nullopt, seed,
                           count);
    }
    if (checkGame->parsed()) return checkGameFolder(checkPaks);
    if (derive->parsed()) return referenceData(derivePaks, outDir, force);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 2;
  }
  return 0;
}
