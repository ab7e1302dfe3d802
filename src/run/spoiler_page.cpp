/*
 * Turns the rows a finished run hands on into ordered JSON and writes them as spoiler.json and an
 * HTML page or, for a race seed, as a checklist page alone. writeSpoilerFiles is the end of the
 * path: it picks the document by report.race, and spoilerPage sets that document and the switch
 * labels between the template's head and tail, escaped by embeddableJson. Key order is part of the
 * result: ordered_json keeps keys in the order they were added, so moving a line that adds a key
 * moves that key in the output.
 */
#include "run/spoiler_page.h"

#include <cstddef>
#include <utility>

#include "support/error.h"
#include "support/files.h"
#include "support/setting_keys.h"
#include "tables/game_schema.h"

namespace orvanta {

// The page's template around the place of the data (generated at build time).
extern const char kSpoilerPageHead[];
extern const size_t kSpoilerPageHeadSize;
extern const char kSpoilerPageTail[];
extern const size_t kSpoilerPageTailSize;

namespace {

// Each section's key in the document, in its order: spelled here only.
constexpr std::pair<SpoilerSection, const char*> kSectionKeys[] = {
    {SpoilerSection::kTreasures, "treasures"}, {SpoilerSection::kSkills, "skills"},
    {SpoilerSection::kSupport, "support"},     {SpoilerSection::kStats, "stats"},
    {SpoilerSection::kJpCosts, "jp_costs"},    {SpoilerSection::kEm, "em"}};

// Searches kSectionKeys, so asking for a section that has no pair there throws instead of giving a
// document with a nameless part.
const char* keyOf(SpoilerSection section) {
  for (const auto& [each, key] : kSectionKeys) {
    if (each == section) return key;
  }
  throw Error("a spoiler section without a key");
}

// An empty optional becomes JSON null, so the key stays in its row and a reader can tell no value
// from a zero.
template <typename T>
ordered_json orNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json statRows(const std::vector<StatRow>& rows) {
  // An explicit array, because a default json value would be written as null when rows is empty;
  // this gives [].
  ordered_json list = ordered_json::array();
  for (const StatRow& row : rows) {
    ordered_json stats = ordered_json::object();
    for (const auto& [stat, value] : row.values) stats[stat] = value;
    list.push_back({{"job", row.job}, {"stats", std::move(stats)}});
  }
  return list;
}

// A system that is neither edition's passes through unchanged.
std::string editionWord(const std::string& system) {
  return system == schema::kPcEdition.system        ? "pc"
         : system == schema::kConsoleEdition.system ? "console"
                                                    : system;
}

void writeText(const std::filesystem::path& path, std::string_view text) {
  writeFileAtomically(path, bytesOf(text));
}

}  // namespace

ordered_json spoilerDocument(const SpoilerReport& report, std::string_view hash,
                             std::string_view code) {
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["seed"] = report.run.seed();
  doc["hash"] = hash;
  doc["code"] = code.empty() ? ordered_json(nullptr) : ordered_json(code);
  doc["release"] = report.run.release();
  doc["edition"] = editionWord(report.run.system());
  // The switches alone: the window's own variables (the game folder among them) stay out.
  ordered_json switches = ordered_json::object();
  for (const auto& [key, value] : report.settings.items()) {
    if (keys::findRunVariable(key) == nullptr) switches[key] = value;
  }
  doc["settings"] = std::move(switches);

  ordered_json sections = spoilerSections(report.rows);
  for (auto& [key, section] : sections.items()) doc[key] = std::move(section);
  // Added after the sections, so that the keys before it keep their places.
  ordered_json& ran = doc["ran"] = ordered_json::object();
  // Sections that nothing changed get false rather than being left out: a run that only shuffled
  // treasures writes true for "treasures" and false for the other five.
  for (const auto& [section, key] : kSectionKeys) ran[key] = report.ran.contains(section);
  return doc;
}

ordered_json spoilerSections(const SpoilerData& rows) {
  using S = SpoilerSection;
  ordered_json sections = ordered_json::object();
  // ordered_json keeps its members in a vector, so adding a key to sections can move the others.
  // This reference, like skills, support and costs below, is good only until the next new key, and
  // its list has to be filled before that.
  ordered_json& treasures = sections[keyOf(S::kTreasures)] = ordered_json::array();
  for (const TreasureRow& row : rows.treasures) {
    ordered_json entry = {{"kind", row.kind}, {"region", row.region}, {"location", row.location}};
    if (row.npc) entry["npc"] = *row.npc;
    entry["slot"] = row.slot;
    // A slot outside the shuffle has no item, so it shows its original, with shuffled false. A
    // slot that was dealt its own item again shows the same two values with shuffled true: the
    // flag tells of taking part, not of a change.
    entry["item"] = row.item.value_or(row.original);
    entry["original"] = row.original;
    entry["shuffled"] = row.item.has_value();
    treasures.push_back(std::move(entry));
  }
  ordered_json& skills = sections[keyOf(S::kSkills)] = ordered_json::array();
  for (const SkillRow& row : rows.skills) {
    skills.push_back({{"job", row.job},
                      {"set", row.set},
                      {"skill", row.skill},
                      {"weapon", orNull(row.weapon)},
                      {"sp", row.sp},
                      {"power_change", orNull(row.powerChange)}});
  }
  ordered_json& support = sections[keyOf(S::kSupport)] = ordered_json::array();
  for (const SupportRow& row : rows.support) {
    support.push_back({{"job", row.job}, {"skills", row.skills}});
  }
  sections[keyOf(S::kStats)] = {{"base", statRows(rows.baseStats)},
                                {"boosts", statRows(rows.boosts)}};
  ordered_json& costs = sections[keyOf(S::kJpCosts)] = ordered_json::array();
  for (const JpCostRow& row : rows.jpCosts)
    costs.push_back({{"job", row.job}, {"costs", row.costs}});
  sections[keyOf(S::kEm)] = orNull(rows.em);
  return sections;
}

std::string embeddableJson(const ordered_json& document) {
  // Compact, with non-ASCII text left as it is; strict makes dump throw on a string that is not
  // valid UTF-8 instead of replacing the bad bytes.
  const std::string text = document.dump(-1, ' ', false, ordered_json::error_handler_t::strict);
  std::string out;
  out.reserve(text.size());
  // The three characters occur only inside strings, where an escape means the same.
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string spoilerPage(const ordered_json& document, const ordered_json& labels) {
  std::string page(kSpoilerPageHead, kSpoilerPageHeadSize);
  page += "<script id=\"spoiler-data\" type=\"application/json\">";
  page += embeddableJson(document);
  page += "</script>\n<script id=\"spoiler-labels\" type=\"application/json\">";
  page += embeddableJson(labels);
  page += "</script>";
  page.append(kSpoilerPageTail, kSpoilerPageTailSize);
  return page;
}

ordered_json switchLabels(const GuiDescription& gui) {
  ordered_json labels = ordered_json::object();
  for (const GuiFrame& frame : gui.frames) {
    for (const GuiItem& item : frame.items) {
      labels[item.name] = item.label;
      // An indent entry's own label ("Chests") says what it is only beside its item's.
      for (const GuiIndentEntry& entry : item.indent) {
        labels[entry.name] = item.label + ": " + entry.label;
      }
      if (item.radio.empty()) continue;
      // The options take a key of their own, since the item's key already holds its label. As in
      // spoilerSections, the reference is done with before labels gets another key.
      ordered_json& options = labels[keys::optionKey(item.name)] = ordered_json::object();
      for (const GuiRadioEntry& entry : item.radio) options[entry.value] = entry.label;
    }
  }
  return labels;
}

SpoilerReport checklistReport(const Settings& settings, const RunSettings& run,
                              const std::vector<TreasureRow>& rows) {
  // The rows and ran start empty, and race is true, the flag by which writeSpoilerFiles chooses
  // the checklist.
  SpoilerReport report{settings, run, {}, {}, true};
  for (const TreasureRow& row : rows) {
    // Only the place: what lay there and what lies there now are the answers.
    if (row.item) {
      report.rows.treasures.push_back(
          {row.kind, row.region, row.location, row.npc, row.slot, std::string(), std::nullopt});
    }
  }
  return report;
}

// Leaves out the seed and the switches although report still holds both; a field added here
// becomes readable in checklist.html.
ordered_json checklistDocument(const SpoilerReport& report, std::string_view hash) {
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["checklist"] = true;
  doc["hash"] = hash;
  doc["release"] = report.run.release();
  doc["edition"] = editionWord(report.run.system());
  ordered_json& places = doc["treasures"] = ordered_json::array();
  for (const TreasureRow& row : report.rows.treasures) {
    ordered_json entry = {{"kind", row.kind}, {"region", row.region}, {"location", row.location}};
    if (row.npc) entry["npc"] = *row.npc;
    entry["slot"] = row.slot;
    places.push_back(std::move(entry));
  }
  return doc;
}

void writeSpoilerFiles(const std::filesystem::path& folder, const SpoilerReport& report,
                       std::string_view hash, std::string_view code) {
  // The race case ends here, so neither spoiler.json nor the page with the answers is written for
  // it.
  if (report.race) {
    writeText(folder / "checklist.html",
              spoilerPage(checklistDocument(report, hash), ordered_json::object()));
    return;
  }
  const ordered_json document = spoilerDocument(report, hash, code);
  // Both files come from the one document: indented by two spaces here, compact inside the page.
  writeText(folder / "spoiler.json", document.dump(2) + "\n");
  writeText(folder / "spoiler.html", spoilerPage(document, switchLabels(readGuiDescription())));
}

}  // namespace orvanta
