#include "run/spoiler_page.h"

#include <cstddef>
#include <utility>

#include "archive/pak_writer.h"
#include "run/settings_code.h"
#include "support/error.h"
#include "support/setting_keys.h"
#include "tables/game_schema.h"

namespace orvanta {

// The page's template around the place of the data (generated at build time).
extern const char kSpoilerPageHead[];
extern const size_t kSpoilerPageHeadSize;
extern const char kSpoilerPageTail[];
extern const size_t kSpoilerPageTailSize;

namespace {

constexpr std::pair<SpoilerSection, const char*> kSectionKeys[] = {
    {SpoilerSection::kTreasures, "treasures"}, {SpoilerSection::kSkills, "skills"},
    {SpoilerSection::kSupport, "support"},     {SpoilerSection::kStats, "stats"},
    {SpoilerSection::kJpCosts, "jp_costs"},    {SpoilerSection::kEm, "em"}};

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

std::string editionWord(const std::string& system) {
  return system == schema::kPcEdition.system        ? "pc"
         : system == schema::kConsoleEdition.system ? "console"
                                                    : system;
}

void writeText(const std::filesystem::path& path, std::string_view text) {
  writeFileAtomically(path, ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

ordered_json spoilerDocument(const SpoilerReport& report, std::string_view hash,
                             std::string_view code) {
  const Settings& settings = report.settings;
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["seed"] = settingInt(settings, keys::kSeed);
  doc["hash"] = hash;
  doc["code"] = code.empty() ? ordered_json(nullptr) : ordered_json(code);
  doc["release"] = settingText(settings, keys::kRelease);
  doc["edition"] = editionWord(settingText(settings, keys::kSystem));
  // The switches alone: the window's own variables (the game folder among them) stay out.
  ordered_json switches = ordered_json::object();
  for (const auto& [key, value] : settings.items()) {
    if (key == keys::kRelease || key == keys::kSystem || key == keys::kRom ||
        key == keys::kCopyPak || key == keys::kSeed) {
      continue;
    }
    switches[key] = value;
  }
  doc["settings"] = std::move(switches);

  const SpoilerData& rows = report.rows;
  ordered_json& treasures = doc["treasures"] = ordered_json::array();
  for (const TreasureRow& row : rows.treasures) {
    ordered_json entry = {{"kind", row.kind}, {"region", row.region}, {"location", row.location}};
    if (row.npc) entry["npc"] = *row.npc;
    entry["slot"] = row.slot;
    entry["item"] = row.item.value_or(row.original);
    entry["original"] = row.original;
    entry["shuffled"] = row.item.has_value();
    treasures.push_back(std::move(entry));
  }
  ordered_json& skills = doc["skills"] = ordered_json::array();
  for (const SkillRow& row : rows.skills) {
    skills.push_back({{"job", row.job},
                      {"set", row.set},
                      {"skill", row.skill},
                      {"weapon", orNull(row.weapon)},
                      {"sp", row.sp},
                      {"power_change", orNull(row.powerChange)}});
  }
  ordered_json& support = doc["support"] = ordered_json::array();
  for (const SupportRow& row : rows.support) {
    support.push_back({{"job", row.job}, {"skills", row.skills}});
  }
  doc["stats"] = {{"base", statRows(rows.baseStats)}, {"boosts", statRows(rows.boosts)}};
  ordered_json& costs = doc["jp_costs"] = ordered_json::array();
  for (const JpCostRow& row : rows.jpCosts)
    costs.push_back({{"job", row.job}, {"costs", row.costs}});
  doc["em"] = orNull(rows.em);
  // Added after the sections, so that the keys before it keep their places.
  ordered_json& ran = doc["ran"] = ordered_json::object();
  for (const auto& [section, key] : kSectionKeys) ran[key] = report.ran.contains(section);
  return doc;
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

ordered_json switchLabels(const ordered_json& gui) {
  ordered_json labels = ordered_json::object();
  const auto text = [](const ordered_json& entry, const char* name) {
    const auto it = entry.find(name);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto settings = gui.find("Settings");
  if (settings == gui.end() || !settings->is_object()) return labels;
  for (const auto& [frame, items] : settings->items()) {
    if (!items.is_array()) continue;
    for (const ordered_json& item : items) {
      const std::string name = text(item, "name");
      const std::string label = text(item, "label");
      if (name.empty() || label.empty()) continue;
      labels[name] = label;
      // An indent entry's own label ("Chests") says what it is only beside its item's.
      for (const ordered_json& entry : item.value("indent", ordered_json::array())) {
        if (!text(entry, "name").empty()) {
          labels[text(entry, "name")] = label + ": " + text(entry, "label");
        }
      }
      ordered_json options = ordered_json::object();
      for (const ordered_json& entry : item.value("radio", ordered_json::array())) {
        const auto value = entry.find("value");
        if (value == entry.end()) continue;
        options[value->is_string() ? value->get<std::string>() : value->dump()] =
            text(entry, "label");
      }
      if (!options.empty()) labels[std::string(keys::optionKey(name))] = std::move(options);
    }
  }
  return labels;
}

SpoilerReport checklistReport(const Settings& settings, const std::vector<TreasureRow>& rows) {
  SpoilerReport report;
  report.settings = settings;
  report.race = true;
  for (const TreasureRow& row : rows) {
    // Only the place: what lay there and what lies there now are the answers.
    if (row.item)
      report.rows.treasures.push_back(
          {row.kind, row.region, row.location, row.npc, row.slot, std::string(), std::nullopt});
  }
  return report;
}

ordered_json checklistDocument(const SpoilerReport& report, std::string_view hash) {
  ordered_json doc = ordered_json::object();
  doc["format"] = 1;
  doc["checklist"] = true;
  doc["hash"] = hash;
  doc["release"] = settingText(report.settings, keys::kRelease);
  doc["edition"] = editionWord(settingText(report.settings, keys::kSystem));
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
  if (report.race) {
    writeText(folder / "checklist.html",
              spoilerPage(checklistDocument(report, hash), ordered_json::object()));
    return;
  }
  const ordered_json document = spoilerDocument(report, hash, code);
  writeText(folder / "spoiler.json", document.dump(2) + "\n");
  writeText(folder / "spoiler.html", spoilerPage(document, switchLabels(readGuiDescription().gui)));
}

}  // namespace orvanta
