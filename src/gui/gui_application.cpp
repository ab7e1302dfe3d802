#include "gui/gui_application.h"

#include <tk.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "gui/window_icon.h"
#include "run/form_session.h"
#include "run/game_check.h"
#include "run/open_game.h"
#include "run/presets.h"
#include "run/progress.h"
#include "run/seed_run.h"
#include "run/world.h"
#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/release.h"
#include "support/resources.h"
#include "support/utf8.h"

namespace orvanta {

const std::string MAIN_TITLE = std::string("Orvanta Randomizer v") + RELEASE;

const std::string kBrowseHelp =
    "\n"
    "This loads the pak files needed. It may take a few seconds.\n"
    "\n"
    "SWITCH: Input the game folder containing \"Vessamir\" pak files. It is in \n"
    "RomFS\\Orvanta v262144....\\Vessamir\\Content\\Paks.\n"
    "\n"
    "STEAM: Input the game folder that contains \"Orvanta-WindowsNoEditor.pak\". It is usally "
    "something like\n"
    "...\\ORVANTA\\Orvanta\\Content\\Paks.\n" +
    std::string(26, ' ');

namespace {

// Line breaks and tabs of a text as blanks, for a one-line label.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return text;
}

// value, a figure in pixels or a list of them, at the display's scale; nothing when any word
// is no whole number (a figure in millimetres or points, which Tk's scaling already follows).
std::optional<std::string> scaledFigures(const Tcl& tcl, const std::string& value) {
  std::istringstream in(value);
  std::string out;
  for (std::string word; in >> word;) {
    int figure = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), figure);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    if (!out.empty()) out += ' ';
    out += std::to_string(tcl.pixels(figure));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Tk's own figures in pixels at the display's scale: the borders, focus rings and paddings of
// the classic widgets the window uses (through the option database), and the paddings, borders
// and indicators of the theme's styles.
void scaleTkDefaults(Tcl& tcl) {
  for (const char* widget :
       {"button", "label", "entry", "spinbox", "radiobutton", "labelframe", "canvas"}) {
    const std::string probe = tcl.uniqueName(".probe");
    tcl.eval({widget, probe});
    const std::string cls = tcl.eval({"winfo", "class", probe});
    for (const char* option : {"-borderwidth", "-highlightthickness", "-padx", "-pady"}) {
      std::string configured;  // {-option dbName dbClass default value}
      try {
        configured = tcl.eval({probe, "configure", option});
      } catch (const Error&) {
        continue;  // the class has no such option
      }
      std::istringstream words(configured);
      std::string name, dbName, dbClass, fallback;
      words >> name >> dbName >> dbClass >> fallback;
      if (const auto scaled = scaledFigures(tcl, fallback)) {
        tcl.eval({"option", "add", "*" + cls + "." + dbName, *scaled, "widgetDefault"});
      }
    }
    tcl.eval({"destroy", probe});
  }
  for (const char* style : {".", "TButton", "TCheckbutton", "TRadiobutton", "TLabel", "TEntry",
                            "TSpinbox", "TNotebook", "TNotebook.Tab", "TLabelframe"}) {
    for (const char* option : {"-padding", "-borderwidth", "-indicatordiameter", "-indicatormargin",
                               "-insertwidth", "-selectborderwidth", "-tabmargins", "-arrowsize"}) {
      if (const auto scaled =
              scaledFigures(tcl, tcl.eval({"ttk::style", "configure", style, option}))) {
        tcl.eval({"ttk::style", "configure", style, option, *scaled});
      }
    }
  }
}

}  // namespace

double displayScale(double dotsPerInch) {
  return std::max(1.0, std::round(dotsPerInch / 24.0) / 4.0);
}

GuiApplication::GuiApplication(const std::optional<ordered_json>& file, std::optional<double> scale)
    : gui_(readGuiDescription()),
      layout_(settingsCodeLayout(gui_.frames)),
      tcl_(std::make_unique<Tcl>()),
      surface_(*tcl_, settingsTab),
      settings(surface_) {
  try {
    build(file, scale);
  } catch (...) {
    tcl_.reset();  // as in the destructor: widgets go before the callbacks they name
    throw;
  }
}

void GuiApplication::build(const std::optional<ordered_json>& file, std::optional<double> scale) {
  require(!file || file->is_object(), "the settings file does not hold an object");
  chooseFolder = [this]() -> std::optional<std::string> {
    std::string chosen = tcl_->eval({"tk_chooseDirectory", "-parent", master});
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  chooseSettingsFile = [this]() -> std::optional<std::string> {
    std::string chosen = tcl_->eval({"tk_getOpenFile",
                                     "-parent",
                                     master,
                                     "-title",
                                     "Load settings",
                                     "-filetypes",
                                     {Word{"Settings files", ".json"}, Word{"All files", "*"}}});
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  chooseSaveFile = [this]() -> std::optional<std::string> {
    std::string chosen = tcl_->eval({"tk_getSaveFile",
                                     "-parent",
                                     master,
                                     "-title",
                                     "Save settings",
                                     "-initialfile",
                                     "settings.json",
                                     "-defaultextension",
                                     ".json",
                                     "-filetypes",
                                     {Word{"Settings files", ".json"}, Word{"All files", "*"}}});
    if (chosen.empty()) return std::nullopt;
    return chosen;
  };
  // The layout's figures are for 96 dots per inch. On a display scaled past that, Tk's scaling
  // (points and millimetres), the fonts sized in pixels, the window, every padding and Tk's own
  // figures grow by the same factor, so that the window keeps its proportions. At 1.0 Tk's
  // scaling is that of 96 dots per inch, as Tk finds it on such a display.
  tcl_->setScale(scale ? *scale
                       : displayScale(std::stod(tcl_->eval({"winfo", "fpixels", master, "1i"}))));
  tcl_->eval({"tk", "scaling", Word(Tcl_NewDoubleObj(tcl_->scale() * 96.0 / 72.0))});
  if (tcl_->scale() != 1.0) scaleTkDefaults(*tcl_);
  tcl_->eval({"wm", "geometry", master,
              std::to_string(tcl_->pixels(730)) + "x" + std::to_string(tcl_->pixels(685))});
  // The layout is sized in pixels (the window) and in characters (entries, buttons), and the
  // two meet only with characters about 7 pixels wide and buttons and entries without extra
  // padding or focus rings. Tk's defaults on X11 are wider (a 10-point font with 9-pixel
  // digits, 3 mm of button padding): the Folder and Seed frames alone would need 887 pixels.
  for (const char* font : {"TkDefaultFont", "TkTextFont"}) {
    tcl_->eval({"font", "configure", font, "-size", -tcl_->pixels(11)});
  }
  // The seed hash after a run stands out: what players compare first.
  tcl_->eval({"font", "create", "OrvantaHashFont", "-family",
              tcl_->eval({"font", "actual", "TkDefaultFont", "-family"}), "-size",
              -tcl_->pixels(15), "-weight", "bold"});
  tcl_->eval({"option", "add", "*Button.padX", tcl_->pixels(1)});
  for (const char* cls : {"*Button", "*Entry", "*Spinbox"}) {
    tcl_->eval({"option", "add", std::string(cls) + ".highlightThickness", 0});
  }
  tcl_->eval({"wm", "title", master, MAIN_TITLE});
  // The program's icon in the title bar, of this window and of every window it opens.
  std::vector<Word> iconphoto = {"wm", "iconphoto", master, "-default"};
  for (const WindowIconImage& image : windowIcon()) {
    const std::string photo = tcl_->uniqueName("::orvanta::icon");
    tcl_->eval({"image", "create", "photo", photo, "-format", "png", "-data",
                Word(Tcl_NewByteArrayObj(image.png, static_cast<int>(image.length)))});
    iconphoto.push_back(photo);
  }
  tcl_->eval(iconphoto);
  initialize_gui();
  settings.initialize_settings(file);
  tcl_->setVariable(codeVariable_, code());
  tcl_->eval({"wm", "deiconify", master});
}

// The interpreter goes first: deleting it destroys the widgets while the callbacks that their
// bindings name are still alive.
GuiApplication::~GuiApplication() { tcl_.reset(); }

void GuiApplication::initialize_gui() {
  Tcl& tcl = *tcl_;
  warnings_.clear();
  rom_.reset();
  // The window's own variables, by the call headlessSettings makes too: both hold the same
  // keys in the same order. The widgets below are bound to them by name; the first seed is
  // drawn with the Seed frame.
  const std::string copyKey = settings.addRunVariables(gui_, 0);

  // The Folder frame.
  tcl.eval({"labelframe", folderFrame, "-text", "Folder", "-font", {"Helvetica", 14, "bold"}});
  tcl.eval({"grid", folderFrame, "-row", 0, "-column", 0, "-columnspan", 2, "-sticky", "nsew",
            "-padx", tcl.pixels(5), "-pady", tcl.pixels(5), "-ipadx", tcl.pixels(5), "-ipady",
            tcl.pixels(5)});
  tcl.eval({"entry", pathDisplay, "-state", "readonly", "-width", 65, "-textvariable",
            surface_.variableName(keys::kRom)});
  tcl.eval({"grid",
            pathDisplay,
            "-row",
            0,
            "-column",
            0,
            "-columnspan",
            2,
            "-padx",
            {tcl.pixels(10), 0},
            "-pady",
            tcl.pixels(3)});
  const std::string pathLabel = folderFrame + ".label";
  tcl.eval({"label", pathLabel, "-text", "Path to \"Paks\" folder"});
  tcl.eval({"grid", pathLabel, "-row", 1, "-column", 0, "-sticky", "w", "-padx", tcl.pixels(5),
            "-pady", tcl.pixels(2)});
  tcl.eval({"button", browseBtn, "-text", "Browse ...", "-width", 20, "-command",
            tcl.command([this] { getPakPath(); })});
  tcl.eval({"grid", browseBtn, "-row", 1, "-column", 1, "-sticky", "e", "-padx", tcl.pixels(5),
            "-pady", tcl.pixels(2)});
  surface_.attachTooltip(surface_.adopt(browseBtn, "", false), kBrowseHelp, 500);
  tcl.eval({"ttk::checkbutton", copyBtn, "-text", gui_.rom.label, "-variable",
            surface_.variableName(copyKey)});
  tcl.eval({"grid", copyBtn, "-row", 2, "-column", 0, "-sticky", "ew", "-padx", tcl.pixels(10)});
  settings.buildToolTip(surface_.adopt(copyBtn, copyKey, true), gui_.rom.help);

  // The Seed frame; the first seed is drawn before its spin box exists.
  tcl.eval({"labelframe", seedFrame, "-text", "Seed", "-font", {"Helvetica", 14, "bold"}});
  tcl.eval({"grid", seedFrame, "-row", 0, "-column", 2, "-columnspan", 2, "-sticky", "nsew",
            "-padx", tcl.pixels(5), "-pady", tcl.pixels(5), "-ipadx", tcl.pixels(5), "-ipady",
            tcl.pixels(5)});
  randomSeed();
  tcl.eval({"spinbox", seedBox, "-from", kRandomSeedLow, "-to", kRandomSeedHigh, "-increment", 1,
            "-width", 9, "-textvariable", surface_.variableName(keys::kSeed)});
  tcl.eval({"grid", seedBox, "-row", 2, "-column", 0, "-sticky", "e", "-padx", tcl.pixels(60)});
  tcl.eval({"button", randomSeedBtn, "-text", "Random Seed", "-width", 12, "-height", 1, "-command",
            tcl.command([this] { randomSeed(); })});
  tcl.eval({"grid", randomSeedBtn, "-row", 3, "-column", 0, "-columnspan", 1, "-sticky", "ew",
            "-padx", tcl.pixels(30), "-ipadx", tcl.pixels(30)});
  tcl.eval({"button", randomizeBtn, "-text", "Randomize", "-height", 1, "-command",
            tcl.command([this] { randomize(); })});
  tcl.eval({"grid", randomizeBtn, "-row", 4, "-column", 0, "-columnspan", 1, "-sticky", "ew",
            "-padx", tcl.pixels(30), "-ipadx", tcl.pixels(30)});

  buildShareFrame();

  // The notebook with its one tab.
  tcl.eval({"ttk::notebook", notebook});
  tcl.eval({"ttk::frame", settingsTab});
  tcl.eval({notebook, "add", settingsTab, "-text", "Settings"});
  tcl.eval({"grid", notebook, "-row", 2, "-column", 0, "-columnspan", 20, "-sticky", "nsew"});
  settings.buildTab(gui_.frames);
  // The code follows every change of what it carries, by a click, a typed seed or presetting.
  const std::string refresh = tcl.command([this] { tcl_->setVariable(codeVariable_, code()); });
  std::vector<std::string> carried = {std::string(keys::kSeed)};
  for (const CodeField& field : layout_.fields) carried.push_back(field.key);
  for (const std::string& key : carried) {
    tcl.eval({"trace", "add", "variable", surface_.variableName(key), "write", refresh});
  }

  // The status area.
  tcl.eval({"canvas", canvas});
  tcl.eval({"grid", canvas, "-row", 6, "-column", 0, "-columnspan", 20, "-pady", tcl.pixels(10)});
}

// The Share frame, between the Folder and Seed frames and the notebook: the code of the
// settings and seed with its buttons.
void GuiApplication::buildShareFrame() {
  Tcl& tcl = *tcl_;
  tcl.eval({"labelframe", shareFrame, "-text", "Share", "-font", {"Helvetica", 14, "bold"}});
  tcl.eval({"grid", shareFrame, "-row", 1, "-column", 0, "-columnspan", 4, "-sticky", "nsew",
            "-padx", tcl.pixels(5), "-pady", 0, "-ipadx", tcl.pixels(5)});
  const std::string label = shareFrame + ".label";
  tcl.eval({"label", label, "-text", "Settings code"});
  tcl.eval({"grid", label, "-row", 0, "-column", 0, "-sticky", "w", "-padx", tcl.pixels(5), "-pady",
            tcl.pixels(2)});
  codeVariable_ = tcl.newVariable(Word(""));
  tcl.eval(
      {"entry", codeDisplay, "-state", "readonly", "-width", 30, "-textvariable", codeVariable_});
  tcl.eval({"grid", codeDisplay, "-row", 0, "-column", 1, "-padx", tcl.pixels(5), "-pady",
            tcl.pixels(2)});
  const struct {
    const std::string& path;
    const char* text;
    std::function<void()> action;
    const char* help;
  } buttons[] = {
      {copyCodeBtn, "Copy", [this] { copyCode(); },
       "Copies the settings code: every switch of the Settings tab and the seed, in one line "
       "of letters and digits to share."},
      {pasteCodeBtn, "Paste code", [this] { pasteCode(); },
       "Sets every switch of the Settings tab and the seed from a settings code on the "
       "clipboard."},
      {loadSettingsBtn, "Load settings ...", [this] { loadSettings(); },
       "Sets the switches and the seed from a settings file, such as the settings.json of an "
       "earlier run. The game folder stays."},
  };
  int column = 2;
  for (const auto& button : buttons) {
    tcl.eval({"button", button.path, "-text", button.text, "-command", tcl.command(button.action)});
    tcl.eval({"grid", button.path, "-row", 0, "-column", column++, "-sticky", "ew", "-padx",
              tcl.pixels(5), "-pady", tcl.pixels(2)});
    surface_.attachTooltip(surface_.adopt(button.path, "", false), button.help, 200);
  }
  buildPresetRow();
}

// The Share frame's second row: the presets' chooser (their descriptions in its tooltip), and
// saving the window's settings as a preset of the player's own.
void GuiApplication::buildPresetRow() {
  Tcl& tcl = *tcl_;
  presets_ = readPresets();
  tcl.eval({"label", presetLabel, "-text", "Preset"});
  tcl.eval({"grid", presetLabel, "-row", 1, "-column", 0, "-sticky", "w", "-padx", tcl.pixels(5),
            "-pady", tcl.pixels(2)});
  Tcl_Obj* names = Tcl_NewListObj(0, nullptr);
  std::string help =
      "Sets the switches of the Settings tab from a preset; the game folder and "
      "the seed stay.\n";
  for (const Preset& preset : presets_) {
    Tcl_ListObjAppendElement(nullptr, names, Word(preset.name).obj());
    help += "\n" + preset.name + ": " + preset.description;
  }
  presetVariable_ = tcl.newVariable(Word(""));
  tcl.eval({"ttk::combobox", presetBox, "-state", "readonly", "-width", 14, "-values", Word(names),
            "-textvariable", presetVariable_});
  tcl.eval({"grid", presetBox, "-row", 1, "-column", 1, "-sticky", "w", "-padx", tcl.pixels(5),
            "-pady", tcl.pixels(2)});
  tcl.eval({"bind", presetBox, "<<ComboboxSelected>>",
            tcl.command([this] { choosePreset(tcl_->getVariable(presetVariable_).text()); })});
  surface_.attachTooltip(surface_.adopt(presetBox, "", false), help, 400);
  tcl.eval({"button", saveSettingsBtn, "-text", "Save settings ...", "-command",
            tcl.command([this] { saveSettings(); })});
  tcl.eval({"grid", saveSettingsBtn, "-row", 1, "-column", 4, "-sticky", "ew", "-padx",
            tcl.pixels(5), "-pady", tcl.pixels(2)});
  surface_.attachTooltip(
      surface_.adopt(saveSettingsBtn, "", false),
      "Saves every switch and the seed as a settings file: a preset of your own, which "
      "\"Load settings ...\" sets again.",
      200);
}

void GuiApplication::choosePreset(const std::string& name) {
  const Preset* preset = findPreset(presets_, name);
  if (preset == nullptr) return;
  std::ostringstream warnings;
  const ordered_json mapping = presetMapping(gui_, *preset, warnings);
  settings.initialize_settings(mapping, warnings);
  tcl_->setVariable(presetVariable_, Word(name));
  clearBottomLabels();
  bottomLabel(statusLine(presetChosenLine(*preset)), "blue", 0);
  showWarnings(warnings.str());
}

void GuiApplication::saveSettings() {
  const std::optional<std::string> answer = chooseSaveFile();
  if (!answer) return;
  const std::filesystem::path path = pathOfTclText(*answer);
  const std::string name = utf8Of(path.filename());
  try {
    writeHjsonFile(path, settings.snapshot());
  } catch (const std::exception& e) {
    showProblem("Cannot save " + name + ": " + e.what());
    return;
  }
  clearBottomLabels();
  bottomLabel("Settings saved to " + name + ".", "blue", 0);
}

std::string GuiApplication::code() {
  try {
    return encodeSettingsCode(layout_, settings.snapshot());
  } catch (const Error&) {
    return "";
  }
}

void GuiApplication::copyCode() {
  std::string current;
  try {
    current = encodeSettingsCode(layout_, settings.snapshot());
  } catch (const Error& e) {
    showProblem(std::string("No settings code: ") + e.what());
    return;
  }
  tcl_->eval({"clipboard", "clear", "-displayof", master});
  tcl_->eval({"clipboard", "append", "-displayof", master, "--", current});
  clearBottomLabels();
  bottomLabel("Settings code copied.", "blue", 0);
}

void GuiApplication::pasteCode() {
  std::string text;
  try {
    text = tcl_->eval({"clipboard", "get", "-displayof", master});
  } catch (const Error&) {
    // Nothing on the clipboard, or nothing that is text.
  }
  ordered_json decoded;
  try {
    decoded = decodePastedCode(layout_, text);
    settings.snapshot();  // a seed field that is no number would stop presetting midway
  } catch (const Error& e) {
    showProblem(e.what());
    return;
  }
  std::ostringstream ignored;  // a decoded code fits every variable
  settings.initialize_settings(decoded, ignored);
  clearBottomLabels();
  bottomLabel(std::string(kCodePresetLine), "blue", 0);
}

void GuiApplication::loadSettings() {
  const std::optional<std::string> answer = chooseSettingsFile();
  if (!answer) return;
  const std::filesystem::path path = pathOfTclText(*answer);
  const std::string name = utf8Of(path.filename());
  ordered_json file;
  try {
    file = readSettingsFile(path);
    require(file.is_object(), "the settings file does not hold an object");
    settings.snapshot();  // a seed field that is no number would stop presetting midway
  } catch (const std::exception& e) {
    showProblem(cannotLoadLine(name, e.what()));
    return;
  }
  // The loaded game keeps its edition, as it keeps its folder.
  const ordered_json system = surface_.getVariable(keys::kSystem);
  std::ostringstream warnings;
  settings.initialize_settings(file, warnings);
  surface_.setVariable(keys::kSystem, system);
  clearBottomLabels();
  bottomLabel(settingsLoadedLine(name), "blue", 0);
  showWarnings(warnings.str());
}

void GuiApplication::showWarnings(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Room for three lines below the notebook; the rest are counted.
  constexpr size_t kShown = 3;
  for (size_t i = 0; i < lines.size() && i < kShown; ++i) {
    bottomLabel(statusLine(lines[i]), "red", static_cast<int>(i) + 1);
  }
  if (lines.size() > kShown) {
    bottomLabel("... and " + std::to_string(lines.size() - kShown) + " more warnings.", "red",
                static_cast<int>(kShown) + 1);
  }
}

std::string GuiApplication::statusLine(const std::string& text) {
  return fitted(oneLine(text), tcl_->pixels(kStatusWidth));
}

void GuiApplication::showProblem(const std::string& problem) {
  clearBottomLabels();
  bottomLabel(statusLine(problem), "red", 0);
  failureTip_ = std::make_unique<CreateToolTip>(*tcl_, warnings_.back(), problem, 500);
}

void GuiApplication::mainloop() { Tk_MainLoop(); }

std::optional<GameFolder> GuiApplication::checkPath(const std::string& path) {
  auto folder = orvanta::checkPath(path);
  if (folder) surface_.setVariable(keys::kSystem, folder->system);
  return folder;
}

void GuiApplication::getPakPath() {
  clearBottomLabels();
  const std::optional<std::string> answer = chooseFolder();
  if (!answer) return;
  // The chooser answers in Tcl's text; the path as the program keeps it is UTF-8.
  GameOpening opening =
      openGameFolder(utf8Of(pathOfTclText(*answer)), [this](const GameFolder& folder) {
        surface_.setVariable(keys::kSystem, folder.system);
        bottomLabel("Loading Paks....", "blue", 0);
      });
  if (!opening.game) {
    // A game that fails to open keeps the folder shown; a folder refused before clears it.
    if (opening.recognised) {
      clearBottomLabels();
    } else {
      surface_.setVariable(keys::kRom, "");
    }
    for (size_t row = 0; row < opening.redLines.size(); ++row) {
      bottomLabel(opening.redLines[row], "red", static_cast<int>(row));
    }
    // Below them what to do about the folder, or why its archives did not open: shortened to
    // a line, whole in its tooltip.
    const std::string& more = opening.recognised ? opening.reason : opening.advice;
    if (!more.empty()) {
      bottomLabel(statusLine(more), "red", static_cast<int>(opening.redLines.size()));
      failureTip_ = std::make_unique<CreateToolTip>(*tcl_, warnings_.back(), more, 500);
    }
    return;
  }
  rom_ = std::move(opening.game->rom);
  surface_.setVariable(keys::kRom, opening.game->paks);
  bottomLabel("Done.", "blue", 1);

  // Warnings of the reference data show nothing; Randomize stays possible either way.
  const std::string whole = referenceDataErrors(*rom_);
  if (whole.empty()) return;
  bottomLabel(statusLine(whole), "red", 2);
  failureTip_ = std::make_unique<CreateToolTip>(*tcl_, warnings_.back(), whole, 500);
}

void GuiApplication::randomSeed() { surface_.setVariable(keys::kSeed, drawSeed(random_)); }

void GuiApplication::randomize() {
  if (!rom_) {
    clearBottomLabels();
    bottomLabel("Must specify the path to your \"Paks\" folder", "red", 0);
    return;
  }
  Settings snapshot;
  try {
    snapshot = settings.snapshot();
  } catch (const Error&) {
    return;  // a seed that is no number starts nothing
  }
  clearBottomLabels();
  bottomLabel("Randomizing....", "blue", 0);
  if (progressValue_.empty()) {
    progressValue_ = tcl_->newVariable(Word(0));
    progressText_ = tcl_->newVariable(Word(""));
  }
  tcl_->setVariable(progressValue_, Word(0));
  tcl_->setVariable(progressText_, Word(""));
  tcl_->eval({"ttk::progressbar", progressBar, "-maximum", 1, "-length", tcl_->pixels(400),
              "-variable", progressValue_});
  tcl_->eval(
      {"grid", progressBar, "-row", 1, "-column", 0, "-columnspan", 20, "-pady", tcl_->pixels(4)});
  tcl_->eval({"label", progressStep, "-textvariable", progressText_, "-fg", "blue"});
  tcl_->eval({"grid", progressStep, "-row", 2, "-column", 0, "-columnspan", 20});
  runStart_ = std::chrono::steady_clock::now();
  // Drawing the label processed pending events; the archives are taken only now.
  const bool unseeded = emDrawIsUnseeded(snapshot);
  const SeedRun run = runSeed(*rom_, std::move(snapshot), layout_, random_, *out,
                              [this](const RunStep& step) { showProgress(step); });
  // The bar's end, once every step is done.
  if (run.done) tcl_->setVariable(progressValue_, tcl_->eval({progressBar, "cget", "-maximum"}));
  const std::string& reason = run.error;
  clearBottomLabels();
  if (run.done) {
    bottomLabel(std::string(kRunDoneLine), "blue", 0);
    bottomLabel(seedHashLine(run.hash), "blue", 1);
    tcl_->eval({warnings_.back(), "configure", "-font", "OrvantaHashFont"});
    showResult(run);
    if (unseeded) bottomLabel(statusLine(std::string(kEMNotReproducibleLine)), "blue", 3);
  } else {
    bottomLabel(std::string(kRunFailedLine), "red", 0);
    // There may be no console to read the reason on (the Windows program has none): the
    // window shows it, shortened to one line that fits, whole in the line's tooltip.
    bottomLabel(statusLine(reason), "red", 1);
    failureTip_ = std::make_unique<CreateToolTip>(*tcl_, warnings_.back(), reason, 500);
  }
}

void GuiApplication::showProgress(const RunStep& step) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - runStart_;
  tcl_->eval({progressBar, "configure", "-maximum", static_cast<int>(step.count)});
  tcl_->setVariable(progressValue_, Word(static_cast<int>(step.index)));
  tcl_->setVariable(progressText_, Word(progressLine(step, elapsed.count())));
  // Only drawing: a click while the run goes must not start another.
  tcl_->eval({"update", "idletasks"});
}

void GuiApplication::showResult(const SeedRun& run) {
  Tcl& tcl = *tcl_;
  hash_ = run.hash;
  outputFolder_ = std::filesystem::absolute(run.folder);
  tcl.eval({"frame", resultFrame});
  tcl.eval(
      {"grid", resultFrame, "-row", 2, "-column", 0, "-columnspan", 20, "-pady", tcl.pixels(2)});
  const std::string folder = utf8Of(outputFolder_);
  tcl.eval({"label", outputDisplay, "-text",
            fitted("Output: " + folder, tcl.pixels(kOutputFolderWidth))});
  tcl.eval({"grid", outputDisplay, "-row", 0, "-column", 0, "-padx", tcl.pixels(5)});
  folderTip_ = std::make_unique<CreateToolTip>(tcl, outputDisplay, folder, 500);
  struct Action {
    const std::string& path;
    const char* text;
    std::function<void()> action;
  };
  std::vector<Action> actions = {{folderBtn, "Open folder", [this] { openFolder(); }},
                                 {copyHashBtn, "Copy hash", [this] { copyHash(); }}};
  if (!run.spoilerPage.empty()) {
    spoilerPage_ = std::filesystem::absolute(run.spoilerPage);
    actions.push_back({spoilerBtn, "Open spoiler", [this] { openSpoiler(); }});
  }
  int column = 1;
  for (const Action& a : actions) {
    tcl.eval({"button", a.path, "-text", a.text, "-command", tcl.command(a.action)});
    tcl.eval({"grid", a.path, "-row", 0, "-column", column++, "-padx", tcl.pixels(3)});
  }
}

void GuiApplication::copyHash() {
  tcl_->eval({"clipboard", "clear", "-displayof", master});
  tcl_->eval({"clipboard", "append", "-displayof", master, "--", hash_});
}

void GuiApplication::openFolder() { openShown(outputFolder_, "Cannot open the folder: "); }

void GuiApplication::openSpoiler() { openShown(spoilerPage_, "Cannot open the spoiler: "); }

void GuiApplication::openShown(const std::filesystem::path& path, const std::string& problem) {
  try {
    platform::openWithSystem(path);
  } catch (const std::exception& e) {
    const std::string whole = problem + e.what();
    bottomLabel(statusLine(whole), "red", kOpenerProblemRow);
    failureTip_ = std::make_unique<CreateToolTip>(*tcl_, warnings_.back(), whole, 500);
  }
}

std::string GuiApplication::fitted(const std::string& text, int pixels) {
  const auto width = [&](const std::string& t) {
    return std::stoi(tcl_->eval({"font", "measure", "TkDefaultFont", t}));
  };
  if (width(text) <= pixels) return text;
  // The longest start, cut between characters, that fits with the ellipsis.
  std::vector<size_t> cuts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isUtf8Continuation(text[i])) cuts.push_back(i);
  }
  const std::string ellipsis = "\xE2\x80\xA6";  // U+2026, the ellipsis
  size_t low = 0;
  size_t high = cuts.size();
  while (low + 1 < high) {
    const size_t mid = (low + high) / 2;
    if (width(text.substr(0, cuts[mid]) + ellipsis) <= pixels) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return text.substr(0, cuts[low]) + ellipsis;
}

void GuiApplication::bottomLabel(const std::string& label, const std::string& colour, int row) {
  const std::string path = tcl_->uniqueName(canvas + ".label");
  tcl_->eval({"label", path, "-text", label, "-fg", colour});
  tcl_->eval({"grid", path, "-row", row, "-column", 0, "-columnspan", 20});
  warnings_.push_back(path);
  tcl_->eval({"update"});
}

void GuiApplication::clearBottomLabels() {
  if (failureTip_) failureTip_->close();
  failureTip_.reset();
  if (folderTip_) folderTip_->close();
  folderTip_.reset();
  // (destroy does nothing for a widget that is not there)
  tcl_->eval({"destroy", resultFrame, progressBar, progressStep});
  while (!warnings_.empty()) {
    const std::string path = warnings_.back();
    warnings_.pop_back();
    tcl_->eval({"destroy", path});
  }
  tcl_->eval({"update"});
}

}  // namespace orvanta
