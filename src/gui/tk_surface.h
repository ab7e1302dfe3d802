// The settings tab drawn with Tk: settings variables are Tcl variables bound to the widgets,
// widgets are Tk widgets laid out on the grid of their labelled frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/tcl.h"
#include "gui/tooltip.h"
#include "run/settings_form.h"

namespace orvanta {

// Reads an integer setting as the window shows it: decimal digits with an optional sign, or a
// decimal number with a fraction, cut toward zero. Blanks around it are ignored. Nothing for
// any other text, and for a number outside the 64-bit range.
std::optional<int64_t> readInteger(std::string_view text);

class TkSurface : public SettingsSurface {
 public:
  // tab: the window path of the frame that receives the labelled frames. tcl must outlive
  // the surface.
  TkSurface(Tcl& tcl, std::string tab);

  // A variable's kind is fixed by its start value: boolean, integer, or text for anything
  // else. getVariable throws when an integer variable holds no number.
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

  // A widget that the window built itself, so that tooltips can be attached to it. themed:
  // a ttk widget (its state is set with "state").
  WidgetId adopt(const std::string& path, const std::string& key, bool themed);

  // The Tcl variable that holds key. Throws for a key that has none.
  const std::string& variableName(std::string_view key) const;
  const std::string& path(WidgetId widget) const { return widgets_.at(widget).path; }
  // The widgets bound to key, in the order they were built (a radio group's buttons for its
  // option key; a spin box, not its label).
  std::vector<std::string> widgetsOf(std::string_view key) const;
  // The tooltip attached to the widget at path, or null.
  CreateToolTip* tooltipOf(std::string_view path) const;

 private:
  enum class Kind { kBoolean, kInteger, kText };
  struct Variable {
    std::string name;
    Kind kind;
  };
  struct Widget {
    std::string path;
    std::string key;
    bool themed;
  };
  WidgetId add(std::string path, std::string key, bool themed);

  Tcl& tcl_;
  const std::string tab_;
  std::map<std::string, Variable, std::less<>> variables_;
  std::vector<Widget> widgets_;
  std::vector<std::unique_ptr<CreateToolTip>> tooltips_;
};

}  // namespace orvanta
