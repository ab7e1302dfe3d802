// Recognising the game's edition from a chosen "Paks" folder and opening its archives, as the
// window's Browse button and the command line both do.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/rom.h"

namespace orvanta {

struct GameFolder {
  std::string system;             // the edition's word: schema::kPcEdition's or kConsoleEdition's
  std::vector<std::string> paks;  // the archives found, in descending code-point order
};

// A chosen folder as the program keeps and records it: separators at its end, which shell
// completion adds, are dropped (a path of separators only is kept as it is).
std::string withoutTrailingSeparators(std::string path);

// The edition of the folder at path and its archives, or nothing when the folder is no
// "Paks" folder holding the edition's archives. path is split at "/" only; its last piece must
// be exactly "Paks". Files and folders whose names begin with "." are not searched.
std::optional<GameFolder> checkPath(const std::string& path);

// What to do about a folder that checkPath rejects, in one line: choose the Paks folder that a
// folder holds below it (named), a copy of the archives in a folder not named "Paks" (the
// program takes only that name), or which archives the folder should hold.
std::string folderAdvice(const std::string& path);

// Opens the archives: the last (lowest-sorting) path is the base archive, the others, in
// descending order, its update archives. Throws when any archive cannot be opened.
std::unique_ptr<ROM> openGame(const GameFolder& folder);

// The lines shown in red for a folder that checkPath rejects, and for a game that fails to
// open.
extern const char* const kInvalidFolderLines[3];
extern const char* const kIncompatibleLines[2];
// The red line for a chosen folder whose path is not valid UTF-8 (a Latin-1 name, say): runs
// record the folder in settings.json, which holds UTF-8 only, so it is refused up front.
extern const char* const kNotUtf8Line;

}  // namespace orvanta
