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
#include <chrono>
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
#include "run/form_session.h"
#include "run/game_check.h"
#include "run/open_game.h"
#include "run/progress.h"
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

// The presets the page offers, read once.
const std::vector<orvanta::Preset>& presets() {
  static const std::vector<orvanta::Preset> shipped = orvanta::readPresets();
  return shipped;
}

// The settings form the page draws. The page cannot write into the game folder: its copy
// switch stays off.
orvanta::FormSession& form() {
  static orvanta::FormSession session(guiDescription(), orvanta::drawSeed(orvanta::rng()), false);
  return session;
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

ordered_json linesOf(const std::vector<orvanta::FormLine>& lines) {
  ordered_json list = ordered_json::array();
  for (const orvanta::FormLine& line : lines) list.push_back({line.colour, line.text});
  return list;
}

// An action's answer: the form's state after it, and its lines (a refused action's red line).
template <typename Action>
const char* formAnswer(Action action) {
  std::vector<orvanta::FormLine> lines;
  bool ok = true;
  try {
    lines = action();
  } catch (const std::exception& e) {
    ok = false;
    lines = {{e.what(), "red"}};
  }
  try {
    ordered_json state = form().state();
    state["presets"] = ordered_json::array();
    for (const orvanta::Preset& preset : presets()) {
      state["presets"].push_back({{"name", preset.name}, {"description", preset.description}});
    }
    return answer({{"ok", ok}, {"form", std::move(state)}, {"lines", linesOf(lines)}});
  } catch (const std::exception& e) {  // a description that does not read
    return answer({{"ok", false}, {"lines", linesOf({{e.what(), "red"}})}});
  }
}

// A file's size as the page tells it, a JavaScript number.
uint64_t sizeOf(double size) {
  return size >= 0 && size < 1.8e19 ? static_cast<uint64_t>(size) : UINT64_MAX;
}

// What an action names: its text field, or a refusal naming the field.
std::string textOf(const ordered_json& action, const char* name) {
  const auto it = action.find(name);
  orvanta::require(it != action.end() && it->is_string(), "the action has no text \"", name, "\"");
  return it->get<std::string>();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* orvanta_release() {
  return answer({{"release", orvanta::RELEASE}});
}

// The form's state, and each of the player's actions on it (ENGINE_API.md lists them).
EMSCRIPTEN_KEEPALIVE const char* orvanta_form(const char* actionJson) {
  return formAnswer([actionJson]() -> std::vector<orvanta::FormLine> {
    const ordered_json action = ordered_json::parse(actionJson);
    const std::string what = textOf(action, "do");
    orvanta::FormSession& session = form();
    if (what == "state") return {};
    if (what == "tick") {
      session.tick(textOf(action, "key"));
    } else if (what == "choose") {
      session.choose(textOf(action, "key"), textOf(action, "value"));
    } else if (what == "number") {
      session.setNumber(textOf(action, "key"), textOf(action, "text"));
    } else if (what == "step") {
      orvanta::require(action.contains("by") && action["by"].is_number_integer(),
                       "the action has no whole number \"by\"");
      session.step(textOf(action, "key"), action["by"].get<int64_t>());
    } else if (what == "seed") {
      session.typeSeed(textOf(action, "text"));
    } else if (what == "randomSeed") {
      session.typeSeed(std::to_string(orvanta::drawSeed(orvanta::rng())));
    } else if (what == "code") {
      return session.presetFromCode(textOf(action, "text"));
    } else if (what == "preset") {
      const std::string name = textOf(action, "name");
      const orvanta::Preset* preset = orvanta::findPreset(presets(), name);
      orvanta::require(preset != nullptr, "no preset \"", name,
                       "\": ", orvanta::presetNames(presets()));
      return session.presetFromPreset(*preset);
    } else {
      throw orvanta::Error("no action \"" + what + "\"");
    }
    return {};
  });
}

// Load settings: the file's bytes (length of them at bytes), read as the command line reads a
// settings file.
EMSCRIPTEN_KEEPALIVE const char* orvanta_form_file(const char* name, const char* bytes,
                                                   size_t length) {
  return formAnswer([&] { return form().presetFromFile(name, std::string_view(bytes, length)); });
}

// Whether a text file of size bytes would be read at all, asked before the page reads it: a
// settings file refused answers the form with the line "Cannot load" gives, reference data the
// reader's refusal.
EMSCRIPTEN_KEEPALIVE const char* orvanta_form_file_size(const char* name, double size) {
  return formAnswer([&]() -> std::vector<orvanta::FormLine> {
    try {
      orvanta::checkTextSize(name, sizeOf(size));
    } catch (const std::exception& e) {
      throw orvanta::Error(orvanta::cannotLoadLine(name, e.what()));
    }
    return {};
  });
}

EMSCRIPTEN_KEEPALIVE const char* orvanta_reference_size(const char* name, double size) {
  try {
    orvanta::checkTextSize(name, sizeOf(size));
    return answer({{"ok", true}});
  } catch (const std::exception& e) {
    return answer({{"ok", false}, {"lines", ordered_json::array({e.what()})}});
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

// Browse: the edition of the folder, its archives opened, then the reference data checked
// against the game, in the window's lines. "Loading Paks...." is printed as soon as the folder
// is recognised, so that the page shows it while the archives open. A folder that is no game
// folder leaves no game, as its path is emptied; a game that fails to open keeps the one
// before, as the window does.
EMSCRIPTEN_KEEPALIVE const char* orvanta_open(const char* paksDir) {
  std::string systemName;  // as the window, set once the folder is recognised
  orvanta::GameOpening opening =
      orvanta::openGameFolder(paksDir, [&systemName](const orvanta::GameFolder& folder) {
        systemName = folder.system;
        std::cout << "Loading Paks...." << std::endl;
      });
  if (!opening.game) {
    if (opening.recognised) {
      // As the window: the edition is set, the game loaded before and its folder stay.
      form().setSystem(systemName);
    } else {
      form().setRom("");
      game().reset();
    }
    ordered_json refused = {
        {"ok", false}, {"loaded", game().has_value()}, {"lines", opening.redLines}};
    if (!opening.advice.empty()) refused["advice"] = opening.advice;
    if (opening.recognised) {
      refused["system"] = systemName;
      refused["reason"] = opening.reason;
    }
    return answer(refused);
  }
  game() = std::move(opening.game);
  form().setSystem(systemName);
  form().setRom(paksDir);
  std::string checkLine;
  try {
    checkLine = orvanta::referenceDataErrors(*game()->rom);
  } catch (const std::exception& e) {
    checkLine = e.what();
  }
  return answer(
      {{"ok", true},
       {"loaded", true},
       {"edition", systemName == orvanta::schema::kConsoleEdition.system ? "console" : "pc"},
       {"system", systemName},
       {"lines", ordered_json::array({"Loading Paks....", "Done."})},
       {"check", checkLine}});
}

// Randomize: one run with the form's settings as they stand.
EMSCRIPTEN_KEEPALIVE const char* orvanta_randomize() {
  if (!game()) {
    return answer({{"done", false}, {"error", "Must specify the path to your \"Paks\" folder"}});
  }
  orvanta::Settings settings;
  try {
    settings = form().snapshot();
  } catch (const std::exception& e) {
    // A seed that is no whole number starts nothing: its red line, as the command line's.
    return answer({{"done", false}, {"refused", ordered_json::array({e.what()})}});
  }
  // Each step as it begins goes to the worker's onStep (ENGINE_API.md), which posts it to the
  // page while the run goes on.
  const auto start = std::chrono::steady_clock::now();
  const auto onStep = [&start](const orvanta::RunStep& step) {
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const std::string line = orvanta::progressLine(step, seconds.count());
    EM_ASM(
        {
          if (Module.onStep) Module.onStep($0, $1, UTF8ToString($2), UTF8ToString($3));
        },
        step.index, step.count, step.name.c_str(), line.c_str());
  };
  const orvanta::SeedRun run =
      orvanta::runSeed(*game()->rom, settings, form().layout(), orvanta::rng(), std::cout, onStep);
  if (!run.done) return answer({{"done", false}, {"error", run.error}});
  try {
    const std::filesystem::path folder = orvanta::outputFolder(settings);
    // The lines a front end shows under the result (the command line prints them before it).
    ordered_json notes = ordered_json::array();
    if (orvanta::emDrawIsUnseeded(settings))
      notes.push_back(std::string(orvanta::kEMNotReproducibleLine));
    return answer({{"done", true},
                   {"hash", run.hash},
                   {"code", run.code},
                   {"notes", std::move(notes)},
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
