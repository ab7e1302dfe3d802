#include "run/game_check.h"

#include <memory>
#include <ostream>

#include "randomizers/reference_records.h"
#include "run/game_folder.h"
#include "run/settings_code.h"
#include "run/settings_form.h"
#include "run/world.h"
#include "support/paths.h"
#include "support/resources.h"
#include "support/setting_keys.h"
#include "support/utf8.h"
#include "tables/game_schema.h"
#include "tables/job_tables.h"
#include "tables/text_tables.h"

namespace orvanta {
namespace {

using Level = Finding::Level;

// Decodes one table, or reports why it does not decode.
template <typename Table, typename... Args>
std::unique_ptr<Table> decode(const schema::TablePath& path, GameCheck& check, Args&&... args) {
  const std::string name(path.name);
  try {
    auto table = std::make_unique<Table>(std::forward<Args>(args)...);
    check.report.push_back(message("table ", name, ": ", table->table.size(), " rows"));
    return table;
  } catch (const std::exception& e) {
    check.findings.push_back({Level::error, message("table ", name, ": ", e.what())});
    return nullptr;
  }
}

// The digest of every entry that the tables were read from, in the archive that served it (an
// update archive before the base archive): as extraction found it (see
// ROM::checkDigestsWhileReading), else read again. A run keeps digests as they are and never
// checks them: the game reads the same damaged bytes.
void checkReadEntries(ROM& rom, GameCheck& check) {
  constexpr const char* kMismatch = "digest does not match the stored bytes";
  for (const CachedFile& file : rom.data()) {
    ROM& archive = rom.servingArchive(file.path);
    std::string fault;
    if (file.storedDigestMatched.has_value()) {
      if (!*file.storedDigestMatched) fault = kMismatch;
    } else {
      const PakEntry* entry = archive.findEntry(file.path);
      if (entry == nullptr) continue;
      try {
        if (!archive.storedDigestMatches(*entry)) fault = kMismatch;
      } catch (const std::exception& e) {
        fault = e.what();
      }
    }
    if (!fault.empty()) {
      check.findings.push_back({Level::error, "archive " + archive.description() + ": " +
                                                  shownName(file.path) + ": " + fault});
    }
  }
}

// A run with every switch on, rehearsed without writing: what makes a run fail on the tables
// that decoding alone does not show (a header field that a name appended to the table would
// overflow, a record the accessors refuse).
void rehearseRun(ROM& rom, const GameFolder& folder, const std::string& paks, GameCheck& check) {
  std::ostream quiet(nullptr);
  try {
    rehearse(rom, rehearsalSettings(folder, paks), quiet);
  } catch (const std::exception& e) {
    check.findings.push_back(
        {Level::error, std::string("a run with every switch on fails: ") + e.what()});
  }
}

void describeArchive(const ROM& rom, GameCheck& check) {
  const auto version = static_cast<uint64_t>(rom.footer().keptValue) >> 32;
  check.report.push_back("archive " + rom.description() + ": version " + std::to_string(version) +
                         ", " + std::to_string(rom.entries().size()) + " entries");
  for (const auto& patch : rom.patches()) describeArchive(*patch, check);
}

}  // namespace

Settings rehearsalSettings(const GameFolder& folder, const std::string& paks) {
  std::ostream quiet(nullptr);
  const GuiDescription gui = readGuiDescription();
  // Every switch turned on as a settings file turns it on, so that each radio group takes its
  // first option as the window gives it.
  const Settings allOff = headlessSettings(gui, std::nullopt, 0, quiet);
  ordered_json everySwitch = ordered_json::object();
  for (const auto& [key, value] : allOff.items()) {
    if (value.is_boolean() && key != keys::kCopyPak) everySwitch[key] = true;
  }
  Settings settings = headlessSettings(gui, everySwitch, 0, quiet);
  settings[keys::kSystem] = folder.system;
  settings[keys::kRom] = paks;
  return settings;
}

size_t GameCheck::count(Finding::Level level) const {
  size_t n = 0;
  for (const Finding& f : findings) n += f.level == level;
  return n;
}

void checkReferenceData(ROM& rom, GameCheck& check) {
  std::ostream quiet(nullptr);
  // The tables' stored bytes are checked as they are read (checkReadEntries).
  struct DigestsWhileReading {
    ROM& rom;
    explicit DigestsWhileReading(ROM& r) : rom(r) { rom.checkDigestsWhileReading(true); }
    ~DigestsWhileReading() { rom.checkDigestsWhileReading(false); }
  } whileChecking(rom);
  const auto gameText = decode<GAMETEXT>(schema::gametext::kTable, check, rom, quiet);
  const auto talkData = decode<TALKDATA>(schema::talk::kTable, check, rom, quiet);
  const auto objectData = decode<OBJECTS>(schema::objects::kTable, check, rom, quiet);
  std::unique_ptr<ITEMS> itemData;
  if (gameText) itemData = decode<ITEMS>(schema::items::kTable, check, rom, *gameText, quiet);
  std::unique_ptr<PC> pcData;
  if (itemData) pcData = decode<PC>(schema::characters::kTable, check, rom, *itemData, quiet);
  const auto shopData = decode<SHOPS>(schema::purchases::kTable, check, rom, quiet);
  std::unique_ptr<ABILITYDATA> abilityData;
  if (gameText)
    abilityData = decode<ABILITYDATA>(schema::abilities::kTable, check, rom, *gameText, quiet);
  const auto abilitySetData = decode<ABILITYSETS>(schema::abilitySets::kTable, check, rom, quiet);
  if (abilityData && talkData) {
    decode<JOBDATA>(schema::jobs::kTable, check, rom, *abilityData, *talkData, quiet);
  }
  checkReadEntries(rom, check);

  // The files, found as a run finds them, in the order runs read them.
  struct Loaded {
    std::string_view name;
    bool readByRuns;
    std::optional<ordered_json> data;
  };
  Loaded files[] = {{TreasureEntry::kHiddenFile, true, {}}, {TreasureEntry::kChestsFile, true, {}},
                    {TreasureEntry::kShopsFile, true, {}},  {AbilityEntry::kFile, true, {}},
                    {CaptureEntry::kFile, true, {}},        {WeaponWeights::kFile, true, {}},
                    {PurchaseEntry::kFile, false, {}}};
  for (Loaded& file : files) {
    const auto path = get_filename(std::string(file.name));
    check.report.push_back(std::string(file.name) + ": " + utf8Of(path));
    // A file no run reads only warns.
    const Level level = file.readByRuns ? Level::error : Level::warning;
    try {
      ordered_json data = readHjsonFile(path);
      if (!data.is_object()) {
        check.findings.push_back(
            {level, std::string(file.name) + ": expected an object, found " + shown(data)});
        continue;
      }
      file.data = std::move(data);
    } catch (const std::exception& e) {
      check.findings.push_back({level, std::string(file.name) + ": " + e.what()});
    }
  }
  const auto ref = [](const Loaded& file) {
    return ReferenceFile{file.name, file.data ? &*file.data : nullptr};
  };
  if (objectData && shopData) {
    checkTreasureReferences(*objectData, *shopData, ref(files[0]), ref(files[1]), ref(files[2]),
                            check.findings);
  }
  if (abilitySetData && abilityData) {
    checkSkillReferences(*abilitySetData, *abilityData, ref(files[3]), ref(files[4]), ref(files[5]),
                         check.findings);
  }
}

std::optional<GameCheck> checkGame(const std::string& paks) {
  const auto folder = checkPath(paks);
  if (!folder) return std::nullopt;
  GameCheck check;
  check.report.push_back(
      "edition: " + std::string(folder->system == schema::kPcEdition.system ? "PC" : "console") +
      " (" + folder->system + ")");
  std::unique_ptr<ROM> rom;
  try {
    rom = openGame(*folder);
  } catch (const std::exception& e) {
    check.findings.push_back({Level::error, std::string("the archives do not open: ") + e.what()});
    return check;
  }
  describeArchive(*rom, check);
  checkReferenceData(*rom, check);
  // Only on tables and files with no fault found: a run would then fail on that fault first.
  if (check.count(Level::error) == 0) rehearseRun(*rom, *folder, paks, check);
  return check;
}

std::string referenceDataErrors(ROM& rom) {
  GameCheck check;
  checkReferenceData(rom, check);
  const size_t errors = check.count(Finding::Level::error);
  if (errors == 0) return "";
  const auto first = std::find_if(check.findings.begin(), check.findings.end(),
                                  [](const auto& f) { return f.level == Finding::Level::error; });
  return std::to_string(errors) + (errors == 1 ? " error" : " errors") +
         " in the reference data for this game (orvanta-cli check lists them all); the first: " +
         first->text;
}

}  // namespace orvanta
