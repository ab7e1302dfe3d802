// The engine of the web page: the library compiled to WebAssembly, run in a Web Worker. The
// worker calls the functions below through Module.ccall; each answers one JSON object as
// UTF-8 text and none throws. web/ENGINE_API.md is the contract with the page: where the
// player's files are mounted, what each call takes and answers. Progress lines of a run go to
// standard output, which the module hands to the worker line by line.
//
// Like the window, this front end only gathers input, calls run/ and reports what it answers.
#include <emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>  // mallinfo: the allocator's peak footprint (usmblks)
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "archive/rom.h"
#include "run/game_check.h"
#include "run/open_game.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "support/hjson.h"
#include "support/paths.h"
#include "support/random.h"
#include "support/release.h"
#include "support/resources.h"
#include "support/setting_keys.h"
#include "support/utf8.h"
#include "tables/game_schema.h"

namespace {

using orvanta::ordered_json;

// The game chosen last, kept open between runs as the window keeps it.
std::optional<orvanta::OpenedGame>& game() {
  static std::optional<orvanta::OpenedGame> opened;
  return opened;
}

const orvanta::GuiDescription& guiDescription() {
  static const orvanta::GuiDescription gui = orvanta::readGuiDescription();
  return gui;
}

const orvanta::SettingsCodeLayout& codeLayout() {
  static const orvanta::SettingsCodeLayout layout =
      orvanta::settingsCodeLayout(guiDescription().frames);
  return layout;
}

// The answer handed back to JavaScript, valid until the next call. Text that is no valid
// UTF-8 (an error naming a file by its raw bytes) is replaced rather than thrown on.
const char* answer(const ordered_json& value) {
  static std::string text;
  text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  return text.c_str();
}

// The files below folder (relative to the working directory), "/"-separated, in byte order.
ordered_json filesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(orvanta::genericUtf8Of(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A settings object handed over by the page, as a run or the code takes it.
orvanta::Settings settingsOf(const char* json) {
  orvanta::Settings settings = ordered_json::parse(json);
  orvanta::require(settings.is_object(), "the settings are not an object");
  return settings;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* orvanta_release() {
  return answer({{"release", orvanta::RELEASE}});
}

EMSCRIPTEN_KEEPALIVE const char* orvanta_description() {
  try {
    guiDescription();  // the description is gone through before the page draws it
    return answer(orvanta::readHjsonFile(orvanta::get_filename("json/gui.json")));
  } catch (const std::exception& e) {
    return answer({{"error", e.what()}});
  }
}

// The engine's memory, for the benchmark: the size of its WebAssembly memory (which only
// grows) and the most of it ever in use, the static data and the stack below the heap plus
// the allocator's peak footprint. The memory grows in steps, so the first can pass the second
// by up to one step.
EMSCRIPTEN_KEEPALIVE const char* orvanta_memory() {
  extern unsigned char __heap_base;
  const auto belowHeap = reinterpret_cast<uintptr_t>(&__heap_base);
  return answer({{"wasm", emscripten_get_heap_size()},
                 {"peak", uint64_t{belowHeap} + static_cast<uint32_t>(mallinfo().usmblks)}});
}

EMSCRIPTEN_KEEPALIVE const char* orvanta_random_seed() {
  return answer({{"seed", orvanta::drawSeed(orvanta::rng())}});
}

// Browse: the edition of the folder, its archives opened, then the reference data checked
// against the game, in the window's lines.
EMSCRIPTEN_KEEPALIVE const char* orvanta_open(const char* paksDir) {
  std::string systemName;  // as the window, set once the folder is recognised
  orvanta::GameOpening opening = orvanta::openGameFolder(
      paksDir, [&systemName](const orvanta::GameFolder& folder) { systemName = folder.system; });
  if (!opening.game) {
    ordered_json refused = {{"ok", false}, {"lines", opening.redLines}};
    if (opening.recognised) {
      std::cerr << opening.reason << std::endl;
      refused["system"] = systemName;
    }
    return answer(refused);
  }
  game() = std::move(opening.game);
  std::string checkLine;
  try {
    checkLine = orvanta::referenceDataErrors(*game()->rom);
  } catch (const std::exception& e) {
    checkLine = e.what();
  }
  return answer(
      {{"ok", true},
       {"edition", systemName == orvanta::schema::kConsoleEdition.system ? "console" : "pc"},
       {"system", systemName},
       {"lines", ordered_json::array({"Loading Paks....", "Done."})},
       {"check", checkLine}});
}

EMSCRIPTEN_KEEPALIVE const char* orvanta_code(const char* settingsJson) {
  try {
    return answer({{"code", orvanta::encodeSettingsCode(codeLayout(), settingsOf(settingsJson))}});
  } catch (const std::exception& e) {
    return answer({{"code", ""}, {"why", e.what()}});
  }
}

// Paste code: the mapping the code stands for, or the window's red line.
EMSCRIPTEN_KEEPALIVE const char* orvanta_decode(const char* code) {
  try {
    return answer({{"ok", true}, {"settings", orvanta::decodePastedCode(codeLayout(), code)}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"lines", ordered_json::array({e.what()})}});
  }
}

// Load settings: the page's current mapping (currentJson) preset from a settings file by the
// window's rules, with its warnings. Without a current mapping, from every switch off.
EMSCRIPTEN_KEEPALIVE const char* orvanta_preset(const char* settingsFileText,
                                                const char* currentJson) {
  ordered_json file;
  try {
    file = orvanta::parseHjson(settingsFileText);
    orvanta::require(file.is_object(), "the settings file does not hold an object");
  } catch (const std::exception& e) {
    return answer({{"error", e.what()}});
  }
  try {
    const orvanta::Settings current =
        currentJson != nullptr && *currentJson != '\0'
            ? settingsOf(currentJson)
            : orvanta::headlessSettings(guiDescription(), std::nullopt, 0);
    std::ostringstream warnings;
    const orvanta::Settings preset =
        orvanta::loadSettings(guiDescription(), current, file, warnings);
    ordered_json lineList = ordered_json::array();
    std::istringstream in(warnings.str());
    for (std::string line; std::getline(in, line);) lineList.push_back(line);
    return answer({{"settings", preset}, {"warnings", lineList}});
  } catch (const std::exception& e) {
    return answer({{"error", e.what()}});
  }
}

EMSCRIPTEN_KEEPALIVE const char* orvanta_randomize(const char* settingsJson) {
  if (!game()) {
    return answer({{"done", false}, {"error", "Must specify the path to your \"Paks\" folder"}});
  }
  orvanta::Settings settings;
  try {
    settings = settingsOf(settingsJson);
  } catch (const std::exception& e) {
    return answer({{"done", false}, {"error", e.what()}});
  }
  const orvanta::SeedRun run =
      orvanta::runSeed(*game()->rom, settings, codeLayout(), orvanta::rng(), std::cout);
  if (!run.done) return answer({{"done", false}, {"error", run.error}});
  try {
    const std::filesystem::path folder = orvanta::outputFolder(settings);
    return answer({{"done", true},
                   {"hash", run.hash},
                   {"code", run.code},
                   {"folder", orvanta::genericUtf8Of(folder)},
                   {"files", filesBelow(folder)}});
  } catch (const std::exception& e) {
    return answer({{"done", false}, {"error", e.what()}});
  }
}

}  // extern "C"

int main() {
  // The generator is seeded now, from the browser's cryptographic source, as the window's is
  // at start-up.
  orvanta::rng();
  // In the browser the engine works in /work, in memory (MEMFS). Under node (the tests) it
  // keeps the directory it was started in.
  if (!EM_ASM_INT({ return typeof process == 'object' && typeof require == 'function'; })) {
    ::mkdir("/work", 0755);
    if (::chdir("/work") != 0) std::cerr << "cannot enter /work" << std::endl;
  }
  return 0;
}
