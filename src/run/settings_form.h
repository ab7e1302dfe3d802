// The settings tab's logic, written once for every front end: variables in description order,
// the dependants of each switch, toggle functions, turning switches off and presetting from a
// settings file. A front end implements SettingsSurface to show it (the Tk window) or keeps
// plain values (HeadlessSurface, used by the command line), so that a settings file presets
// the same mapping in both.
#pragma once

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/gui_description.h"
#include "support/hjson.h"
#include "support/settings.h"

namespace orvanta {

using WidgetId = size_t;

// What the settings logic asks of a front end. Variables are named by their settings key and
// hold plain values (boolean, integer or text); widgets are named by the id the surface hands
// out. Placement follows the GUI description: frames side by side, each widget on the next
// row of its frame.
class SettingsSurface {
 public:
  virtual ~SettingsSurface() = default;
  virtual void addVariable(std::string_view key, const ordered_json& initial) = 0;
  virtual ordered_json getVariable(std::string_view key) const = 0;
  virtual void setVariable(std::string_view key, const ordered_json& value) = 0;

  // A labelled frame at column `column` of the tab.
  virtual WidgetId addFrame(const std::string& title, size_t column) = 0;
  // A check button bound to the boolean key; onClick (may be empty) runs after a click has
  // changed the boolean. indent: the indented look of an indent entry.
  virtual WidgetId addCheckButton(WidgetId frame, size_t row, const std::string& label,
                                  const std::string& key, bool indent, bool enabled,
                                  std::function<void()> onClick) = 0;
  // A label (already padded) in column 0 and a read-only spin box bound to key in column 1.
  virtual WidgetId addSpinbox(WidgetId frame, size_t row, const std::string& label,
                              const std::string& key, int64_t min, int64_t max) = 0;
  // A disabled radio button bound to the option key, selecting value.
  virtual WidgetId addRadioButton(WidgetId frame, size_t row, const std::string& label,
                                  const std::string& optionKey, const std::string& value) = 0;
  virtual void setEnabled(WidgetId widget, bool enabled) = 0;
  virtual void attachTooltip(WidgetId widget, const std::string& text, int wrapLength) = 0;
};

// Plain values and widget states, for the command line and for tests.
class HeadlessSurface : public SettingsSurface {
 public:
  struct Widget {
    enum class Kind { kFrame, kCheckButton, kSpinbox, kRadioButton } kind;
    std::string label;
    std::string key;
    std::string value;  // a radio button's value
    bool enabled = true;
    std::string tooltip;
    int wrapLength = 0;
    std::function<void()> onClick;
    bool indent = false;  // a check button's indented look
    int64_t min = 0;      // a spin box's range
    int64_t max = 0;
  };

  void addVariable(std::string_view key, const ordered_json& initial) override;
  ordered_json getVariable(std::string_view key) const override;
  void setVariable(std::string_view key, const ordered_json& value) override;
  WidgetId addFrame(const std::string& title, size_t column) override;
  WidgetId addCheckButton(WidgetId frame, size_t row, const std::string& label,
                          const std::string& key, bool indent, bool enabled,
                          std::function<void()> onClick) override;
  WidgetId addSpinbox(WidgetId frame, size_t row, const std::string& label, const std::string& key,
                      int64_t min, int64_t max) override;
  WidgetId addRadioButton(WidgetId frame, size_t row, const std::string& label,
                          const std::string& optionKey, const std::string& value) override;
  void setEnabled(WidgetId widget, bool enabled) override;
  void attachTooltip(WidgetId widget, const std::string& text, int wrapLength) override;

  // A click on a check button as a player makes it: flips the boolean, then runs the action.
  void click(WidgetId widget);
  // The widget that shows key (the first one, for a radio group's option: its first button).
  std::optional<WidgetId> widgetOf(std::string_view key) const;

  std::vector<Widget> widgets;
  ordered_json values = ordered_json::object();
};

// The mapping of settings that the window builds, with the tab built from the GUI description.
class SettingsForm {
 public:
  // The surface must outlive the form.
  explicit SettingsForm(SettingsSurface& surface);

  // Adds a variable outside the tab (addRunVariables adds the window's own).
  void addVariable(std::string_view key, const ordered_json& initial);
  // Adds the window's own variables in its order, before the tab's: the release, the system
  // and the ROM folder (empty texts), the copy switch named by the GUI description's "ROM"
  // entry (off), and the seed. Returns the copy switch's key.
  std::string addRunVariables(const GuiDescription& gui, int64_t seed);
  // Builds the tab from the description's frames.
  void buildTab(const std::vector<GuiFrame>& frames);
  // Every boolean variable set to false.
  void turnBoolsOff();
  // Presets from a settings file's mapping, or turns every switch off without one. A value of
  // another kind than its variable's is skipped with a line naming the key on warnings.
  void initialize_settings(const std::optional<ordered_json>& file,
                           std::ostream& warnings = std::cerr);
  // The snapshot a run receives: every key in creation order with its current value.
  Settings snapshot() const;
  const std::vector<std::string>& keys() const { return keys_; }

  // The description's help text as the widget's tooltip; no help attaches none.
  void buildToolTip(WidgetId widget, const std::optional<std::string>& help);

 private:
  struct Dependant {
    std::string key;
    WidgetId widget;
    std::optional<std::string> radioValue;  // set for a radio button
  };
  using Dependants = std::shared_ptr<std::vector<Dependant>>;
  std::function<void()> toggler(Dependants dependants, std::string name);

  SettingsSurface& surface_;
  std::vector<std::string> keys_;
  // Each radio group's option key with the values of its buttons.
  std::map<std::string, std::vector<std::string>> optionValues_;
  std::vector<std::function<void()>> togglers_;
};

// The padded text of a spin box's label: label, ":", blanks up to 20 characters.
std::string spinboxLabel(std::string_view label);

}  // namespace orvanta

namespace orvanta {

// The settings mapping that the window would hand to a run, built without a window: the
// window's own variables (SettingsForm::addRunVariables), the settings tab from the
// description, then presetting from the settings file (or every switch off without one). seed
// is the value drawn at start-up.
Settings headlessSettings(const GuiDescription& gui, const std::optional<ordered_json>& file,
                          int64_t seed, std::ostream& warnings = std::cerr);

}  // namespace orvanta
