/*
 * Carries one run from the opened game to the written output. The free function randomize cleans
 * the ROM and builds the world of the edition that run.system() names; its constructor makes the
 * output folder and loads the tables. Then the world's randomize, qualityOfLife and dump follow in
 * that order, each working on what the one before left in the tables. stagesOf and changesOf
 * decide what runs, and runSteps builds its list from the same two. rehearse takes the same path
 * up to the archive's bytes, without writing files.
 */
#include "run/world.h"

#include "archive/pak_writer.h"
#include "randomizers/spoiler_log.h"
#include "support/files.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/random.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The stages and the quality-of-life changes that a run's switches turn on, each with the name
// its progress step shows, in the order the run takes them: one list for the run and for the
// steps it reports.
enum class Stage { kTreasures, kSupport, kJpCosts, kStats, kSkills, kCapture, kSpCosts, kPower };
// A new value also needs its entry in changesOf, which sets the order, and a case in
// qualityOfLife; that switch has no default, so without a case the step would be reported and
// change nothing.
enum class Change {
  kSpurningRibbon,
  kPerfectThievery,
  kNoThiefChests,
  kVetsCost,
  kEMEarly,
  kSpoilSupport
};

template <typename What>
struct Step {
  What what;
  const char* name;
};

template <typename What>
void addIf(std::vector<Step<What>>& steps, bool on, What what, const char* name) {
  if (on) steps.push_back({what, name});
}

std::vector<Step<Stage>> stagesOf(const RunSettings& run) {
  std::vector<Step<Stage>> stages;
  addIf(stages, run.items(), Stage::kTreasures, "Shuffling the treasures");
  addIf(stages, run.support(), Stage::kSupport, "Dealing the support skills");
  addIf(stages, run.skillsJpCosts() || run.skillsJpCostsAdv(), Stage::kJpCosts,
        "Rolling the JP costs");
  addIf(stages, run.stats(), Stage::kStats, "Shuffling the stats");
  addIf(stages, run.skills(), Stage::kSkills, "Dealing the job skill sets");
  // The capture switch counts only together with skills, and its stage follows the dealing of the
  // skill sets.
  addIf(stages, run.skills() && run.skillsCapture(), Stage::kCapture, "Placing the enemy skills");
  addIf(stages, run.skillsSpCosts(), Stage::kSpCosts, "Rolling the SP costs");
  addIf(stages, run.skillsPower(), Stage::kPower, "Rolling the skills' power");
  return stages;
}

std::vector<Step<Change>> changesOf(const RunSettings& run) {
  std::vector<Step<Change>> changes;
  addIf(changes, run.spurningRibbon(), Change::kSpurningRibbon, "Handing out Spurning Ribbons");
  addIf(changes, run.perfectThievery(), Change::kPerfectThievery, "Making the key items stealable");
  addIf(changes, run.noThiefChests(), Change::kNoThiefChests, "Opening the thief chests");
  addIf(changes, run.scaleVetsCost(), Change::kVetsCost, "Scaling the Veteran cost");
  addIf(changes, run.supportEM(), Change::kEMEarly, "Moving EM early");
  addIf(changes, run.supportSpoil(), Change::kSpoilSupport, "Naming the support skills on orbs");
  return changes;
}

// The section of spoiler.json that a stage changes.
SpoilerSection sectionOf(Stage stage) {
  switch (stage) {
    case Stage::kTreasures:
      return SpoilerSection::kTreasures;
    case Stage::kSupport:
      return SpoilerSection::kSupport;
    case Stage::kJpCosts:
      return SpoilerSection::kJpCosts;
    case Stage::kStats:
      return SpoilerSection::kStats;
    case Stage::kSkills:
    case Stage::kCapture:
    case Stage::kSpCosts:
    case Stage::kPower:
      return SpoilerSection::kSkills;
  }
  return SpoilerSection::kSkills;
}

constexpr std::string_view kLogsStep = "Writing the spoiler logs";
constexpr std::string_view kWriteBackStep = "Writing the tables back";
constexpr std::string_view kSettingsStep = "Writing settings.json";
constexpr std::string_view kPatchStep = "Writing the patch archive";
constexpr std::string_view kCopyStep = "Copying the patch into the game folder";

std::string tableStep(std::string_view table) { return "Reading the table " + std::string(table); }

}  // namespace

// Has to keep to the order and the conditions under which open, randomize, qualityOfLife and the
// dump methods call step; a step added there belongs here too.
std::vector<std::string> runSteps(const RunSettings& run) {
  std::vector<std::string> steps;
  for (const schema::TablePath& table : schema::kTables) steps.push_back(tableStep(table.name));
  for (const auto& stage : stagesOf(run)) steps.emplace_back(stage.name);
  for (const auto& change : changesOf(run)) steps.emplace_back(change.name);
  if (!run.raceSeed()) steps.emplace_back(kLogsStep);
  for (const std::string_view step : {kWriteBackStep, kSettingsStep, kPatchStep}) {
    steps.emplace_back(step);
  }
  // Here run is as the caller gave it: copyPak may still be on for the console edition, whose
  // world turns it off later, so the system is checked as well.
  if (run.system() == schema::kPcEdition.system && run.copyPak()) {
    steps.emplace_back(kCopyStep);
  }
  return steps;
}

bool emDrawIsUnseeded(const Settings& settings) {
  try {
    const RunSettings run(settings);
    // A stage reseeds the generator, so with one stage on, the EM draw goes on from a state the
    // seed decides. With none, it uses whatever state the generator had before the run.
    return run.supportEM() && stagesOf(run).empty();
  } catch (const std::exception&) {
    return false;  // settings without a switch the run reads: the run fails on them
  }
}

std::string outputFolderName(int64_t seed) { return "seed_" + std::to_string(seed); }

fs::path outputFolder(const Settings& settings) {
  return fs::path(outputFolderName(settingInt(settings, keys::kSeed)));
}

template <typename Table, typename... Args>
std::unique_ptr<Table> WORLD::open(Args&&... args) {
  // The number of tables loaded so far is the index of the next: with three loaded, it is
  // kTables[3]. Past the end there is no name to report, and the check below throws.
  if (tables_.size() < schema::kTables.size()) {
    step(tableStep(schema::kTables[tables_.size()].name));
  }
  auto table = std::make_unique<Table>(rom, std::forward<Args>(args)...);
  const size_t at = tables_.size();
  require(at < schema::kTables.size() && table->fileName == schema::kTables[at].name, "table ",
          table->fileName, " is loaded out of the schema's order");
  tables_.push_back(table.get());
  return table;
}

WORLD::WORLD(ROM& archive, Settings mapping, RunSettings typed, RunOutput& output,
             std::ostream& out, RunProgress* progress)
    : settings(std::move(mapping)),
      run(std::move(typed)),
      rom(archive),
      outPath(outputFolderName(run.seed())),
      progress_(progress) {
  output.outPath = outPath;
  if (output.writes) {
    // A plain file of that name is not ours to remove: the run fails and leaves it alone.
    if (fs::exists(fs::symlink_status(outPath))) {
      // symlink_status looks at the name itself and not at what it points to, so a link to a
      // folder is refused too and is not removed.
      require(fs::is_directory(fs::symlink_status(outPath)), utf8Of(outPath),
              " exists and is not a folder");
      fs::remove_all(outPath);
    }
    fs::create_directory(outPath);
    // Only from here on does a failure remove the folder: randomize checks this flag before it
    // calls failed.
    output.created = true;
  }

  // The calls follow schema::kTables, which open checks, and later tables need earlier ones:
  // itemData takes gameText, pcData takes itemData, and jobData takes abilityData and talkData.
  gameText = open<GAMETEXT>(out);
  talkData = open<TALKDATA>(out);
  objectData = open<OBJECTS>(out);
  itemData = open<ITEMS>(*gameText, out);
  pcData = open<PC>(*itemData, out);
  shopData = open<SHOPS>(out);
  abilityData = open<ABILITYDATA>(*gameText, out);
  abilitySetData = open<ABILITYSETS>(out);
  jobData = open<JOBDATA>(*abilityData, *talkData, out);
  // Catches a table added to the end of the schema without a call above, which the check in open
  // would not see.
  require(tables_.size() == schema::kTables.size(), "the run loads ", tables_.size(), " of the ",
          schema::kTables.size(), " tables");

  treasures = std::make_unique<TREASURES>(*objectData, *shopData, *itemData, run);
  abilities = std::make_unique<ABILITIES>(*abilitySetData, *abilityData, run);
  jobs = std::make_unique<JOBS>(*jobData, *pcData, run);

  gameText->patchText("TITLE_START_BUTTON", "RANDOMIZER");
}

void WORLD::failed(const fs::path& folder, std::ostream& out) {
  out << "Randomizer failed! Removing directory " << utf8Of(folder) << "." << std::endl;
  // Given an error_code, remove_all reports a file system error through it rather than throwing;
  // randomize calls this inside its catch block.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void WORLD::step(std::string_view name) {
  if (progress_ != nullptr) progress_->step(name);
}

void WORLD::randomize(Random& random) {
  // A negative seed wraps to a fixed unsigned value, -1 to 2^64 - 1, so it repeats like any other.
  const auto seed = static_cast<uint64_t>(run.seed());
  for (const Step<Stage>& stage : stagesOf(run)) {
    step(stage.name);
    ran.insert(sectionOf(stage.what));
    // Every stage starts from the same state, so switching one on or off does not shift the
    // numbers another draws: with seed 42 the support stage begins with the same numbers whether
    // or not the treasures were shuffled before it.
    random.seed(seed);
    switch (stage.what) {
      case Stage::kTreasures:
        treasures->shuffle(random);
        break;
      case Stage::kSupport:
        jobs->shuffleSupportAbilities(random);
        break;
      case Stage::kJpCosts:
        jobs->randomSkillCosts(random);
        break;
      case Stage::kStats:
        jobs->shuffleStats(random);
        break;
      case Stage::kSkills:
        abilities->shuffleJobAbilities(random);
        break;
      case Stage::kCapture:
        abilities->randomCaptureSkills(random);
        break;
      case Stage::kSpCosts:
        abilities->randomSP(random);
        break;
      case Stage::kPower:
        abilities->randomRatio(random);
        break;
    }
  }
}

// Does not reseed: the EM draw goes on from where the last stage left random, so calling this
// before randomize would change the draw for the same seed.
void WORLD::qualityOfLife(Random& random) {
  for (const Step<Change>& change : changesOf(run)) {
    step(change.name);
    switch (change.what) {
      case Change::kSpurningRibbon:
        pcData->startWithSpurningRibbon();
        break;
      case Change::kPerfectThievery:
        shopData->perfectKeyItemThievery();
        break;
      case Change::kNoThiefChests:
        objectData->noThiefChests();
        break;
      case Change::kVetsCost:
        abilityData->scaleVetsCost(run.scaleVetsCostOption());
        break;
      case Change::kEMEarly:
        // EM moves between two jobs' support skills and lowers a JP cost.
        ran.insert({SpoilerSection::kSupport, SpoilerSection::kJpCosts, SpoilerSection::kEm});
        jobs->getEMEarly(random);
        break;
      case Change::kSpoilSupport:
        // Comes last in changesOf, so it finds the support skills as the shuffle and the EM move
        // left them.
        jobs->spoilSupportSkills();
        break;
    }
  }
}

void WORLD::spoilerLog() {
  if (run.raceSeed()) {
    spoiler = checklistReport(settings, run, treasures->spoilerRows());
    return;
  }
  SpoilerData rows = jobs->spoilerRows();
  rows.treasures = treasures->spoilerRows();
  rows.skills = abilities->spoilerRows();
  writeTreasureLogs(rows.treasures, outPath);
  writeLog(outPath / "spoiler_job_skills.log", jobSkillLogText(rows.skills));
  writeJobLogs(rows, outPath);
  // rows is moved away here, so the logs above have to be written first; ran is copied and stays
  // with the world.
  spoiler = SpoilerReport{settings, run, std::move(rows), ran};
}

void WORLD::writeTablesBack() {
  for (DATA* table : tables_) table->writeBack();
}

void WORLD::dump() {
  // The logs read the tables, so they come first; each table is then written back and
  // released, and the run holds each table's bytes once, in the table or, changed, in the ROM.
  if (!run.raceSeed()) step(kLogsStep);
  // Also called for a race seed, where it writes no log but fills spoiler with the checklist's
  // places.
  spoilerLog();
  step(kWriteBackStep);
  writeTablesBack();
  step(kSettingsStep);
  writeHjsonFile(outPath / "settings.json", settings);
}

void STEAM::dump() {
  WORLD::dump();
  // Built once, written to the output folder and, when asked, into the game folder.
  step(kPatchStep);
  // The archive is built from rom, so WORLD::dump has to have written the tables back by now.
  const Bytes bytes = buildPakBytes(rom);
  writeFileAtomically(outPath / schema::kPcEdition.patchArchive, bytes);
  if (run.copyPak()) {
    step(kCopyStep);
    // One kind of separator in the path that an error shows ("/" from the window's folder
    // chooser and the settings, "\\" from joining on Windows).
    const fs::path target =
        (pathFromUtf8(run.rom()) / schema::kPcEdition.patchArchive).make_preferred();
    writeFileAtomically(target, bytes);
  }
}

SWITCH::SWITCH(ROM& archive, Settings mapping, RunSettings typed, RunOutput& output,
               std::ostream& out, RunProgress* progress)
    : WORLD(archive, std::move(mapping), std::move(typed), output, out, progress) {
  // In the record of the run as in what it reads.
  settings[keys::kCopyPak] = false;
  run.copyPak = SwitchSetting(false);
}

void SWITCH::dump() {
  WORLD::dump();
  const fs::path folder = outPath / "romfs" / schema::kConsoleEdition.project / "Content" / "Paks";
  // The constructor made only the top folder, and the archive goes several levels below it.
  fs::create_directories(folder);
  step(kPatchStep);
  rom.buildPak(folder / schema::kConsoleEdition.patchArchive);
}

bool randomize(ROM& rom, Settings settings, Random& random, std::ostream& out, std::string* error,
               std::optional<SpoilerReport>* spoiler, RunProgress* progress) {
  RunSettings run(settings);
  return randomize(rom, std::move(settings), std::move(run), random, out, error, spoiler, progress);
}

bool randomize(ROM& rom, Settings settings, RunSettings run, Random& random, std::ostream& out,
               std::string* error, std::optional<SpoilerReport>* spoiler, RunProgress* progress) {
  // Declared outside the try so that the catch block can still read it once the world itself is
  // destroyed.
  RunOutput output;
  try {
    rom.clean();
    const std::string system = run.system();
    std::unique_ptr<WORLD> world;
    if (system == schema::kPcEdition.system) {
      world =
          std::make_unique<STEAM>(rom, std::move(settings), std::move(run), output, out, progress);
    } else if (system == schema::kConsoleEdition.system) {
      world =
          std::make_unique<SWITCH>(rom, std::move(settings), std::move(run), output, out, progress);
    } else {
      throw Error(system + " not included in the randomizer!");
    }
    world->randomize(random);
    world->qualityOfLife(random);
    world->dump();
    // Reached only after dump has succeeded; a failed run leaves the caller's value alone.
    if (spoiler != nullptr) *spoiler = std::move(world->spoiler);
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    if (output.created) WORLD::failed(output.outPath, out);
    return false;
  }
}

void rehearse(ROM& rom, Settings settings, std::ostream& out) {
  rom.clean();
  RunOutput output;
  // Has to be set before the world is constructed, as the constructor is what makes the folder.
  output.writes = false;
  RunSettings run(settings);
  // The plain WORLD is enough for either edition: dump, which writes the files, is not called, and
  // the archive's bytes are built below and dropped.
  WORLD world(rom, std::move(settings), std::move(run), output, out);
  // A generator of its own: a check leaves the program's generator as it found it.
  Random random;
  world.randomize(random);
  world.qualityOfLife(random);
  // Comes before buildPakBytes, so that the archive is built from the changed tables and an error
  // in writing one back shows up here.
  world.writeTablesBack();
  (void)buildPakBytes(rom);
}

}  // namespace orvanta
