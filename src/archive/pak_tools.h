// Tools over one opened archive for modders and scripts: listing, a full integrity check and
// extraction into a folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/rom.h"
#include "support/utf8.h"

namespace orvanta {

// One line per entry: name (as shownName prints it), stored size, size, compression,
// separated by tabs.
std::vector<std::string> listPak(const ROM& rom);

// Every fault found: each entry's digest over its stored bytes, its inline header against its
// index record, and every block inflating to the recorded size. Empty when the archive is
// sound. (The index digest is checked when the ROM is opened.)
std::vector<std::string> checkPak(ROM& rom);

// The path below dir where an entry name belongs, or nothing when the name is absolute,
// climbs out of dir or is otherwise unusable as a relative path.
std::optional<std::filesystem::path> entryPathBelow(const std::filesystem::path& dir,
                                                    std::string_view name);

struct ExtractResult {
  size_t written = 0;
  std::vector<std::string> faults;   // what checkPak found
  std::vector<std::string> refused;  // one message per entry not written
};
// Checks the whole archive first (checkPak); when it finds a fault, writes nothing and
// returns the faults, unless force is set. Then writes every entry below dir, refusing names
// that entryPathBelow rejects and names that a link already inside dir would carry out of
// it; nothing is created outside dir. Throws when an entry cannot be read, unless force is
// set: then every entry that can be read is written and the others are listed as refused. An
// entry that cannot be created (its name too long, a file in its path, a folder in its place)
// is listed as refused with the system's reason, and the others are written.
ExtractResult extractAll(ROM& rom, const std::filesystem::path& dir, bool force = false);

}  // namespace orvanta
