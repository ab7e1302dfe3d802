#include "run/spoiler_page.h"

#include <cstddef>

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

template <typename T>
ordered_json orNull(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json statRows(const std::vector<StatRow>& rows) {
  ordered_json list = ordered_json::array();
  for (const StatRow& row : rows) {
    ordered_json stats = ordered_json::object();
    for (const auto& [stat, value] : row.values) stats[stat] = value;
    list.push_back({{"job", row.job}, {"stats", std::move(stats)}});
  }
  return list;
}

void writeText(const std::filesystem::path& path, std::string_view text) {
  writeFileAtomically(path, bytesOf(text));
}

}  // namespace

ordered_json spoilerDocument(const SpoilerReport& report, std::string_view hash,
                             std::string_view code) {
  const std::string& system = report.run.system();
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["seed"] = report.run.seed();
  doc["hash"] = hash;
  doc["code"] = code.empty() ? ordered_json(nullptr) : ordered_json(code);
  doc["release"] = report.run.release();
  doc["edition"] = system == schema::kPcEdition.system        ? "pc"
                   : system == schema::kConsoleEdition.system ? "console"
                                                              : system;
  // The switches alone: the window's own variables (the game folder among them) stay out.
  ordered_json switches = ordered_json::object();
  for (const auto& [key, value] : report.settings.items()) {
    if (keys::findRunVariable(key) == nullptr) switches[key] = value;
  }
  doc["settings"] = std::move(switches);

  ordered_json sections = spoilerSections(report.rows);
  for (auto& [key, section] : sections.items()) doc[key] = std::move(section);
  return doc;
}

ordered_json spoilerSections(const SpoilerData& rows) {
  ordered_json sections = ordered_json::object();
  ordered_json& treasures = sections["treasures"] = ordered_json::array();
  for (const TreasureRow& row : rows.treasures) {
    ordered_json entry = {{"kind", row.kind}, {"region", row.region}, {"location", row.location}};
    if (row.npc) entry["npc"] = *row.npc;
    entry["slot"] = row.slot;
    entry["item"] = row.item.value_or(row.original);
    entry["original"] = row.original;
    entry["shuffled"] = row.item.has_value();
    treasures.push_back(std::move(entry));
  }
  ordered_json& skills = sections["skills"] = ordered_json::array();
  for (const SkillRow& row : rows.skills) {
    skills.push_back({{"job", row.job},
                      {"set", row.set},
                      {"skill", row.skill},
                      {"weapon", orNull(row.weapon)},
                      {"sp", row.sp},
                      {"power_change", orNull(row.powerChange)}});
  }
  ordered_json& support = sections["support"] = ordered_json::array();
  for (const SupportRow& row : rows.support) {
    support.push_back({{"job", row.job}, {"skills", row.skills}});
  }
  sections["stats"] = {{"base", statRows(rows.baseStats)}, {"boosts", statRows(rows.boosts)}};
  ordered_json& costs = sections["jp_costs"] = ordered_json::array();
  for (const JpCostRow& row : rows.jpCosts)
    costs.push_back({{"job", row.job}, {"costs", row.costs}});
  sections["em"] = orNull(rows.em);
  return sections;
}

std::string embeddableJson(const ordered_json& document) {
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

std::string spoilerPage(const ordered_json& document) {
  std::string page(kSpoilerPageHead, kSpoilerPageHeadSize);
  page += embeddableJson(document);
  page.append(kSpoilerPageTail, kSpoilerPageTailSize);
  return page;
}

void writeSpoilerFiles(const std::filesystem::path& folder, const ordered_json& document) {
  writeText(folder / "spoiler.json", document.dump(2) + "\n");
  writeText(folder / "spoiler.html", spoilerPage(document));
}

}  // namespace orvanta
