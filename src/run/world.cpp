#include "run/world.h"

#include "archive/pak_writer.h"
#include "randomizers/spoiler_log.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/platform.h"
#include "support/random.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The decimal integer an option text holds; throws for any other text.
int64_t optionInteger(const Settings& settings, std::string_view key) {
  const std::string text = settingText(settings, key);
  const std::optional<int64_t> value = parseWholeNumber(text);
  require(value.has_value(), "setting \"", key, "\": \"", text, "\" is not a whole number");
  return *value;
}

}  // namespace

std::string outputFolderName(int64_t seed) { return "seed_" + std::to_string(seed); }

fs::path outputFolder(const Settings& settings) {
  return fs::path(outputFolderName(settingInt(settings, keys::kSeed)));
}

void checkNoStopRequest() {
  require(!platform::stopRequested(),
          "the run was stopped (interrupted, or the program was asked to end)");
}

template <typename Table, typename... Args>
std::unique_ptr<Table> WORLD::open(Args&&... args) {
  checkNoStopRequest();
  auto table = std::make_unique<Table>(rom, std::forward<Args>(args)...);
  const size_t at = tables_.size();
  require(at < schema::kTables.size() && table->fileName == schema::kTables[at].name, "table ",
          table->fileName, " is loaded out of the schema's order");
  tables_.push_back(table.get());
  return table;
}

namespace {

// The folder a run writes into: a new staging folder, or for a rehearsal only the name.
fs::path startOutput(const Settings& settings, RunOutput& output) {
  if (!output.writes) return outputFolder(settings);
  output.folder.emplace(outputFolder(settings));
  return output.folder->path();
}

}  // namespace

WORLD::WORLD(ROM& archive, Settings runSettings, RunOutput& output, std::ostream& out)
    : settings(std::move(runSettings)), rom(archive), outPath(startOutput(settings, output)) {
  gameText = open<GAMETEXT>(out);
  talkData = open<TALKDATA>(out);
  objectData = open<OBJECTS>(out);
  itemData = open<ITEMS>(*gameText, out);
  pcData = open<PC>(*itemData, out);
  shopData = open<SHOPS>(out);
  abilityData = open<ABILITYDATA>(*gameText, out);
  abilitySetData = open<ABILITYSETS>(out);
  jobData = open<JOBDATA>(*abilityData, *talkData, out);
  require(tables_.size() == schema::kTables.size(), "the run loads ", tables_.size(), " of the ",
          schema::kTables.size(), " tables");

  treasures = std::make_unique<TREASURES>(*objectData, *shopData, *itemData, settings);
  abilities = std::make_unique<ABILITIES>(*abilitySetData, *abilityData, settings);
  jobs = std::make_unique<JOBS>(*jobData, *pcData, settings);

  gameText->patchText("TITLE_START_BUTTON", "RANDOMIZER");
}

void WORLD::failed(StagedFolder& folder, std::ostream& out) {
  out << "Randomizer failed! Removing directory " << utf8Of(folder.target()) << "." << std::endl;
  folder.undo();
}

void WORLD::randomize(Random& random) {
  const auto seed = static_cast<uint64_t>(settingInt(settings, keys::kSeed));
  const auto stage = [&](bool enabled, auto&& operation) {
    if (!enabled) return;
    checkNoStopRequest();
    random.seed(seed);
    operation();
  };
  stage(settingSwitch(settings, keys::kItems), [&] { treasures->shuffle(random); });
  stage(settingSwitch(settings, keys::kSupport), [&] { jobs->shuffleSupportAbilities(random); });
  stage(settingSwitch(settings, keys::kSkillsJpCosts) ||
            settingSwitch(settings, keys::kSkillsJpCostsAdv),
        [&] { jobs->randomSkillCosts(random); });
  stage(settingSwitch(settings, keys::kStats), [&] { jobs->shuffleStats(random); });
  if (settingSwitch(settings, keys::kSkills)) {
    stage(true, [&] { abilities->shuffleJobAbilities(random); });
    stage(settingSwitch(settings, keys::kSkillsCapture),
          [&] { abilities->randomCaptureSkills(random); });
  }
  stage(settingSwitch(settings, keys::kSkillsSpCosts), [&] { abilities->randomSP(random); });
  stage(settingSwitch(settings, keys::kSkillsPower), [&] { abilities->randomRatio(random); });
}

void WORLD::qualityOfLife(Random& random) {
  if (settingSwitch(settings, keys::kSpurningRibbon)) pcData->startWithSpurningRibbon();
  if (settingSwitch(settings, keys::kPerfectThievery)) shopData->perfectKeyItemThievery();
  if (settingSwitch(settings, keys::kNoThiefChests)) objectData->noThiefChests();
  if (settingSwitch(settings, keys::kScaleVetsCost)) {
    abilityData->scaleVetsCost(optionInteger(settings, keys::kScaleVetsCostOption));
  }
  if (settingSwitch(settings, keys::kSupportEM)) jobs->getEMEarly(random);
  if (settingSwitch(settings, keys::kSupportSpoil)) jobs->spoilSupportSkills();
}

void WORLD::spoilerLog() {
  if (settingSwitch(settings, keys::kRaceSeed)) return;
  SpoilerData rows = jobs->spoilerRows();
  rows.treasures = treasures->spoilerRows();
  rows.skills = abilities->spoilerRows();
  writeTreasureLogs(rows.treasures, outPath);
  writeLog(outPath / "spoiler_job_skills.log", jobSkillLogText(rows.skills));
  writeJobLogs(rows, outPath);
  spoiler = SpoilerReport{settings, std::move(rows)};
}

void WORLD::writeTablesBack() {
  for (DATA* table : tables_) table->writeBack();
}

void WORLD::dump() {
  // The logs read the tables, so they come first; each table is then written back and
  // released, and the run holds each table's bytes once, in the table or, changed, in the ROM.
  spoilerLog();
  writeTablesBack();
  writeHjsonFile(outPath / "settings.json", settings);
}

void STEAM::dump() {
  WORLD::dump();
  // Built once, written to the output folder and, when asked, into the game folder.
  patch_ = buildPakBytes(rom);
  writeFileAtomically(outPath / schema::kPcEdition.patchArchive, patch_);
}

void STEAM::copyPatch() {
  if (!settingSwitch(settings, keys::kCopyPak)) return;
  // One kind of separator in the path that an error shows ("/" from the window's folder
  // chooser and the settings, "\\" from joining on Windows).
  const fs::path target =
      (pathFromUtf8(settingText(settings, keys::kRom)) / schema::kPcEdition.patchArchive)
          .make_preferred();
  writeFileAtomically(target, patch_);
}

SWITCH::SWITCH(ROM& archive, Settings runSettings, RunOutput& output, std::ostream& out)
    : WORLD(archive, std::move(runSettings), output, out) {
  settings[keys::kCopyPak] = false;
}

void SWITCH::dump() {
  WORLD::dump();
  const fs::path folder = outPath / "romfs" / schema::kConsoleEdition.project / "Content" / "Paks";
  fs::create_directories(folder);
  rom.buildPak(folder / schema::kConsoleEdition.patchArchive);
}

bool randomize(ROM& rom, Settings settings, Random& random, std::ostream& out, std::string* error,
               std::optional<SpoilerReport>* spoiler, const RunFinish& finish) {
  RunOutput output;
  try {
    rom.clean();
    const std::string system = settingText(settings, keys::kSystem);
    std::unique_ptr<WORLD> world;
    if (system == schema::kPcEdition.system) {
      world = std::make_unique<STEAM>(rom, std::move(settings), output, out);
    } else if (system == schema::kConsoleEdition.system) {
      world = std::make_unique<SWITCH>(rom, std::move(settings), output, out);
    } else {
      throw Error(system + " not included in the randomizer!");
    }
    world->randomize(random);
    world->qualityOfLife(random);
    world->dump();
    if (spoiler != nullptr) *spoiler = std::move(world->spoiler);
    if (finish) finish(world->outPath);
    checkNoStopRequest();
    // Put in place only when whole; the copy into the game folder comes last, so that a copy
    // that fails (a running game holding the patch) still leaves the earlier output.
    output.folder->putInPlace();
    world->copyPatch();
    output.folder->keep();
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = output.folder ? output.folder->shown(e.what()) : e.what();
    if (output.folder) WORLD::failed(*output.folder, out);
    return false;
  }
}

void rehearse(ROM& rom, Settings settings, std::ostream& out) {
  rom.clean();
  RunOutput output;
  output.writes = false;
  WORLD world(rom, std::move(settings), output, out);
  // A generator of its own: a check leaves the program's generator as it found it.
  Random random;
  world.randomize(random);
  world.qualityOfLife(random);
  world.writeTablesBack();
  (void)buildPakBytes(rom);
}

}  // namespace orvanta
