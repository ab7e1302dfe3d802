// The spoiler of a run for programs and for people: spoiler.json, and spoiler.html, a page that
// embeds the same document and shows it with every answer hidden until asked for. Both are
// written from the rows the spoiler logs are written from.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "randomizers/spoiler_data.h"
#include "support/hjson.h"
#include "support/run_settings.h"
#include "support/settings.h"

namespace orvanta {

// What a finished run hands on for its spoiler: the settings it ran with (the mapping as
// settings.json records it, and the fields the run read from it) and the logs' rows.
struct SpoilerReport {
  Settings settings;
  RunSettings run;
  SpoilerData rows;
};

// The document of spoiler.json: format, seed, hash, code (null when the settings hold a value no
// code carries), release, edition ("pc" or "console"), the switches of the settings tab, then
// the sections of spoilerSections. Throws when the settings lack the seed, the release or the
// edition.
ordered_json spoilerDocument(const SpoilerReport& report, std::string_view hash,
                             std::string_view code);

// The sections of the document that the rows are written into, one per kind of row, in the
// document's order (the README's table of spoiler.json describes each).
ordered_json spoilerSections(const SpoilerData& rows);

// The JSON text of document with "<", ">" and "&" written as \u escapes, so that it can stand
// inside a script element of a page without ending it.
std::string embeddableJson(const ordered_json& document);

// The whole spoiler page for document.
std::string spoilerPage(const ordered_json& document);

// Writes spoiler.json and spoiler.html for document into folder, each whole or not at all.
void writeSpoilerFiles(const std::filesystem::path& folder, const ordered_json& document);

}  // namespace orvanta
