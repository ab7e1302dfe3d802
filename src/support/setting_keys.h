// The window's own keys of the settings mapping, which the program reads or writes itself. The
// settings tab's keys come from the GUI description (json/gui.json); those a run reads are named
// in the table of RunSettings (run_settings.h), which a test walks against the shipped
// description.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::keys {

// The window's own variables, before the settings tab's.
inline constexpr std::string_view kRelease = "release";
inline constexpr std::string_view kSystem = "system";
inline constexpr std::string_view kRom = "rom";
// The switch that the GUI description's "ROM" entry names.
inline constexpr std::string_view kCopyPak = "copy-pak";
inline constexpr std::string_view kSeed = "seed";

// A radio group's option key: the key of its switch followed by "-option".
inline std::string optionKey(std::string_view switchKey) {
  return std::string(switchKey) + "-option";
}

}  // namespace orvanta::keys
