// orvanta-cli: the engine without a window, for scripts, tests, benchmarks and modders.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "archive/pak_tools.h"
#include "archive/rom.h"
#include "run/batch.h"
#include "run/game_check.h"
#include "run/game_folder.h"
#include "run/open_game.h"
#include "run/presets.h"
#include "run/reference_derivation.h"
#include "sample/sample_game.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/utf8.h"

namespace {

int pakList(const std::string& archive) {
  orvanta::ROM rom{orvanta::pathFromUtf8(archive)};
  for (const auto& line : orvanta::listPak(rom)) std::cout << line << '\n';
  return 0;
}

// Faults go to standard output one per line, followed by their number, and the exit status is 1.
// An exception thrown while the archive is opened or checked is not caught here. It reaches the
// handler in main and ends as status 2, so a script can tell a faulty archive from one that could
// not be examined.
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
  // Without force a single fault ends the command here. With force the faults have still been
  // printed, and the command goes on to the refusals and the number of files written.
  if (!result.faults.empty() && !force) {
    std::cerr << archive << ": " << result.faults.size()
              << " faults, nothing written (--force writes every entry that can be read)"
              << std::endl;
    return 1;
  }
  for (const auto& refusal : result.refused) std::cerr << refusal << '\n';
  std::cout << result.written << " files written below " << out << std::endl;
  // A forced extraction of a faulty archive still answers 1, even when files were written. Status
  // 0 needs both lists to be empty.
  return result.refused.empty() && result.faults.empty() ? 0 : 1;
}

// Any edition other than "console" selects pc. The IsMember check in main lets only the two
// spellings through, so a new edition has to be added in both places.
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
  // The separators are unified before the end is trimmed. On Windows "C:\Game\Paks\" first becomes
  // "C:/Game/Paks/" and then "C:/Game/Paks".
  return orvanta::withoutTrailingSeparators(
      orvanta::genericUtf8Of(orvanta::pathFromUtf8(argument)));
}

// Goes through the game folder and the reference data a run there would use; every problem
// is one line. Exit status 0 without errors, 1 with any, 2 for no game folder.
int checkGameFolder(const std::string& paksArgument) {
  const auto check = orvanta::checkGame(paksFolder(paksArgument));
  if (!check) {
    for (const char* line : orvanta::kInvalidFolderLines) std::cerr << line << '\n';
    std::cerr << orvanta::folderAdvice(paksFolder(paksArgument)) << std::endl;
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

// Every whole-number option: read as the seed is, then handed on in plain decimal.
CLI::Validator wholeNumber(int64_t min, int64_t max) {
  // CLI11 runs a validator on the option's text before converting it to the bound variable, so
  // rewriting text here changes what the conversion sees. An empty return accepts the value and
  // any other string is the error message. The limits are captured by value because the validator
  // outlives this call.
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

// Derives the reference data files from the game's tables into out/json/. Refuses, before
// reading any table, when a file is there and force is off. Exit status 0 when written, 1 when
// refused or a table cannot be read as the rules need, 2 for no game folder (as randomize).
int referenceData(const std::string& paksArgument, const std::string& out, bool force) {
  // Opening happens outside the try block below. An exception from it therefore reaches main and
  // ends as status 2, while one from checking, deriving or writing ends as status 1.
  auto game = orvanta::openGameFolder(paksFolder(paksArgument), std::cerr);
  if (!game) return 2;
  // The pointer is borrowed. game owns the ROM and has to stay alive until the derivation is done.
  orvanta::ROM* rom = game->rom.get();
  try {
    const std::filesystem::path target = orvanta::pathFromUtf8(out);
    orvanta::checkReferenceTargets(target, force);
    // Everything is derived in memory before the first file is written, so a table that fails here
    // leaves the existing files as they were.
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
  std::string presetName;
  auto* presetOption = run->add_option("--preset", presetName,
                                       "a preset to preset from (orvanta-cli presets lists them)");
  presetOption->excludes(settingsOption)->excludes(codeOption);

  auto* presets = app.add_subcommand("presets", "List the presets: a name and what it sets");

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

  try {
    app.parse(static_cast<int>(wordPointers.size()), wordPointers.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 prints the message (or the help asked for, which is no error); every usage error
    // ends with status 2, whatever CLI11's own code for its kind.
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    if (list->parsed()) return pakList(archive);
    if (check->parsed()) return pakCheck(archive);
    if (extract->parsed()) return pakExtract(archive, outDir, force);
    if (sample->parsed()) return sampleGame(outDir, edition, scale);
    if (run->parsed()) {
      orvanta::RandomizeRequest request;
      request.paks = paksFolder(paks);
      request.settingsFile = settingsFile;
      if (codeOption->count() > 0) request.code = code;
      if (presetOption->count() > 0) request.preset = presetName;
      if (seedOption->count() > 0) request.seed = orvanta::parseWholeNumber(seedText);
      request.count = count;
      // A stop request (Ctrl-C) or a reader of the lines that quits ends the run cleanly: the
      // earlier output stays, and nothing of this run's.
      orvanta::platform::catchStopRequests();
      const int status = orvanta::randomizeGame(request, orvanta::rng(), std::cout, std::cerr);
      if (orvanta::platform::stopRequested()) orvanta::platform::endAsStopped();
      return status;
    }
    if (presets->parsed()) {
      for (const auto& preset : orvanta::readPresets()) {
        std::cout << preset.name << ": " << preset.description << '\n';
      }
      std::cout << std::flush;
      return 0;
    }
    if (checkGame->parsed()) return checkGameFolder(checkPaks);
    if (derive->parsed()) return referenceData(derivePaks, outDir, force);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << std::endl;
    return 2;
  }
  return 0;
}
