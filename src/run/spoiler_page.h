// The spoiler of a run for programs and for people: spoiler.json, and spoiler.html, a page that
// embeds the same document and shows it with every answer hidden until asked for. Both are
// written from the rows the spoiler logs are written from.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "randomizers/spoiler_data.h"
#include "run/gui_description.h"
#include "support/hjson.h"
#include "support/run_settings.h"
#include "support/settings.h"

namespace orvanta {

// What a finished run hands on for its spoiler: the settings it ran with (the mapping as
// settings.json records it, and the fields the run read from it), the logs' rows and the
// sections its stages changed.
struct SpoilerReport {
  Settings settings;
  RunSettings run;
  SpoilerData rows;
  std::set<SpoilerSection> ran;
  // A race seed's report: rows holds only the treasure slots of the shuffle, each with its
  // place alone (no original, no item), for the checklist.
  bool race = false;
};

// The document of spoiler.json: format, seed, hash, code (null when the settings hold a value no
// code carries), release, edition ("pc" or "console"), the switches of the settings tab, then
// the sections of spoilerSections, and last "ran": for each section a stage can change (the
// SpoilerSection values) whether a stage of the run changed it. Throws when the settings lack
// the seed, the release or the edition.
ordered_json spoilerDocument(const SpoilerReport& report, std::string_view hash,
                             std::string_view code);

// The sections of the document that the rows are written into, one per kind of row, in the
// document's order (the README's table of spoiler.json describes each).
ordered_json spoilerSections(const SpoilerData& rows);

// The JSON text of document with "<", ">" and "&" written as \u escapes, so that it can stand
// inside a script element of a page without ending it.
std::string embeddableJson(const ordered_json& document);

// The whole page for document (a spoiler document, or a checklist document), with labels, the
// players' names of the switches (switchLabels), beside it.
std::string spoilerPage(const ordered_json& document, const ordered_json& labels);

// The labels the settings tab shows for the switches of the GUI description gui: key -> label
// ("Item: Entry" for an indent entry), and for a radio group its option key -> {value -> label}.
ordered_json switchLabels(const GuiDescription& gui);

// The report of a race seed: the places of rows that took part in the treasure shuffle.
SpoilerReport checklistReport(const Settings& settings, const RunSettings& run,
                              const std::vector<TreasureRow>& rows);

// The document of checklist.html: format, checklist (true), hash, release, edition, and
// treasures, each slot's kind, region, location, npc (when it names one) and slot.
ordered_json checklistDocument(const SpoilerReport& report, std::string_view hash);

// Writes spoiler.json and spoiler.html for report into folder (the page with the switches'
// labels from the GUI description), or for a race seed's report checklist.html alone; each
// file whole or not at all.
void writeSpoilerFiles(const std::filesystem::path& folder, const SpoilerReport& report,
                       std::string_view hash, std::string_view code);

}  // namespace orvanta
