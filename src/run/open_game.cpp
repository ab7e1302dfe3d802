/*
 * Takes a folder's path through three gates, valid UTF-8, recognition and opening of the archives,
 * and returns at the first that fails with the texts for that refusal filled in. The game is
 * handed over only after the last gate, so its presence alone tells success. The printing overload
 * runs the other one without a callback and writes out the refusal.
 */
#include "run/open_game.h"

#include <iterator>

#include "support/utf8.h"

namespace orvanta {

GameOpening openGameFolder(const std::string& folder,
                           const std::function<void(const GameFolder&)>& onRecognised) {
  GameOpening opening;
  OpenedGame game;
  game.paks = withoutTrailingSeparators(folder);
  // The run records the folder in settings.json, which holds UTF-8 only: refused now, not
  // after a whole randomization.
  if (!validUtf8(game.paks)) {
    opening.redLines = {kNotUtf8Line};
    return opening;
  }
  std::optional<GameFolder> found = checkPath(game.paks);
  if (!found) {
    opening.redLines.assign(std::begin(kInvalidFolderLines), std::end(kInvalidFolderLines));
    opening.advice = folderAdvice(game.paks);
    return opening;
  }
  // Set before the archives are opened, so that a failure there is told apart: it carries a
  // reason, while an unrecognised folder carries advice.
  opening.recognised = true;
  game.folder = std::move(*found);
  if (onRecognised) onRecognised(game.folder);
  try {
    game.rom = openGame(game.folder);
  } catch (const std::exception& e) {
    opening.redLines.assign(std::begin(kIncompatibleLines), std::end(kIncompatibleLines));
    opening.reason = e.what();
    return opening;
  }
  opening.game = std::move(game);
  return opening;
}

std::optional<OpenedGame> openGameFolder(const std::string& folder, std::ostream& err) {
  GameOpening opening = openGameFolder(folder);
  if (!opening.game) {
    for (const std::string& line : opening.redLines) err << line << '\n';
    if (!opening.advice.empty()) err << opening.advice << '\n';
    if (opening.recognised) err << opening.reason << '\n';
    err << std::flush;
  }
  return std::move(opening.game);
}

}  // namespace orvanta
