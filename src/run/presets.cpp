/*
 * Reads the presets into a list, looks one up by name, and turns a chosen one into a settings
 * mapping. Each entry is checked as it is read and the first fault ends the reading, so a returned
 * list has unique, non-empty names. The mapping comes from a fresh settings form with the run
 * variables taken out again.
 */
#include "run/presets.h"

#include <set>

#include "run/settings_form.h"
#include "support/error.h"
#include "support/paths.h"
#include "support/resources.h"
#include "support/setting_keys.h"

namespace orvanta {
namespace {

std::string presetText(const ordered_json& entry, const char* name, const std::string& what) {
  const auto it = entry.find(name);
  require(it != entry.end() && it->is_string(), what, " has no text \"", name, "\"");
  return it->get<std::string>();
}

}  // namespace

std::vector<Preset> readPresets() {
  const std::filesystem::path path = get_filename("json/presets.json");
  const ordered_json file = readHjsonFile(path);  // its errors name the file already
  std::vector<Preset> presets;
  try {
    require(file.is_array(), "the presets are not a list");
    std::set<std::string, std::less<>> names;
    for (size_t i = 0; i < file.size(); ++i) {
      const ordered_json& entry = file[i];
      // Counted from 1 for the reader: the first entry is "preset 1". Once the name is known,
      // messages use it instead.
      const std::string what = message("preset ", i + 1);
      require(entry.is_object(), what, " is not an object");
      Preset preset;
      preset.name = presetText(entry, "name", what);
      require(!preset.name.empty(), what, " has an empty name");
      const std::string named = "preset \"" + preset.name + "\"";
      // insert reports false for a name already in the set. findPreset stops at the first match,
      // so a second preset of that name could never be chosen.
      require(names.insert(preset.name).second, named, " is named twice");
      preset.description = presetText(entry, "description", named);
      require(preset.description.find_first_of("\r\n") == std::string::npos, named,
              ": the description is more than one line");
      const auto settings = entry.find("settings");
      require(settings != entry.end() && settings->is_object(), named,
              " has no object \"settings\"");
      preset.settings = *settings;
      presets.push_back(std::move(preset));
    }
  } catch (const std::exception& e) {
    throw Error(utf8Of(path) + ": " + e.what());
  }
  return presets;
}

const Preset* findPreset(const std::vector<Preset>& presets, std::string_view name) {
  for (const Preset& preset : presets) {
    // Points into the caller's vector, so it is valid only while that vector lives unchanged.
    if (preset.name == name) return &preset;
  }
  return nullptr;
}

std::string presetNames(const std::vector<Preset>& presets) {
  std::string names;
  for (const Preset& preset : presets) names += (names.empty() ? "" : ", ") + preset.name;
  return "the presets are: " + (names.empty() ? std::string("none") : names);
}

ordered_json presetMapping(const GuiDescription& gui, const Preset& preset,
                           std::ostream& warnings) {
  // A fresh form holds every switch off and every option "None"; the preset then presets it.
  ordered_json mapping = headlessSettings(gui, preset.settings, 0, warnings);
  // Without this step the fresh form's values for these keys would replace the player's own when a
  // front end presets from the mapping.
  for (const keys::RunVariable& own : keys::kRunVariables) mapping.erase(std::string(own.key));
  return mapping;
}

}  // namespace orvanta
