/*
 * Turns one request into one or more seed runs and an exit status. randomizeGame chooses where the
 * settings come from, opens the game and completes the settings; runBatch checks the seed range,
 * then passes a single seed to runOne or counts upward itself. All runs share the opened game and
 * the generator. Status 0 means every seed ran and the output arrived, 1 that a seed did not
 * finish or the last lines were lost, and 2 that the request was refused or an exception ended it.
 */
#include "run/batch.h"

#include <cstdint>
#include <utility>

#include "run/presets.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/resources.h"
#include "support/setting_keys.h"
#include "support/utf8.h"

namespace orvanta {

Settings runSettings(const GuiDescription& gui, const std::optional<ordered_json>& file,
                     const OpenedGame& game, const std::optional<int64_t>& seed, Random& random,
                     std::ostream& warnings) {
  // Drawn even when the request names a seed, so the generator advances here either way.
  const int64_t drawn = drawSeed(random);
  Settings settings = headlessSettings(gui, file, drawn, warnings);
  settings[keys::kSystem] = game.folder.system;
  settings[keys::kRom] = game.paks;
  // Set last, so the request's seed wins over both the settings file's and the drawn one.
  if (seed) settings[keys::kSeed] = *seed;
  return settings;
}

namespace {

// The status of a request whose seeds all ran: 0 when its last lines were written too; else
// 1, saying so on err.
int linesWritten(std::ostream& out, std::ostream& err) {
  try {
    checkLinesArrive(out);
    return 0;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << std::endl;
    return 1;
  }
}

int runOne(OpenedGame& game, Settings settings, const SettingsCodeLayout& layout, Random& random,
           std::ostream& out, std::ostream& err) {
  const SeedRun run =
      runSeed(*game.rom, std::move(settings), layout, random, out, {}, RunLines::mustArrive);
  if (!run.done) {
    out << kRunFailedLine << std::endl;
    err << run.error << std::endl;
    return 1;
  }
  out << kRunDoneLine << '\n' << seedHashLine(run.hash) << std::endl;
  if (!run.code.empty()) out << "Settings code: " << run.code << std::endl;
  if (run.code.empty()) out << "No settings code: " << run.noCode << std::endl;
  return linesWritten(out, err);
}

int runBatch(OpenedGame& game, Settings settings, const SettingsCodeLayout& layout, int64_t count,
             Random& random, std::ostream& out, std::ostream& err) {
  const int64_t first = settingInt(settings, keys::kSeed);
  // Compares without computing the last seed, which could overflow. From INT64_MAX - 2, a count of
  // 3 passes and 4 is refused.
  if (first > INT64_MAX - (count - 1)) {
    err << "error: " << count << " seeds from " << first << " pass the largest seed, " << INT64_MAX
        << std::endl;
    return 2;
  }
  if (emDrawIsUnseeded(settings)) out << kEMNotReproducibleLine << std::endl;
  if (count == 1) return runOne(game, std::move(settings), layout, random, out, err);
  int64_t failures = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (platform::stopRequested()) {
      // The seeds not started count as failed: none of them has its folder.
      failures += count - i;
      break;
    }
    settings[keys::kSeed] = first + i;
    // settings is copied here, not moved as in runOne, because the next seed needs it again.
    const SeedRun run = runSeed(*game.rom, settings, layout, random, out, {}, RunLines::mustArrive);
    const std::string folder = outputFolderName(first + i);
    if (run.done) {
      out << folder << ": " << seedHashLine(run.hash);
      if (!run.code.empty()) out << ", Settings code: " << run.code;
      if (run.code.empty()) out << ", No settings code: " << run.noCode;
      out << std::endl;
    } else {
      ++failures;
      out << folder << ": " << kRunFailedLine << std::endl;
      err << folder << ": " << run.error << std::endl;
    }
  }
  // A failed seed does not end the loop; it only decides the closing line and the status.
  if (failures > 0) {
    out << failures << " of " << count << " seeds failed." << std::endl;
    return 1;
  }
  out << kRunDoneLine << std::endl;
  return linesWritten(out, err);
}

}  // namespace

int randomizeGame(const RandomizeRequest& request, Random& random, std::ostream& out,
                  std::ostream& err) {
  try {
    const GuiDescription gui = readGuiDescription();
    const SettingsCodeLayout layout = settingsCodeLayout(gui.frames);
    std::optional<ordered_json> file;
    if (request.code) {
      // Caught here so that a bad code is reported before the game folder is opened.
      try {
        file = decodePastedCode(layout, *request.code);
      } catch (const SettingsCodeError& e) {
        err << "error: " << e.what() << std::endl;
        return 2;
      }
    }
    if (request.preset) {
      const std::vector<Preset> presets = readPresets();
      const Preset* preset = findPreset(presets, *request.preset);
      if (preset == nullptr) {
        err << "error: --preset: no preset is named \"" << shownName(*request.preset) << "\"; "
            << presetNames(presets) << std::endl;
        return 2;
      }
      file = presetMapping(gui, *preset, err);
    }
    std::optional<OpenedGame> game = openGameFolder(request.paks, err);
    if (!game) return 2;
    // The last source assigned wins: a settings file replaces a preset, and a preset replaces a
    // code. They are not merged.
    if (!request.settingsFile.empty()) file = readSettingsFile(pathFromUtf8(request.settingsFile));
    Settings settings = runSettings(gui, file, *game, request.seed, random, err);
    return runBatch(*game, std::move(settings), layout, request.count, random, out, err);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << std::endl;
    return 2;
  }
}

}  // namespace orvanta
