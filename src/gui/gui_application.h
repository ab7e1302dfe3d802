// The program's window: the Folder frame (choosing the game's Paks folder), the Seed frame,
// the notebook with the settings tab built from the GUI description, and the status area.
// Everything runs on the thread that built the window, inside the Tk event loop.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/rom.h"
#include "gui/tcl.h"
#include "gui/tk_surface.h"
#include "gui/tooltip.h"
#include "run/game_folder.h"
#include "run/presets.h"
#include "run/seed_run.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "support/hjson.h"
#include "support/random.h"

namespace orvanta {

extern const std::string MAIN_TITLE;
// The tooltip of "Browse ...", nine lines.
extern const std::string kBrowseHelp;

// The window's scale on a display of dotsPerInch: the nearest quarter step (as the systems
// offer them: 1.25, 1.5, 2), and never below 1.0, the scale of the layout's own figures.
double displayScale(double dotsPerInch);

class GuiApplication {
 public:
  // Reads the GUI description "json/gui.json" (through get_filename) before anything of the
  // window exists, opens the window, builds it, then presets it from the settings file's
  // mapping (every switch off without one). Throws when the description cannot be read or
  // lacks what the window needs, when a settings file holds no object, or when Tk cannot open
  // a window; nothing has been shown then. The layout is drawn at scale, or at the display's
  // (displayScale of its dots per inch) without one.
  explicit GuiApplication(const std::optional<ordered_json>& file = std::nullopt,
                          std::optional<double> scale = std::nullopt);
  ~GuiApplication();
  GuiApplication(const GuiApplication&) = delete;
  GuiApplication& operator=(const GuiApplication&) = delete;

  // Runs the event loop until the window is closed.
  void mainloop();

  // "Browse ...": chooses the Paks folder, recognises the edition and opens the archives.
  void getPakPath();
  // The edition of path and its archives (descending order); sets "system" when it finds one.
  std::optional<GameFolder> checkPath(const std::string& path);
  // "Random Seed": a seed in the seed range of run/seed_run.h from the process's generator.
  void randomSeed();
  // "Randomize": one run with a snapshot of every setting.
  void randomize();
  // "Open spoiler", shown after a run that wrote spoiler.html: opens the page in the system's
  // browser (platform::openWithSystem); a red line says why when that fails.
  void openSpoiler();
  // "Copy": the settings code onto the clipboard.
  void copyCode();
  // "Paste code": presets every setting of the code and the seed from the clipboard's code.
  // A text that is no code of this release shows why in red and changes nothing.
  void pasteCode();
  // "Load settings ...": presets the window from a settings file as start-up does (the game
  // folder, its edition and the release stay); its warnings show as red status lines. Cancel
  // and a file that does not read change nothing.
  void loadSettings();
  // The presets' chooser: presets the window from the preset named name as the command line's
  // --preset does (every switch of the tab off, then the preset's; the game folder, the copy
  // switch and the seed stay).
  void choosePreset(const std::string& name);
  // "Save settings ...": writes every setting as it is now into a settings file chosen in a
  // file dialog, the player's own preset ("Load settings ..." chooses it again). Cancel
  // writes nothing; a file that cannot be written shows why in red.
  void saveSettings();
  // "Open folder", shown after a successful run: opens the run's output folder as "Open
  // spoiler" opens its page.
  void openFolder();
  // "Copy hash", shown after a successful run: the seed hash's five words onto the clipboard.
  void copyHash();
  // The settings code of the switches and the seed as they are now; empty while they hold
  // something no code carries (a seed field that is no number).
  std::string code();
  // Adds a status label in "blue" or "red" at row of the status area and draws it at once.
  void bottomLabel(const std::string& text, const std::string& colour, int row);
  // Removes every status label, the last added first, and draws the window at once.
  void clearBottomLabels();
  // The start of text, cut between characters and ended by an ellipsis, that is at most
  // pixels wide in the status labels' font; text itself when it fits.
  std::string fitted(const std::string& text, int pixels);
  // How wide a status line may be: the window's start width less a margin (a figure of the
  // layout, drawn at the display's scale).
  static constexpr int kStatusWidth = 700;
  // The tooltip of the red line that gives a failed run's reason, or the reference data's
  // errors found after Browse, while it is shown.
  const CreateToolTip* failureTip() const { return failureTip_.get(); }

  Tcl& tcl() { return *tcl_; }
  TkSurface& surface() { return surface_; }
  // The loaded archives; null until a Browse succeeds.
  ROM* rom() const { return rom_.get(); }
  // The status labels shown, in the order they were added.
  const std::vector<std::string>& warnings() const { return warnings_; }

  // The folder chooser: the chosen folder, or nothing when the player cancels. Tk's chooser
  // unless replaced.
  std::function<std::optional<std::string>()> chooseFolder;
  // The settings file chooser: the chosen file, or nothing when the player cancels. Tk's
  // chooser unless replaced.
  std::function<std::optional<std::string>()> chooseSettingsFile;
  // The file chooser of "Save settings ...": the chosen file, or nothing when the player
  // cancels. Tk's chooser unless replaced.
  std::function<std::optional<std::string>()> chooseSaveFile;
  // Where runs print their lines.
  std::ostream* out = &std::cout;

  // Window paths.
  const std::string master = ".";
  const std::string folderFrame = ".folder";
  const std::string pathDisplay = ".folder.path";
  const std::string browseBtn = ".folder.browse";
  const std::string copyBtn = ".folder.copy";
  const std::string seedFrame = ".seed";
  const std::string seedBox = ".seed.box";
  const std::string randomSeedBtn = ".seed.random";
  const std::string randomizeBtn = ".seed.randomize";
  const std::string shareFrame = ".share";
  const std::string codeDisplay = ".share.code";
  const std::string copyCodeBtn = ".share.copy";
  const std::string pasteCodeBtn = ".share.paste";
  const std::string loadSettingsBtn = ".share.load";
  const std::string presetLabel = ".share.presetlabel";
  const std::string presetBox = ".share.preset";
  const std::string saveSettingsBtn = ".share.save";
  const std::string notebook = ".notebook";
  const std::string settingsTab = ".notebook.settings";
  const std::string canvas = ".status";
  // While a run goes: its progress bar and the line naming its step.
  const std::string progressBar = ".status.progress";
  const std::string progressStep = ".status.step";
  // After a successful run: the output folder and the buttons beside it.
  const std::string resultFrame = ".status.result";
  const std::string outputDisplay = ".status.result.folder";
  const std::string copyHashBtn = ".status.result.hash";
  const std::string folderBtn = ".status.result.open";
  const std::string spoilerBtn = ".status.result.spoiler";
  // The Tcl variables of the progress bar's value and of its step line.
  const std::string& progressValueVariable() const { return progressValue_; }
  const std::string& progressStepVariable() const { return progressText_; }

 private:
  void build(const std::optional<ordered_json>& file, std::optional<double> scale);
  void initialize_gui();

  void buildShareFrame();
  void buildPresetRow();
  // The progress bar and its step line, drawn between the steps of a run.
  void showProgress(const RunStep& step);
  // The output folder with its buttons, after a successful run.
  void showResult(const SeedRun& run);
  // text on one line, shortened to fit a status line.
  std::string statusLine(const std::string& text);
  // A settings file's or preset's warning lines in red below the first status line.
  void showWarnings(const std::string& text);
  // Opens path in the system's program for it; a red line starting with problem says why not.
  void openShown(const std::filesystem::path& path, const std::string& problem);
  // How wide the output folder's line may be, beside its buttons.
  static constexpr int kOutputFolderWidth = 380;
  // The status row of the line that says why a folder or page would not open.
  static constexpr int kOpenerProblemRow = 4;
  // Shows text in red on row 0 (whole in its tooltip when shortened), after clearing.
  void showProblem(const std::string& text);

  const GuiDescription gui_;
  const SettingsCodeLayout layout_;
  std::unique_ptr<Tcl> tcl_;
  TkSurface surface_;

 public:
  // Every setting of the window, in creation order; the snapshot a run receives.
  SettingsForm settings;

 private:
  std::unique_ptr<ROM> rom_;
  // The process's one generator, which "Random Seed" and every run draw from.
  Random& random_ = rng();
  std::vector<std::string> warnings_;
  std::unique_ptr<CreateToolTip> failureTip_;
  std::unique_ptr<CreateToolTip> folderTip_;  // the output folder's whole path
  std::string codeVariable_;                  // the Tcl variable the code display shows
  std::filesystem::path spoilerPage_;         // the last run's spoiler.html
  std::filesystem::path outputFolder_;        // the last successful run's folder
  std::string hash_;                          // and its seed hash
  std::vector<Preset> presets_;
  std::string presetVariable_;  // the presets' chooser's text
  std::string progressValue_, progressText_;
  std::chrono::steady_clock::time_point runStart_;
};

}  // namespace orvanta
