// Tooltips: a borderless window with the help text that shows while the pointer is over a
// widget.
#pragma once

#include <optional>
#include <string>

#include "gui/tcl.h"

namespace orvanta {

// Binds the widget's pointer-enter event to showing the tooltip and its pointer-leave event to
// closing it. The tooltip stands 25 pixels right of and 20 below the widget's top-left corner;
// for widgets with a text cursor (spin boxes, entries) it is moved on by the position of the
// character at the insertion cursor. These pixels and the wrap length are the layout's figures,
// drawn at the display's scale (Tcl::pixels). The Tcl interpreter must outlive the tooltip, and the
// tooltip must outlive the widget's bindings (the window keeps both for its whole life).
class CreateToolTip {
 public:
  CreateToolTip(Tcl& tcl, std::string widget, std::string text, int wraplength = 200);
  CreateToolTip(const CreateToolTip&) = delete;
  CreateToolTip& operator=(const CreateToolTip&) = delete;

  void enter();
  void close();

  const std::string widget;
  const std::string text;
  const int wraplength;
  // The tooltip window while one is shown.
  std::optional<std::string> tw;

 private:
  Tcl& tcl_;
};

}  // namespace orvanta
