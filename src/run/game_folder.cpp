/*
 * Recognises a game's Paks folder and its edition, opens its archives, and words the advice for a
 * folder that was refused. checkPath gathers the archives by exact file name and sorts them, and
 * openGame relies on that order: the last path is the base archive, those before it are updates.
 * folderAdvice looks around a refused folder for the likeliest mistake. Directory walks use error
 * codes instead of exceptions, so an unreadable place shortens a search and does not end the
 * program.
 */
#include "run/game_folder.h"

#include <algorithm>
#include <filesystem>

#include "support/error.h"
#include "support/paths.h"
#include "support/utf8.h"
#include "tables/game_schema.h"

namespace orvanta {

const char* const kInvalidFolderLines[3] = {
    "The folder selected is invalid or does not contained the required paks.",
    "STEAM: ...\\ORVANTA\\Orvanta\\Content\\Paks",
    "SWITCH: ...\\RomFS\\ORVANTA v262144...\\Vessamir\\Content\\Paks",
};
const char* const kNotUtf8Line =
    "The folder's path is not valid UTF-8 text, so a run could not record it: rename the "
    "folders on the path to names in UTF-8 and choose it again.";
const char* const kIncompatibleLines[2] = {
    "Your game is incompatible with this randomizer.",
    "It has only been tested on Steam and Switch releases.",
};

namespace {

namespace fs = std::filesystem;

// Every "*.pak" below dir (dir itself included), as dir + "/" + the path below it, skipping
// names that begin with ".".
std::vector<std::string> findPaks(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  fs::recursive_directory_iterator it(pathFromUtf8(dir),
                                      fs::directory_options::skip_permission_denied, ec);
  // A folder that cannot be opened counts as one without archives; an error later in the walk
  // keeps what was found so far.
  if (ec) return found;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = utf8Of(it->path().filename());
    if (name.starts_with(".")) {
      // Skipping the entry alone would still let the walk go down into a hidden folder.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (name.size() > 4 && name.ends_with(".pak") && it->is_regular_file(ec)) {
      // The iterator's path is dir followed by the path below it; cut lexically, since the
      // browser's mounted files cannot be resolved (realpath fails there).
      found.push_back(dir + "/" + genericUtf8Of(it->path().lexically_relative(pathFromUtf8(dir))));
    }
  }
  return found;
}

std::string fileNameOf(const std::string& path) {
  // Cuts at either kind of separator; a path without one is already a file name.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> named(const std::vector<std::string>& paths, std::string_view name) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    // The whole name must match, upper and lower case included. Files of the same name in
    // different subfolders are all kept.
    if (fileNameOf(p) == name) out.push_back(p);
  }
  return out;
}

}  // namespace

std::string withoutTrailingSeparators(std::string path) {
  // "x/Paks//" becomes "x/Paks". A path made only of separators is left alone, so the root "/"
  // does not turn into an empty path. checkPath needs this done beforehand: after a closing "/"
  // its last piece would be empty and the folder refused.
  const size_t keep = path.find_last_not_of("/\\");
  if (keep != std::string::npos) path.resize(keep + 1);
  return path;
}

std::optional<GameFolder> checkPath(const std::string& path) {
  // Only "/" separates pieces here, and the last one must be exactly "Paks"; the name is tested
  // first, so another folder is refused without a walk through its files.
  const size_t cut = path.rfind('/');
  const std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
  if (last != "Paks") return std::nullopt;
  const std::vector<std::string> all = findPaks(path);
  GameFolder folder;
  folder.paks = named(all, schema::kPcEdition.baseArchive);
  folder.system = schema::kPcEdition.system;
  // The PC edition wins: the console names are looked for only when no PC base archive lies
  // anywhere below the folder.
  if (folder.paks.empty()) {
    folder.paks = named(all, schema::kConsoleEdition.baseArchive);
    const auto updates = named(all, schema::kConsoleEdition.updateArchive);
    folder.paks.insert(folder.paks.end(), updates.begin(), updates.end());
    folder.system = schema::kConsoleEdition.system;
  }
  if (folder.paks.empty()) return std::nullopt;
  // Descending order of the full paths decides which archive openGame takes as the base, namely
  // the last. It also makes the result independent of the order in which the file system lists
  // entries.
  std::sort(folder.paks.begin(), folder.paks.end(), std::greater<>());
  return folder;
}

namespace {

std::string lastPiece(const std::string& path) {
  const size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A "Paks" folder that checkPath takes, at most four levels below dir (a game's installation
// holds it at <project>/Content/Paks), looking at a bounded number of entries: a player may
// choose a whole drive.
std::optional<std::string> paksBelow(const std::string& dir) {
  constexpr size_t kMostEntries = 20000;
  std::error_code ec;
  fs::recursive_directory_iterator it(pathFromUtf8(dir),
                                      fs::directory_options::skip_permission_denied, ec);
  if (ec) return std::nullopt;
  size_t seen = 0;
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Every entry counts, files too, and the walk gives up at the 20001st; finding nothing
    // therefore does not prove that there is no Paks folder.
    if (ec || ++seen > kMostEntries) break;
    const std::string name = utf8Of(it->path().filename());
    if (!it->is_directory(ec)) continue;
    // Entries directly in dir have depth 0, so a folder at depth 3 is still looked at but not
    // entered: dir/a/b/c/Paks is found, one level deeper is not.
    if (name.starts_with(".") || it.depth() >= 3) it.disable_recursion_pending();
    if (name != "Paks") continue;
    const std::string below =
        dir + "/" + genericUtf8Of(it->path().lexically_relative(pathFromUtf8(dir)));
    if (checkPath(below)) return below;
    // checkPath has already searched this folder to its full depth, so going down into it could
    // find nothing more.
    it.disable_recursion_pending();
  }
  return std::nullopt;
}

// Whether dir itself holds an edition's base archive.
bool holdsBaseArchive(const std::string& dir) {
  std::error_code ec;
  // Looks directly in dir, not below it, and a missing file simply counts as not there.
  for (const auto& edition : {schema::kPcEdition, schema::kConsoleEdition}) {
    if (fs::is_regular_file(pathFromUtf8(dir) / std::string(edition.baseArchive), ec)) return true;
  }
  return false;
}

}  // namespace

// Meant for a path that checkPath refused, since the closing text says that the folder holds
// neither edition. The cases run from the most definite to the most general, and the first that
// fits answers.
std::string folderAdvice(const std::string& path) {
  std::error_code ec;
  if (!fs::is_directory(pathFromUtf8(path), ec)) {
    return "There is no folder " + shownName(path) + ": choose the game's Paks folder again.";
  }
  // Asked before the name test, so that a real Paks folder further down is preferred to renaming
  // the chosen one.
  if (const auto below = paksBelow(path)) {
    return "The game's archives are in a folder below it: choose " + shownName(*below) + ".";
  }
  const std::string last = lastPiece(path);
  if (last != "Paks" && holdsBaseArchive(path)) {
    return "The folder holds the game's archives but is named \"" + shownName(last) +
           "\": the program takes the game's own folder, named Paks. Rename the copy to Paks, "
           "or choose the game's folder.";
  }
  return message("The game's Paks folder holds ", schema::kPcEdition.baseArchive,
                 " (PC edition) or ", schema::kConsoleEdition.baseArchive, " and ",
                 schema::kConsoleEdition.updateArchive,
                 " (console edition); this folder holds neither: choose that folder.");
}

std::unique_ptr<ROM> openGame(const GameFolder& folder) {
  // The loop below looks one element ahead and back() needs an element, so an empty list must be
  // stopped here.
  require(!folder.paks.empty(), "no archive to open");
  std::vector<fs::path> updates;
  // Stops before the last path: of three paths the first two become updates, in their order, and
  // the third the base. A single path gives no updates.
  for (auto it = folder.paks.begin(); it + 1 != folder.paks.end(); ++it) {
    updates.push_back(pathFromUtf8(*it));
  }
  return std::make_unique<ROM>(pathFromUtf8(folder.paks.back()), updates);
}

}  // namespace orvanta
