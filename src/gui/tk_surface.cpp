/*
 * Keeps settings in Tcl variables and draws the widgets bound to them, so a click changes the
 * variable and a written variable updates its widgets with no code in between. A key needs its
 * variable before a widget is built for it, since the builders look up the variable's name and
 * throw without one. Widgets are recorded in a list that only grows, and a widget's id is its
 * index there; later calls for state and tooltips go through that id.
 */
#include "gui/tk_surface.h"

#include <charconv>
#include <cmath>

#include "support/error.h"

namespace orvanta {

// Trims blanks, then tries a whole number and only then a decimal one. "3.7" gives 3, "-3.7" gives
// -3 and "1e3" gives 1000; "12x" fails both tries because text is left over.
std::optional<int64_t> readInteger(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus but no plus, so a plus is dropped here. In "+-5" it stays, and the
  // text is then refused.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  int64_t whole = 0;
  // Integers go first because a double holds only 53 bits of precision: 9007199254740993 would
  // come back as 9007199254740992.
  auto [p, ec] = std::from_chars(text.data(), end, whole);
  if (ec == std::errc() && p == end) return whole;
  double number = 0;
  auto [q, ec2] = std::from_chars(text.data(), end, number, std::chars_format::general);
  if (ec2 != std::errc() || q != end || !std::isfinite(number)) return std::nullopt;
  number = std::trunc(number);
  // 2^63 is exactly representable; every double below it in magnitude fits.
  if (number >= 9223372036854775808.0 || number < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(number);
}

TkSurface::TkSurface(Tcl& tcl, std::string tab) : tcl_(tcl), tab_(std::move(tab)) {}

// The start value fixes the kind that getVariable reads back. Adding a key twice would make a
// second variable, while widgets already built stay bound to the first.
void TkSurface::addVariable(std::string_view key, const ordered_json& initial) {
  const Kind kind = initial.is_boolean()          ? Kind::kBoolean
                    : initial.is_number_integer() ? Kind::kInteger
                                                  : Kind::kText;
  variables_[std::string(key)] = {tcl_.newVariable(Word("")), kind};
  setVariable(key, initial);
}

const std::string& TkSurface::variableName(std::string_view key) const {
  const auto it = variables_.find(key);
  require(it != variables_.end(), "no setting \"", key, "\"");
  return it->second.name;
}

ordered_json TkSurface::getVariable(std::string_view key) const {
  const auto it = variables_.find(key);
  require(it != variables_.end(), "no setting \"", key, "\"");
  const Word value = tcl_.getVariable(it->second.name);
  switch (it->second.kind) {
    case Kind::kBoolean: {
      int on = 0;
      require(Tcl_GetBooleanFromObj(nullptr, value.obj(), &on) == TCL_OK, "the setting \"", key,
              "\" holds no switch value: \"", value.text(), "\"");
      return on != 0;
    }
    case Kind::kInteger: {
      const auto number = readInteger(value.text());
      require(number.has_value(), "the setting \"", key, "\" holds no number: \"", value.text(),
              "\"");
      return *number;
    }
    case Kind::kText:
      break;
  }
  return value.text();
}

// The type of value, not the variable's kind, decides what is written; the kind matters again on
// reading. So 2.5 written to an integer variable is stored as "2.5" and reads back as 2.
void TkSurface::setVariable(std::string_view key, const ordered_json& value) {
  const std::string& name = variableName(key);
  if (value.is_boolean()) {
    tcl_.setVariable(name, Word(Tcl_NewBooleanObj(value.get<bool>())));
  } else if (value.is_number_integer()) {
    tcl_.setVariable(name, Word(value.get<int64_t>()));
  } else if (value.is_string()) {
    tcl_.setVariable(name, Word(value.get_ref<const std::string&>()));
  } else {
    tcl_.setVariable(name, Word(value.dump()));
  }
}

WidgetId TkSurface::add(std::string path, std::string key, bool themed) {
  widgets_.push_back({std::move(path), std::move(key), themed});
  return widgets_.size() - 1;
}

WidgetId TkSurface::adopt(const std::string& path, const std::string& key, bool themed) {
  return add(path, key, themed);
}

WidgetId TkSurface::addFrame(const std::string& title, size_t column) {
  const std::string frame = tcl_.uniqueName(tab_ + ".frame");
  tcl_.eval({"labelframe", frame, "-text", title, "-font", {"Helvetica", 14, "bold"}});
  tcl_.eval({"grid", frame, "-row", 0, "-column", column, "-padx", tcl_.pixels(10), "-pady",
             tcl_.pixels(5), "-ipadx", tcl_.pixels(30), "-ipady", tcl_.pixels(5), "-sticky",
             "nsew"});
  return add(frame, "", false);
}

WidgetId TkSurface::addCheckButton(WidgetId frame, size_t row, const std::string& label,
                                   const std::string& key, bool indent, bool enabled,
                                   std::function<void()> onClick) {
  const std::string button = tcl_.uniqueName(path(frame) + ".check");
  tcl_.eval({"ttk::checkbutton", button, "-text", label, "-variable", variableName(key)});
  // Tk runs this after the click has changed the variable, so onClick reads the new value. Writing
  // through setVariable does not run it.
  if (onClick) tcl_.eval({button, "configure", "-command", tcl_.command(std::move(onClick))});
  if (!enabled) tcl_.eval({button, "state", "disabled"});
  tcl_.eval({"grid", button, "-row", row, "-column", 0, "-padx", tcl_.pixels(indent ? 30 : 10),
             "-sticky", indent ? "w" : "ew"});
  return add(button, key, true);
}

WidgetId TkSurface::addSpinbox(WidgetId frame, size_t row, const std::string& label,
                               const std::string& key, int64_t min, int64_t max) {
  const std::string text = tcl_.uniqueName(path(frame) + ".label");
  tcl_.eval({"ttk::label", text, "-text", label});
  tcl_.eval({"grid", text, "-row", row, "-column", 0, "-padx", tcl_.pixels(10), "-sticky", "w"});
  const std::string box = tcl_.uniqueName(path(frame) + ".spinbox");
  tcl_.eval({"spinbox", box, "-from", min, "-to", max, "-width", 3, "-state", "readonly",
             "-textvariable", variableName(key)});
  tcl_.eval({"grid", box, "-row", row, "-column", 1, "-sticky", "w"});
  return add(box, key, false);
}

// Buttons given the same optionKey share one variable, and the one whose value equals the
// variable's text shows as chosen. Each starts disabled until setEnabled turns it on.
WidgetId TkSurface::addRadioButton(WidgetId frame, size_t row, const std::string& label,
                                   const std::string& optionKey, const std::string& value) {
  const std::string button = tcl_.uniqueName(path(frame) + ".radio");
  tcl_.eval({"radiobutton", button, "-text", label, "-variable", variableName(optionKey), "-value",
             value, "-padx", tcl_.pixels(15), "-state", "disabled"});
  tcl_.eval({"grid", button, "-row", row, "-column", 0, "-padx", tcl_.pixels(14), "-sticky", "w"});
  return add(button, optionKey, false);
}

// A ttk widget keeps its states as flags, so "!disabled" clears one and leaves others such as
// selected; the classic widgets take a -state option instead. An unknown id throws.
void TkSurface::setEnabled(WidgetId widget, bool enabled) {
  const Widget& w = widgets_.at(widget);
  if (w.themed) {
    tcl_.eval({w.path, "state", enabled ? "!disabled" : "disabled"});
  } else {
    tcl_.eval({w.path, "configure", "-state", enabled ? "normal" : "disabled"});
  }
}

void TkSurface::attachTooltip(WidgetId widget, const std::string& text, int wrapLength) {
  // Held by pointer so that an address handed out by tooltipOf stays valid when the vector grows.
  tooltips_.push_back(std::make_unique<CreateToolTip>(tcl_, path(widget), text, wrapLength));
}

std::vector<std::string> TkSurface::widgetsOf(std::string_view key) const {
  std::vector<std::string> out;
  for (const Widget& w : widgets_) {
    // An empty key marks a widget bound to no setting, such as a frame, so asking for it finds
    // nothing.
    if (!key.empty() && w.key == key) out.push_back(w.path);
  }
  return out;
}

CreateToolTip* TkSurface::tooltipOf(std::string_view widgetPath) const {
  for (const auto& tip : tooltips_) {
    if (tip->widget == widgetPath) return tip.get();
  }
  return nullptr;
}

}  // namespace orvanta
