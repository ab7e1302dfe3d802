// Opening a chosen game folder for runs, as Browse and the command line both do it: the
// folder's text must be UTF-8 (runs record it in settings.json), it must be a "Paks" folder of
// an edition, and its archives must open. A refusal comes with the lines shown in red.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/rom.h"
#include "run/game_folder.h"

namespace orvanta {

// A game folder opened for runs.
struct OpenedGame {
  std::string paks;  // the folder as the settings record it
  GameFolder folder;
  std::unique_ptr<ROM> rom;
};

struct GameOpening {
  std::optional<OpenedGame> game;  // nothing when the folder was refused
  // Why it was refused, in the lines shown in red: kNotUtf8Line, kInvalidFolderLines, or
  // kIncompatibleLines when the folder was recognised but its archives did not open.
  std::vector<std::string> redLines;
  // What to do, the line below the red lines of a folder refused (folderAdvice).
  std::string advice;
  bool recognised = false;  // the folder is an edition's "Paks" folder
  std::string reason;       // the error of the archives that did not open
};

// Opens the game in the Paks folder text (separators at its end dropped). onRecognised is
// called once the folder is recognised, before its archives are opened (which may take a
// while). Throws nothing but what onRecognised throws.
GameOpening openGameFolder(const std::string& folder,
                           const std::function<void(const GameFolder&)>& onRecognised = {});

// The same, printing a refusal's red lines and then its advice or its reason to err.
std::optional<OpenedGame> openGameFolder(const std::string& folder, std::ostream& err);

}  // namespace orvanta
