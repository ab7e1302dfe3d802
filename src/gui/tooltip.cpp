/*
 * Shows a small borderless window with a help text while the pointer is over a widget. The
 * constructor ties the widget's Enter and Leave events to enter() and close(). enter() works out a
 * screen position, builds a toplevel with a label in it and records its path in tw; close()
 * destroys the window tw names, so the two share no other state.
 */
#include "gui/tooltip.h"

#include <sstream>

namespace orvanta {
namespace {

bool hasTextCursor(Tcl& tcl, const std::string& widget) {
  const std::string cls = tcl.eval({"winfo", "class", widget});
  return cls == "Spinbox" || cls == "Entry" || cls == "TSpinbox" || cls == "TEntry";
}

// Text that does not start with a number, empty text included, gives 0.
int toInt(const std::string& text) {
  std::istringstream in(text);
  int value = 0;
  in >> value;
  return value;
}

}  // namespace

CreateToolTip::CreateToolTip(Tcl& tcl, std::string widgetPath, std::string tipText, int wrapLength)
    : widget(std::move(widgetPath)), text(std::move(tipText)), wraplength(wrapLength), tcl_(tcl) {
  tcl_.eval({"bind", widget, "<Enter>", tcl_.command([this] { enter(); })});
  tcl_.eval({"bind", widget, "<Leave>", tcl_.command([this] { close(); })});
}

void CreateToolTip::enter() {
  // Enter can arrive twice without a Leave; without this, tw would be overwritten and the earlier
  // window never destroyed.
  close();
  int bx = 0;
  int by = 0;
  if (hasTextCursor(tcl_, widget)) {
    // Tk answers "x y width height", of which two are read; an empty answer leaves both offsets 0.
    std::istringstream box(tcl_.eval({widget, "bbox", "insert"}));
    box >> bx >> by;
  }
  const int x = toInt(tcl_.eval({"winfo", "rootx", widget})) + tcl_.pixels(25) + bx;
  const int y = toInt(tcl_.eval({"winfo", "rooty", widget})) + tcl_.pixels(20) + by;

  const std::string window = tcl_.uniqueName(".tooltip");
  tcl_.eval({"toplevel", window});
  tw = window;
  tcl_.eval({"wm", "overrideredirect", window, 1});
  // Built by appending: g++ 12 at -O3 warns (wrongly, -Wrestrict) about "+" + text.
  std::string position = "+";
  position += std::to_string(x);
  position += '+';
  position += std::to_string(y);
  tcl_.eval({"wm", "geometry", window, position});
  const std::string label = window + ".label";
  tcl_.eval({"label",        label,
             "-text",        text,
             "-justify",     "left",
             "-background",  "#ffffff",
             "-relief",      "solid",
             "-borderwidth", tcl_.pixels(1),
             "-wraplength",  tcl_.pixels(wraplength),
             "-font",        {"times", "12", "normal"},
             "-padx",        tcl_.pixels(4),
             "-pady",        tcl_.pixels(6)});
  tcl_.eval({"pack", label, "-ipadx", tcl_.pixels(1)});
}

void CreateToolTip::close() {
  if (!tw) return;
  const std::string window = *tw;
  // Cleared before the destroy, so a second close() returns at once.
  tw.reset();
  tcl_.eval({"destroy", window});
}

}  // namespace orvanta
