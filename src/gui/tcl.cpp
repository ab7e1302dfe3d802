/*
 * Wraps one Tcl interpreter with Tk: Word holds counted references to Tcl objects, and eval passes
 * a row of Words to Tcl without parsing a script. In the other direction, commandWithArgs hands a
 * C++ function to Tcl, and invokeCallback runs it when the command is called. The constructor's
 * order matters: library paths and argv0 are set before Tcl_Init and Tk_Init, and the ::orvanta
 * namespace is made before a command or variable is created in it.
 */
#include "gui/tcl.h"

#include <tk.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <type_traits>
#include <vector>

#include "support/error.h"
#include "support/paths.h"
#include "support/platform.h"

namespace orvanta {
namespace {

// The Tcl calls here take lengths as int, so a longer text is refused instead of being cut by the
// cast.
int lengthOf(std::string_view text) {
  require(text.size() <= static_cast<size_t>(INT_MAX), "a text of ", text.size(),
          " bytes is too long for the window");
  return static_cast<int>(text.size());
}

std::string textOf(Tcl_Obj* obj) {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj, &length);
  return std::string(bytes, static_cast<size_t>(length));
}

// Belongs to the Tcl command once registered; deleteCallback frees it when the command goes, at
// the latest with the interpreter.
struct Callback {
  std::function<void(std::span<Tcl_Obj* const>)> fn;
};

// Runs a registered callback; C++ exceptions end here and become Tcl errors.
int invokeCallback(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  const auto* callback = static_cast<const Callback*>(data);
  try {
    // objv[0] is the command's own name, so the function gets only the words after it.
    callback->fn(std::span<Tcl_Obj* const>(objv + 1, static_cast<size_t>(objc - 1)));
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown error", -1));
  }
  return TCL_ERROR;
}

void deleteCallback(ClientData data) { delete static_cast<Callback*>(data); }

void findExecutable() {
  static std::once_flag once;
  // Has to happen before the first interpreter is created, and once per process is enough. The
  // temporary UTF-8 string lives until the call returns.
  std::call_once(once, [] {
    const auto self = platform::executablePath();
    Tcl_FindExecutable(self.empty() ? nullptr : utf8Of(self).c_str());
  });
}

}  // namespace

// A release ships Tcl's and Tk's script libraries in lib/ beside the program (the Windows
// build links both libraries in and has no installed copy to find). Where they are there,
// they are used; elsewhere Tcl finds the system's own.
void Tcl::useShippedLibraries() {
  const auto exe = platform::executablePath();
  if (exe.empty()) return;
  const auto lib = exe.parent_path() / "lib";
  std::error_code ec;
  // Without init.tcl neither variable is set. The error_code form makes a failed lookup count as
  // absent instead of throwing.
  if (!std::filesystem::is_regular_file(lib / "tcl8.6" / "init.tcl", ec)) return;
  for (const auto& [variable, folder] :
       {std::pair{"tcl_library", "tcl8.6"}, {"tk_library", "tk8.6"}}) {
    const std::string path = genericUtf8Of(lib / folder);
    Tcl_SetVar2Ex(interp_, variable, nullptr, Tcl_NewStringObj(path.c_str(), lengthOf(path)),
                  TCL_GLOBAL_ONLY);
  }
}

Word::Word(const char* text) : Word(std::string_view(text)) {}
Word::Word(const std::string& text) : Word(std::string_view(text)) {}
Word::Word(std::string_view text) : Word(Tcl_NewStringObj(text.data(), lengthOf(text))) {}

Word::Word(std::initializer_list<Word> list) : obj_(Tcl_NewListObj(0, nullptr)) {
  Tcl_IncrRefCount(obj_);
  for (const Word& w : list) Tcl_ListObjAppendElement(nullptr, obj_, w.obj());
}

// The text and integer constructors pass fresh objects with a count of zero through here; this
// first reference makes the Word their owner.
Word::Word(Tcl_Obj* obj) : obj_(obj) { Tcl_IncrRefCount(obj_); }
Word::Word(const Word& other) : obj_(other.obj_) { Tcl_IncrRefCount(obj_); }

Word& Word::operator=(const Word& other) {
  // Taken before the old reference is dropped, so that assigning a Word to itself cannot free the
  // object in between.
  Tcl_IncrRefCount(other.obj_);
  Tcl_DecrRefCount(obj_);
  obj_ = other.obj_;
  return *this;
}

Word::~Word() { Tcl_DecrRefCount(obj_); }

std::string Word::text() const { return textOf(obj_); }

Tcl::Tcl() {
  findExecutable();
  interp_ = Tcl_CreateInterp();
  useShippedLibraries();
  // Tk names the application and its windows' class (WM_CLASS, which a Linux desktop matches
  // with the program's menu entry) after argv0, and "tk" without one.
  Tcl_SetVar2(interp_, "argv0", nullptr, "orvanta-randomizer", TCL_GLOBAL_ONLY);
  // Tk_Init needs an initialised Tcl, and || stops at the first failure, whose message is copied
  // out before the interpreter is deleted.
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    const std::string reason = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error("cannot open the window: " + reason);
  }
  try {
    eval({"namespace", "eval", "::orvanta", ""});
    // Nothing shows until the window is complete.
    eval({"wm", "withdraw", "."});
    // Tcl passes the handler the message and a dictionary of return options; only the message is
    // kept.
    const std::string bgerror = commandWithArgs([this](std::span<Tcl_Obj* const> args) {
      const std::string message = args.empty() ? "" : textOf(args[0]);
      backgroundErrors_.push_back(message);
      std::cerr << "error in the window: " << message << std::endl;
    });
    eval({"interp", "bgerror", "", bgerror});
  } catch (...) {
    // The destructor does not run when the constructor throws, so the interpreter is released
    // here.
    Tcl_DeleteInterp(interp_);
    throw;
  }
}

Tcl::~Tcl() { Tcl_DeleteInterp(interp_); }

std::string Tcl::eval(std::initializer_list<Word> words) {
  return eval(std::span<const Word>(words.begin(), words.size()));
}

std::string Tcl::eval(std::span<const Word> words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Word& w : words) objv.push_back(w.obj());
  // TCL_EVAL_GLOBAL runs the command at global level even when a callback calls eval from inside a
  // Tcl procedure. The caller's Words keep the objects alive meanwhile.
  if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) !=
      TCL_OK) {
    throw Error(Tcl_GetStringResult(interp_));
  }
  return textOf(Tcl_GetObjResult(interp_));
}

std::string Tcl::commandWithArgs(std::function<void(std::span<Tcl_Obj* const>)> fn) {
  // Commands, variables and uniqueName share one counter: the constructor's error handler takes 0,
  // so a variable made right after it is ::orvanta::v1.
  const std::string name = "::orvanta::cmd" + std::to_string(nextId_++);
  Tcl_CreateObjCommand(interp_, name.c_str(), invokeCallback, new Callback{std::move(fn)},
                       deleteCallback);
  return name;
}

std::string Tcl::command(std::function<void()> fn) {
  return commandWithArgs([fn = std::move(fn)](std::span<Tcl_Obj* const>) { fn(); });
}

// Halves round away from zero: 25 at a scale of 1.5 is 37.5 and gives 38.
int Tcl::pixels(int figure) const { return static_cast<int>(std::lround(figure * scale_)); }

std::string Tcl::newVariable(const Word& value) {
  const std::string name = "::orvanta::v" + std::to_string(nextId_++);
  setVariable(name, value);
  return name;
}

void Tcl::setVariable(const std::string& name, const Word& value) {
  // TCL_LEAVE_ERR_MSG puts the reason in the interpreter's result, from which the Error takes its
  // text.
  if (Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, value.obj(),
                    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr) {
    throw Error(Tcl_GetStringResult(interp_));
  }
}

Word Tcl::getVariable(const std::string& name) const {
  Tcl_Obj* value =
      Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (value == nullptr) throw Error(Tcl_GetStringResult(interp_));
  // The Word takes its own reference, so the value outlives a later change of the variable.
  return Word(value);
}

std::filesystem::path pathOfTclText(const std::string& text) {
  if constexpr (std::is_same_v<std::filesystem::path::value_type, wchar_t>) {
    // Windows: names are UTF-16 and Tcl's texts are UTF-8; Tcl's system encoding (the ANSI
    // code page) has no part in it.
    return pathFromUtf8(text);
  } else {
    // Elsewhere names are bytes, which Tcl decoded in the system's encoding.
    Tcl_DString native;
    // A null encoding means the system's. The call initialises native itself, and the result is
    // copied by length before it is freed.
    Tcl_UtfToExternalDString(nullptr, text.data(), lengthOf(text), &native);
    std::string bytes(Tcl_DStringValue(&native), static_cast<size_t>(Tcl_DStringLength(&native)));
    Tcl_DStringFree(&native);
    return std::filesystem::path(std::move(bytes));
  }
}

}  // namespace orvanta
