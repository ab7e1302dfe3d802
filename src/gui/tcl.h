// The window's one Tcl interpreter with Tk loaded, and the only ways the window talks to it:
// commands built as lists of separate words, variables by name, and C++ callbacks registered
// as Tcl commands. No text is ever pasted into a script, so labels, help texts, values and
// paths that hold brackets, braces, dollar signs or quotes stay text.
#pragma once

#include <tcl.h>

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// One word of a Tcl command: a text, an integer, or a list of words (a font such as
// {Helvetica 14 bold}, a padding pair). Holds one reference to its Tcl object.
class Word {
 public:
  Word(const char* text);
  Word(std::string_view text);
  Word(const std::string& text);
  template <std::integral T>
  Word(T value) : Word(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(value))) {}
  Word(std::initializer_list<Word> list);
  // Takes a new reference to obj.
  explicit Word(Tcl_Obj* obj);
  Word(const Word& other);
  Word& operator=(const Word& other);
  ~Word();

  Tcl_Obj* obj() const { return obj_; }
  std::string text() const;

 private:
  Tcl_Obj* obj_;
};

// The interpreter with Tk loaded into it; the main window "." exists, withdrawn, when the
// constructor returns. Every failure of Tcl is thrown as orvanta::Error with Tcl's message.
class Tcl {
 public:
  // Throws when Tk cannot open its window (no display).
  Tcl();
  ~Tcl();
  Tcl(const Tcl&) = delete;
  Tcl& operator=(const Tcl&) = delete;

  Tcl_Interp* interp() const { return interp_; }

  // Runs one command whose words are given separately; returns its result as text.
  std::string eval(std::initializer_list<Word> words);
  std::string eval(std::span<const Word> words);

  // Registers fn as a new Tcl command taking no arguments and returns the command's name (a
  // name of our own, safe to use as a script). An exception thrown by fn becomes a Tcl error
  // with its message; it never crosses Tcl's C frames.
  std::string command(std::function<void()> fn);

  // A new global variable holding value; returns its name (ours, never the setting's key).
  std::string newVariable(const Word& value);
  void setVariable(const std::string& name, const Word& value);
  // The variable's value. Throws when it does not exist.
  Word getVariable(const std::string& name) const;

  // The display's scale: the layout's figures in pixels are for a display of 96 dots per inch
  // (1.0), and the window draws them multiplied by this (1.5 at 144 dots per inch).
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }
  // A figure of the layout in pixels, at the display's scale (rounded to whole pixels).
  int pixels(int figure) const;

  // prefix followed by a number not handed out before, for window paths.
  std::string uniqueName(const std::string& prefix) { return prefix + std::to_string(nextId_++); }

  // The messages of errors raised in callbacks run by the event loop, in order. They are also
  // printed on standard error.
  const std::vector<std::string>& backgroundErrors() const { return backgroundErrors_; }

 private:
  std::string commandWithArgs(std::function<void(std::span<Tcl_Obj* const>)> fn);
  void useShippedLibraries();

  Tcl_Interp* interp_;
  size_t nextId_ = 0;
  double scale_ = 1.0;
  std::vector<std::string> backgroundErrors_;
};

// The file-system path that a Tcl text names, as Tcl's own file commands would open it (the
// folder chooser's answer, say).
std::filesystem::path pathOfTclText(const std::string& text);

}  // namespace orvanta
