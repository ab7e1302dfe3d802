// The sample game: a synthetic miniature of the game, written by our own archive writer and
// package encoder, so that the program can be tried, tested and benchmarked without the game.
//
// Layout (mount point "../../../" in every archive):
//   PC:      <dir>/Orvanta/Content/Paks/Orvanta-WindowsNoEditor.pak, entries "Orvanta/Content/..."
//   console: <dir>/RomFS/Vessamir/Content/Paks/Vessamir-Switch.pak and the update archive
//            Vessamir-Switch_0_P.pak, entries "Vessamir/Content/..." (the console edition's
//            project name); the update archive holds the newest game text and item tables,
//            whose older copies stay in the base archive.
// Beside the game's tables (schema::kTables, at their entries below the content root) the base
// archive holds thousands of other entries (stored, compressed and empty), a second JobData and
// AbilityData in another folder, and the text tables of other languages; the console update
// archive adds newer copies of a few hundred of them and two entries of its own. The tables' .uexp
// files are compressed and their .uasset files stored, but for two compressed ones, so that a patch
// archive meets both kinds; other entries are stored or compressed by kind; the update archive
// compresses everything.
//
// The bytes are a pure function of edition and scale (sample_content.h says what the scale
// multiplies).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes.h"
#include "support/hjson.h"

namespace orvanta {

enum class Edition { pc, console };

struct SampleArchive {
  std::string fileName;  // inside the Paks folder
  Bytes bytes;
};

struct SampleGame {
  std::filesystem::path paksFolder;     // relative to the output folder
  std::vector<SampleArchive> archives;  // the base archive, then the update archives
};

// "Orvanta/Content/" or "Vessamir/Content/".
std::string sampleContentRoot(Edition edition);

// The sample game in memory. scale must be 1 or more.
SampleGame buildSampleGame(Edition edition, int scale = 1);
// The same with about otherEntries entries beside the tables in the base archive instead of
// 30,000 times the scale: tests that look at the tables need not wait for the rest.
SampleGame buildSampleGame(Edition edition, int scale, size_t otherEntries);

// Writes the sample game below dir (creating folders, replacing the archives if present) and
// returns the Paks folder. Each archive appears whole or not at all.
std::filesystem::path writeSampleGame(const std::filesystem::path& dir, Edition edition,
                                      int scale = 1);

// The reference data files that describe the sample game (the same at every scale), as
// (file name, content): ability, capture, weapons, chests, hidden, shops, purchase.
std::vector<std::pair<std::string, ordered_json>> sampleReferenceData();

// A reference data file's text as json/ holds it: two-space indented JSON, ASCII only, ending
// with a line break.
std::string referenceFileText(const ordered_json& content);

}  // namespace orvanta
