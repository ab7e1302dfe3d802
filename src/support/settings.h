// The settings mapping: every choice of the player that reaches a run, as an ordered mapping
// from key to a plain value (a switch, an integer, an option text or a path). The window (or
// the command line) builds a fresh one for each run; the run owns it. The keys the program
// reads itself are named in setting_keys.h.
#pragma once

#include <string>
#include <string_view>

#include "support/hjson.h"
#include "support/setting_keys.h"

namespace orvanta {

using Settings = ordered_json;

// The value of a switch. Throws when the key is missing or holds no boolean.
bool settingSwitch(const Settings& settings, std::string_view key);
// The value of an integer setting. Throws when the key is missing or holds no integer.
int64_t settingInt(const Settings& settings, std::string_view key);
// The value of a text setting (option text, path). Throws when missing or not a text.
std::string settingText(const Settings& settings, std::string_view key);

}  // namespace orvanta
