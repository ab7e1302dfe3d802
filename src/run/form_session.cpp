/*
 * Holds the settings form's state on a headless surface, turns it into JSON for a front end to
 * draw, and applies the player's actions to it. An action checks its input first and throws before
 * it writes, so a refused one leaves the form as it was. The values live in the surface's
 * variables; the seed field is held twice, as the typed text in seedText_ and as the last whole
 * number in the kSeed variable. The ways to preset end in preset(), which loads a mapping and then
 * puts back what belongs to the chosen game. state() and snapshot() read the result, and neither
 * changes the form.
 */
#include "run/form_session.h"

#include <algorithm>
#include <sstream>

#include "support/error.h"
#include "support/numbers.h"
#include "support/setting_keys.h"
#include "support/utf8.h"

namespace orvanta {

using Kind = HeadlessSurface::Widget::Kind;

std::string settingsLoadedLine(std::string_view fileName) {
  return "Settings loaded from " + std::string(fileName) + ".";
}

std::string cannotLoadLine(std::string_view fileName, std::string_view why) {
  return "Cannot load " + std::string(fileName) + ": " + std::string(why);
}

std::string presetChosenLine(const Preset& preset) {
  return "Switches set from the preset " + preset.name + ": " + preset.description;
}

namespace {

// Each line of a form's warnings as a red status line.
void addRedLines(std::vector<FormLine>& lines, const std::string& warnings) {
  // Empty warnings give no line, and a closing line break adds none: "a\nb\n" becomes two red
  // lines.
  std::istringstream in(warnings);
  for (std::string line; std::getline(in, line);) lines.push_back({line, "red"});
}

}  // namespace

FormSession::FormSession(const GuiDescription& gui, int64_t seed, bool canCopy)
    : gui_(gui), layout_(settingsCodeLayout(gui.frames)), canCopy_(canCopy), form_(surface_) {
  // The variables and the tab's widgets must be in place before initialize_settings sets their
  // starting values; nullopt stands for no file, which leaves every switch off. form_ works on
  // surface_, so surface_ has to stay declared before it in the class.
  form_.addRunVariables(gui_, seed);
  form_.buildTab(gui_.frames);
  form_.initialize_settings(std::nullopt);
  seedText_ = std::to_string(seed);
}

const HeadlessSurface::Widget& FormSession::widget(std::string_view key) const {
  // Turns an unknown key into an Error that can be shown, so that callers may use the widget
  // without a test of their own.
  const std::optional<WidgetId> id = surface_.widgetOf(key);
  require(id.has_value(), "the form has no control \"", key, "\"");
  return surface_.widgets[*id];
}

ordered_json FormSession::control(const HeadlessSurface::Widget& w) const {
  ordered_json c = ordered_json::object();
  // Whatever is neither check button nor spin box counts as radio; frames do not get here, since
  // state() handles them before it calls this.
  c["kind"] = w.kind == Kind::kCheckButton ? "check" : w.kind == Kind::kSpinbox ? "spin" : "radio";
  c["key"] = w.key;
  c["label"] = w.label;
  if (!w.tooltip.empty()) c["help"] = w.tooltip;
  c["enabled"] = w.enabled;
  c["value"] = surface_.getVariable(w.key);
  if (w.kind == Kind::kCheckButton) c["indent"] = w.indent;
  if (w.kind == Kind::kSpinbox) {
    c["min"] = w.min;
    c["max"] = w.max;
  }
  return c;
}

ordered_json FormSession::state() const {
  // One pass over the widgets in their building order, which carries the structure: a control
  // belongs to the last frame before it, so a frame has to come first. Check button "A" followed
  // by two radio buttons of one key gives two controls: the check box, and a group labelled "A"
  // with two options.
  ordered_json frames = ordered_json::array();
  std::string lastLabel;  // a radio group's switch, the check button above it
  for (const HeadlessSurface::Widget& w : surface_.widgets) {
    if (w.kind == Kind::kFrame) {
      frames.push_back({{"title", w.label}, {"controls", ordered_json::array()}});
      continue;
    }
    // Taken anew for each widget, because adding a frame can move the earlier ones in memory and
    // leave an older reference dangling.
    ordered_json& controls = frames.back()["controls"];
    if (w.kind == Kind::kRadioButton) {
      // The buttons of one option key form one group.
      if (controls.empty() || controls.back()["kind"] != "radio" ||
          controls.back()["key"] != w.key) {
        // The first button of a run stands for the whole group: its key, value and enabled state
        // become the group's. Its label and help describe one option only, so the label is
        // replaced, the help is dropped, and both return in the options entry below.
        ordered_json group = control(w);
        group["label"] = lastLabel;
        group.erase("help");
        group["options"] = ordered_json::array();
        controls.push_back(std::move(group));
      }
      ordered_json option = {{"value", w.value}, {"label", w.label}};
      if (!w.tooltip.empty()) option["help"] = w.tooltip;
      controls.back()["options"].push_back(std::move(option));
      continue;
    }
    if (w.kind == Kind::kCheckButton) lastLabel = w.label;
    controls.push_back(control(w));
  }
  // The copy switch is put together by hand from gui_.rom, as it is drawn apart from the frames;
  // its enabled state is simply canCopy_.
  ordered_json copy = {{"kind", "check"},
                       {"key", gui_.rom.name},
                       {"label", gui_.rom.label},
                       {"enabled", canCopy_},
                       {"value", surface_.getVariable(gui_.rom.name)}};
  if (gui_.rom.help) copy["help"] = *gui_.rom.help;
  ordered_json state = {{"frames", std::move(frames)}, {"copy", std::move(copy)}};
  state["seed"] = seedText_;
  // snapshot() throws while the seed field holds no whole number. Caught here, the refusal becomes
  // the "why" text, and the form can still be drawn while the player is halfway through typing.
  try {
    state["code"] = encodeSettingsCode(layout_, snapshot());
    state["why"] = "";
  } catch (const Error& e) {
    state["code"] = "";
    state["why"] = e.what();
  }
  return state;
}

void FormSession::tick(std::string_view key) {
  // Answered before the widget lookup, since this switch depends on canCopy_ and not on a widget's
  // enabled state.
  if (key == gui_.rom.name) {
    require(canCopy_, "the patch cannot be copied into the game folder here");
    surface_.setVariable(key, !surface_.getVariable(key).get<bool>());
    return;
  }
  const std::optional<WidgetId> id = surface_.widgetOf(key);
  require(id && surface_.widgets[*id].kind == Kind::kCheckButton && surface_.widgets[*id].enabled,
          "\"", key, "\" is no check box that can be clicked now");
  surface_.click(*id);
}

void FormSession::choose(std::string_view optionKey, std::string_view value) {
  const HeadlessSurface::Widget& first = widget(optionKey);
  // Key, value and enabled state must match on one and the same button; an option that exists but
  // is disabled is refused like an unknown one.
  const bool found = std::any_of(
      surface_.widgets.begin(), surface_.widgets.end(), [&](const HeadlessSurface::Widget& w) {
        return w.kind == Kind::kRadioButton && w.key == optionKey && w.value == value && w.enabled;
      });
  require(first.kind == Kind::kRadioButton && found, "\"", shownName(value),
          "\" is no option of \"", optionKey, "\" that can be chosen now");
  surface_.setVariable(optionKey, std::string(value));
}

void FormSession::setNumber(std::string_view key, std::string_view text) {
  const HeadlessSurface::Widget& w = widget(key);
  require(w.kind == Kind::kSpinbox, "\"", key, "\" is no spin box");
  // A number outside the range is refused, not moved to the nearest end as step() does: with a
  // range of 1 to 10, "11" throws and the old value stays.
  const std::optional<int64_t> value = parseWholeNumber(text, w.min, w.max);
  if (!value) throw Error(notAWholeNumber(shownName(text), w.min, w.max));
  surface_.setVariable(key, *value);
}

void FormSession::step(std::string_view key, int64_t by) {
  const HeadlessSurface::Widget& w = widget(key);
  require(w.kind == Kind::kSpinbox, "\"", key, "\" is no spin box");
  const int64_t current = surface_.getVariable(key).get<int64_t>();
  // As a spin box's arrows: up to its ends, never past them (and no overflow on the way).
  const int64_t next = by >= 0 ? (current > w.max - by ? w.max : current + by)
                               : (current < w.min - by ? w.min : current + by);
  // The clamp matters when the value already lay outside the range: 15 stepped by -1 gives 14,
  // which becomes 10.
  surface_.setVariable(key, std::clamp(next, w.min, w.max));
}

void FormSession::typeSeed(std::string_view text) {
  // The text is kept even when it is no number, so the field shows what was typed. After "12" and
  // then "12x", the variable still holds 12, which is why snapshot() tests the text.
  seedText_ = std::string(text);
  if (const std::optional<int64_t> seed = parseWholeNumber(text)) {
    surface_.setVariable(keys::kSeed, *seed);
  }
}

std::vector<FormLine> FormSession::preset(const ordered_json& file) {
  // Load settings keeps the loaded game's folder and edition; a front end that cannot copy the
  // patch keeps its copy switch off.
  std::vector<std::pair<std::string_view, ordered_json>> kept;
  // Read before initialize_settings, which may overwrite these variables, and written back after
  // it.
  for (const keys::RunVariable& variable : keys::kRunVariables) {
    if (variable.keptByLoad) kept.emplace_back(variable.key, surface_.getVariable(variable.key));
  }
  std::ostringstream warnings;
  form_.initialize_settings(file, warnings);
  for (const auto& [key, value] : kept) surface_.setVariable(key, value);
  // Comes after the kept values are restored, so that neither they nor the file can turn the
  // switch on.
  if (!canCopy_) surface_.setVariable(gui_.rom.name, false);
  // The seed field shows the seed the file set (a value of another kind was skipped).
  const auto seed = file.find(keys::kSeed);
  // Without a seed in the file, or with one that was not taken over, the typed text stays.
  if (seed != file.end() && *seed == surface_.getVariable(keys::kSeed)) {
    seedText_ = std::to_string(surface_.getVariable(keys::kSeed).get<int64_t>());
  }
  std::vector<FormLine> lines;
  addRedLines(lines, warnings.str());
  return lines;
}

std::vector<FormLine> FormSession::presetFromCode(std::string_view pasted) {
  // Decoding comes first and throws on a bad code, before preset() touches the form.
  preset(decodePastedCode(layout_, pasted));
  return {{std::string(kCodePresetLine), "blue"}};
}

std::vector<FormLine> FormSession::presetFromFile(std::string_view fileName,
                                                  std::string_view bytes) {
  ordered_json file;
  // Only reading is inside the try: both a parse error and a file that holds no object get the
  // "Cannot load" wording, and the form is still untouched then.
  try {
    file = parseHjsonText(fileName, bytes, kMaxTextFileSize, OutOfRangeNumbers::asText);
    require(file.is_object(), "the settings file does not hold an object");
  } catch (const Error& e) {
    throw Error(cannotLoadLine(fileName, e.what()));
  }
  std::vector<FormLine> lines = {{settingsLoadedLine(fileName), "blue"}};
  for (FormLine& line : preset(file)) lines.push_back(std::move(line));
  return lines;
}

std::vector<FormLine> FormSession::presetFromPreset(const Preset& preset) {
  std::ostringstream warnings;
  const ordered_json mapping = presetMapping(gui_, preset, warnings);
  std::vector<FormLine> lines = {{presetChosenLine(preset), "blue"}};
  addRedLines(lines, warnings.str());
  // The parameter hides the member function of the same name, hence this->. Warnings from building
  // the mapping come before those from loading it.
  for (FormLine& line : this->preset(mapping)) lines.push_back(std::move(line));
  return lines;
}

void FormSession::setSystem(std::string_view system) {
  surface_.setVariable(keys::kSystem, std::string(system));
}

void FormSession::setRom(std::string_view rom) {
  surface_.setVariable(keys::kRom, std::string(rom));
}

Settings FormSession::snapshot() const {
  // Without this test a run would quietly take the last whole number typed instead of what the
  // field shows.
  if (!parseWholeNumber(seedText_)) throw Error(notAWholeNumber(shownName(seedText_)));
  return form_.snapshot();
}

}  // namespace orvanta
