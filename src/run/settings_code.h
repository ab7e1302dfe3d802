// The settings code: a short text of letters and digits that carries every setting of the
// settings tab and the seed, for players to share a seed in a chat line.
//
// Its layout is derived from the GUI description's settings tab at run time, in the
// description's order: each check box (and indent entry) one bit, each radio group its switch
// bit and then the bits for the index of its option among "None" and its values, each spin box
// the bits for its range; then the seed, zigzag-coded and written in groups of 7 bits. A
// description with a new or changed switch gives another layout and so another version mark:
// codes of the old layout are refused, never misread.
//
// Text form: the version mark (the format digit kSettingsCodeFormat, then three characters of
// a digest of the layout), one character holding the code's length (modulo 32), the payload,
// and three characters of a 15-bit CRC over everything before them. One changed character, or
// two neighbours swapped, always fails the check. Symbols are 5 bits each from an alphabet of
// digits and capital letters without I, L, O and U; reading takes small letters too, and O, I
// and L for 0, 1 and 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/gui_description.h"
#include "support/error.h"
#include "support/hjson.h"
#include "support/settings.h"

namespace orvanta {

// The encoding scheme's own number. Change it only when the scheme changes (bit order, seed
// coding, check value, alphabet); a change of the GUI description changes the mark by itself.
constexpr int kSettingsCodeFormat = 1;

// One setting carried by the code.
struct CodeField {
  enum class Kind { kSwitch, kOption, kNumber };
  Kind kind = Kind::kSwitch;
  std::string key;
  std::vector<std::string> values;  // kOption: the group's values; index 0 in the code is "None"
  int64_t min = 0;                  // kNumber: the spin box's range
  int64_t max = 0;
};

struct SettingsCodeLayout {
  std::vector<CodeField> fields;  // the seed follows them
  std::string mark;               // the version mark, 4 characters
};

// What is wrong with a code that is refused.
class SettingsCodeError : public Error {
 public:
  enum class Fault { kCharacter, kLength, kVersion, kCheck, kContent };
  SettingsCodeError(Fault what, const std::string& text) : Error(text), fault(what) {}
  const Fault fault;
};

// The layout of the GUI description's settings tab.
SettingsCodeLayout settingsCodeLayout(const std::vector<GuiFrame>& frames);

// The code of settings (a mapping holding every key of the layout and "seed"). Throws Error
// naming the key when one is missing or holds a value the layout cannot carry.
std::string encodeSettingsCode(const SettingsCodeLayout& layout, const Settings& settings);

// The mapping a code stands for: every key of the layout and "seed", in layout order, in the
// form of a settings file. Throws SettingsCodeError naming what is wrong.
ordered_json decodeSettingsCode(const SettingsCodeLayout& layout, std::string_view code);

// "Paste code" (the window's and the page's): the pasted text decoded without the label the
// command line prints before a code ("Settings code:", in any case) and without the blanks,
// line breaks and hyphens that chats put in and around it. Throws Error with
// kNoPastedCodeLine when nothing is left, else as decodeSettingsCode.
inline constexpr std::string_view kNoPastedCodeLine = "The clipboard holds no settings code.";
ordered_json decodePastedCode(const SettingsCodeLayout& layout, std::string_view pasted);

}  // namespace orvanta
