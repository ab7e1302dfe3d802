/*
 * Builds the settings variables and widgets through a SettingsSurface and ends in one mapping that
 * a run can read. The form keeps only the list of keys, the values of each radio group and the
 * toggle functions; current values and widget states live in the surface. Building the tab comes
 * first, since it registers the keys and fills the lists of dependants that presetting checks and
 * uses. Presetting writes the file's values and then runs the toggles, which bring dependent
 * values and enabled states in line with their switches. HeadlessSurface does the surface's part
 * in plain memory.
 */
#include "run/settings_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>

#include "support/release.h"
#include "support/setting_keys.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// How a warning names the kind of value a variable takes.
const char* kindName(const ordered_json& value) {
  // The value asked about is the variable's own, so a warning names the kind that was expected,
  // not the kind the file held.
  if (value.is_boolean()) return "true or false";
  if (value.is_number_integer()) return "a whole number";
  return "a text";
}

}  // namespace

// The width is counted in UTF-8 characters, not bytes, so that accented labels line up too.
// "Hearts" becomes "Hearts:" with 7 characters and gets 13 blanks; a text of 20 characters or more
// is left as it is, without a blank after the colon.
std::string spinboxLabel(std::string_view label) {
  std::string text = std::string(label) + ":";
  const size_t n = utf8Characters(text);
  if (n < 20) text.append(20 - n, ' ');
  return text;
}

// ---------------------------------------------------------------- headless surface

void HeadlessSurface::addVariable(std::string_view key, const ordered_json& initial) {
  values[key] = initial;
}

// Looks the key up without inserting it, so asking for a key that was never added is an error and
// leaves no empty entry behind.
ordered_json HeadlessSurface::getVariable(std::string_view key) const {
  const auto it = values.find(key);
  require(it != values.end(), "no setting \"", key, "\"");
  return *it;
}

// Unlike getVariable this does not check the key: an unknown one is simply created, so callers
// check against the form's keys first.
void HeadlessSurface::setVariable(std::string_view key, const ordered_json& value) {
  values[key] = value;
}

// The id handed out is the widget's index in widgets, here and in the other add functions. Entries
// must therefore not be removed or reordered while ids are in use. The column has no meaning
// without a window and is dropped.
WidgetId HeadlessSurface::addFrame(const std::string& title, size_t) {
  widgets.push_back({Widget::Kind::kFrame, title, "", "", true, "", 0, {}});
  return widgets.size() - 1;
}

WidgetId HeadlessSurface::addCheckButton(WidgetId, size_t, const std::string& label,
                                         const std::string& key, bool indent, bool enabled,
                                         std::function<void()> onClick) {
  widgets.push_back(
      {Widget::Kind::kCheckButton, label, key, "", enabled, "", 0, std::move(onClick)});
  // indent lies behind the members that the braces above fill, so it is set on the new entry
  // afterwards; a spin box's range is handled the same way.
  widgets.back().indent = indent;
  return widgets.size() - 1;
}

WidgetId HeadlessSurface::addSpinbox(WidgetId, size_t, const std::string& label,
                                     const std::string& key, int64_t min, int64_t max) {
  widgets.push_back({Widget::Kind::kSpinbox, label, key, "", true, "", 0, {}});
  widgets.back().min = min;
  widgets.back().max = max;
  return widgets.size() - 1;
}

WidgetId HeadlessSurface::addRadioButton(WidgetId, size_t, const std::string& label,
                                         const std::string& optionKey, const std::string& value) {
  // Starts disabled to match its group's switch, which starts off; the switch's toggle enables it.
  widgets.push_back({Widget::Kind::kRadioButton, label, optionKey, value, false, "", 0, {}});
  return widgets.size() - 1;
}

void HeadlessSurface::setEnabled(WidgetId widget, bool enabled) {
  widgets.at(widget).enabled = enabled;
}

void HeadlessSurface::attachTooltip(WidgetId widget, const std::string& text, int wrapLength) {
  widgets.at(widget).tooltip = text;
  widgets.at(widget).wrapLength = wrapLength;
}

void HeadlessSurface::click(WidgetId widget) {
  Widget& w = widgets.at(widget);
  require(w.kind == Widget::Kind::kCheckButton && w.enabled, "widget ", widget,
          " is not an enabled check button");
  // The boolean must change before the action runs, because the toggle function reads the variable
  // to learn whether the switch is now on or off.
  values[w.key] = !values[w.key].get<bool>();
  if (w.onClick) w.onClick();
}

std::optional<WidgetId> HeadlessSurface::widgetOf(std::string_view key) const {
  for (size_t i = 0; i < widgets.size(); ++i) {
    // Frames are passed over because they carry an empty key and stand for no variable.
    if (widgets[i].kind != Widget::Kind::kFrame && widgets[i].key == key) return i;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- the form

SettingsForm::SettingsForm(SettingsSurface& surface) : surface_(surface) {}

void SettingsForm::addVariable(std::string_view key, const ordered_json& initial) {
  surface_.addVariable(key, initial);
  // The order of these keys is the order of the snapshot, and a key missing here is treated as
  // unknown when a settings file is read.
  keys_.emplace_back(key);
}

std::string SettingsForm::addRunVariables(const GuiDescription& gui, int64_t seed) {
  for (const keys::RunVariable& variable : keys::kRunVariables) {
    // The copy switch is the one the description's "ROM" entry names (copy-pak, which a run
    // reads, in the shipped one).
    const std::string_view key = variable.key == keys::kCopyPak ? gui.rom.name : variable.key;
    switch (variable.kind) {
      case keys::RunVariable::Kind::kText:
        addVariable(key, "");
        break;
      case keys::RunVariable::Kind::kSwitch:
        addVariable(key, false);
        break;
      case keys::RunVariable::Kind::kWholeNumber:
        addVariable(key, seed);
        break;
    }
  }
  return gui.rom.name;
}

void SettingsForm::buildToolTip(WidgetId widget, const std::optional<std::string>& help) {
  if (help) surface_.attachTooltip(widget, *help, 200);
}

// The returned function shares the list of dependants instead of copying it, so entries added
// after the button was created are still reached by its clicks. It also holds the form's address,
// so the form must exist whenever it is called.
std::function<void()> SettingsForm::toggler(Dependants dependants, std::string name) {
  return [this, dependants, name = std::move(name)] {
    const ordered_json on = surface_.getVariable(name);
    if (on.is_boolean() && on.get<bool>()) {
      // A radio group selects its first button, unless its option already holds one of the
      // group's values: a click always finds "None" there, while presetting from a settings
      // file keeps the option the file chose.
      if (!dependants->empty() && dependants->front().radioValue) {
        const ordered_json option = surface_.getVariable(dependants->front().key);
        const bool chosen =
            std::any_of(dependants->begin(), dependants->end(), [&](const Dependant& d) {
              return d.radioValue && option.is_string() &&
                     option.get<std::string>() == *d.radioValue;
            });
        if (!chosen) surface_.setVariable(dependants->front().key, *dependants->front().radioValue);
      }
      for (const Dependant& d : *dependants) surface_.setEnabled(d.widget, true);
    } else {
      // Switching off discards the dependants' values as well as disabling them: a radio group's
      // option goes back to "None" and a check button to false. Switching on again does not bring
      // the old choice back.
      for (const Dependant& d : *dependants) {
        surface_.setVariable(d.key, d.radioValue ? ordered_json("None") : ordered_json(false));
        surface_.setEnabled(d.widget, false);
      }
    }
  };
}

void SettingsForm::buildTab(const std::vector<GuiFrame>& frames) {
  size_t column = 0;
  for (const GuiFrame& frame : frames) {
    const WidgetId frameId = surface_.addFrame(frame.title, column++);
    // Made anew for each frame, so a toggle can only name a check button of its own frame; any
    // other name makes the lookup in dependOn throw.
    std::map<std::string, Dependants, std::less<>> masters;
    size_t row = 0;
    // (The description was read with every toggle naming an earlier check button.)
    const auto dependOn = [&](const std::optional<std::string>& master, Dependant d) {
      if (master) masters.at(*master)->push_back(std::move(d));
    };
    for (const GuiItem& item : frame.items) {
      switch (item.kind) {
        case GuiItem::Kind::kCheckButton: {
          addVariable(item.name, false);
          auto dependants = std::make_shared<std::vector<Dependant>>();
          auto toggle = toggler(dependants, item.name);
          // A button that hangs on a master starts disabled, as its master starts off. The toggle
          // is passed while its list is still empty; the indent entries below and later items fill
          // it.
          const WidgetId button = surface_.addCheckButton(frameId, row++, item.label, item.name,
                                                          false, !item.toggle, toggle);
          buildToolTip(button, item.help);
          masters[item.name] = dependants;
          dependOn(item.toggle, {item.name, button, std::nullopt});
          // Presetting changes variables without a click, so the toggle is also kept for
          // initialize_settings to run.
          if (item.hasIndent) togglers_.push_back(toggle);
          for (const GuiIndentEntry& entry : item.indent) {
            addVariable(entry.name, false);
            const WidgetId child =
                surface_.addCheckButton(frameId, row++, entry.label, entry.name, true, false, {});
            buildToolTip(child, entry.help);
            dependants->push_back({entry.name, child, std::nullopt});
            // An entry with a toggle of its own stands in two lists, so switching off either
            // master clears and disables it.
            dependOn(entry.toggle, {entry.name, child, std::nullopt});
          }
          break;
        }
        case GuiItem::Kind::kSpinbox: {
          addVariable(item.name, item.start);
          const WidgetId box = surface_.addSpinbox(frameId, row++, spinboxLabel(item.label),
                                                   item.name, item.min, item.max);
          buildToolTip(box, item.help);
          break;
        }
        case GuiItem::Kind::kRadioButton: {
          addVariable(item.name, false);
          auto dependants = std::make_shared<std::vector<Dependant>>();
          auto toggle = toggler(dependants, item.name);
          const WidgetId button =
              surface_.addCheckButton(frameId, row++, item.label, item.name, false, true, toggle);
          buildToolTip(button, item.help);
          togglers_.push_back(toggle);
          const std::string option = keys::optionKey(item.name);
          // The option is a variable of its own next to the group's boolean switch, and all
          // buttons of the group write to this one key.
          addVariable(option, "None");
          for (const GuiRadioEntry& entry : item.radio) {
            const WidgetId choice =
                surface_.addRadioButton(frameId, row++, entry.label, option, entry.value);
            buildToolTip(choice, entry.help);
            dependants->push_back({option, choice, entry.value});
            // Kept so that a settings file's text can be checked against the group's real choices.
            optionValues_[option].push_back(entry.value);
          }
          break;
        }
      }
    }
  }
}

void SettingsForm::turnBoolsOff() {
  for (const std::string& key : keys_) {
    // Numbers and texts, radio options among them, keep their values, and no toggle runs.
    if (surface_.getVariable(key).is_boolean()) surface_.setVariable(key, false);
  }
}

void SettingsForm::initialize_settings(const std::optional<ordered_json>& file,
                                       std::ostream& warnings) {
  // The release is a variable only when addRunVariables was called; a form with just the tab has
  // none to set.
  if (std::find(keys_.begin(), keys_.end(), keys::kRelease) != keys_.end()) {
    surface_.setVariable(keys::kRelease, std::string(RELEASE));
  }
  if (!file) {
    turnBoolsOff();
    return;
  }
  require(file->is_object(), "the settings file does not hold an object");
  // A file of another release may name switches renamed or gone since: the player learns that
  // they were not taken, in one line each, and the keys that match still preset.
  const auto release = file->find(keys::kRelease);
  if (release != file->end() && release->is_string() && *release != RELEASE) {
    warnings << "Warning: the settings file was written by release "
             << shownName(release->get<std::string>()) << ", and this is release " << RELEASE
             << ": a switch renamed since then keeps its start value." << std::endl;
  }
  std::string unknown;
  for (const auto& [key, value] : file->items()) {
    if (key != keys::kRelease && key != keys::kRom &&
        std::find(keys_.begin(), keys_.end(), key) == keys_.end()) {
      // Collects the names into one line: keys a and b give "a", "b", each in its own quotes.
      unknown += (unknown.empty() ? "\"" : ", \"") + shownName(key) + "\"";
    }
  }
  if (!unknown.empty()) {
    warnings << "Warning: the settings file names keys that this release does not have (" << unknown
             << "); they are ignored." << std::endl;
  }
  for (const auto& [key, value] : file->items()) {
    // Run variables not meant to be preset are skipped without a warning, even though the form has
    // them.
    if (const keys::RunVariable* own = keys::findRunVariable(key); own && !own->presetByFile) {
      continue;
    }
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) continue;
    // A value of another kind than the variable's (a text for a switch, a seed that is no
    // whole number) would only make a later run fail, or worse; the variable keeps its start
    // value and the player learns which key was skipped.
    const ordered_json current = surface_.getVariable(key);
    const auto options = optionValues_.find(key);
    // "None" and values that are not texts go on to the checks below: "None" is stored as a text,
    // while a number is reported as not being a text.
    if (options != optionValues_.end() && value.is_string() && value != "None" &&
        std::find(options->second.begin(), options->second.end(), value.get<std::string>()) ==
            options->second.end()) {
      // Not one of the group's values (a run writes "None" for a group whose switch is off).
      std::string listed;
      for (const std::string& v : options->second) listed += (listed.empty() ? "" : ", ") + v;
      warnings << "Warning: the settings file's value of \"" << key << "\" (" << value.dump()
               << ") is not one of its options (" << listed << "); it is ignored." << std::endl;
    } else if (current.is_boolean() && value.is_boolean()) {
      surface_.setVariable(key, value);
    } else if (current.is_number_integer() && value.is_number_integer() &&
               !(value.is_number_unsigned() &&
                 value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
      // (A whole number past the largest signed one would wrap: it is no usable value.)
      surface_.setVariable(key, value);
    } else if (current.is_number_integer() && value.is_number_float() &&
               std::trunc(value.get<double>()) == value.get<double>() &&
               std::abs(value.get<double>()) < 9.0e15) {
      // A whole number written with a fraction part is taken, so 5.0 is stored as 5 while 5.5 gets
      // the warning. Below 9.0e15 a double holds whole numbers exactly and the cast cannot
      // overflow.
      surface_.setVariable(key, static_cast<int64_t>(value.get<double>()));
    } else if (current.is_string() && value.is_string()) {
      surface_.setVariable(key, value);
    } else {
      warnings << "Warning: the settings file's value of \"" << key << "\" (" << value.dump()
               << ") is not " << kindName(current) << "; it is ignored." << std::endl;
    }
  }
  // Runs only after every key is stored, so the order of keys in the file does not matter. With a
  // group's switch false, an option the file named returns to "None"; with the switch true and no
  // option given, the first button's value is chosen.
  for (const auto& toggle : togglers_) toggle();
}

Settings SettingsForm::snapshot() const {
  Settings settings = Settings::object();
  for (const std::string& key : keys_) settings[key] = surface_.getVariable(key);
  return settings;
}

}  // namespace orvanta

namespace orvanta {

// The run variables are added before the tab so that they lead the snapshot, and the file is read
// last because keys not yet added would be reported as unknown. The surface is declared before the
// form, which refers to it, and so outlives it.
Settings headlessSettings(const GuiDescription& gui, const std::optional<ordered_json>& file,
                          int64_t seed, std::ostream& warnings) {
  HeadlessSurface surface;
  SettingsForm form(surface);
  form.addRunVariables(gui, seed);
  form.buildTab(gui.frames);
  form.initialize_settings(file, warnings);
  return form.snapshot();
}

}  // namespace orvanta
