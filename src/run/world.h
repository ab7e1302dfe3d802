// One randomization run: the world of an edition loads the game's tables (schema::kTables),
// constructs the three randomizers, runs the enabled stages and quality-of-life steps, and writes
// the output folder (patch archive, spoiler logs, settings file). Everything here lives for one
// run.
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "archive/rom.h"
#include "randomizers/abilities.h"
#include "randomizers/jobs.h"
#include "randomizers/treasures.h"
#include "run/output_folder.h"
#include "run/progress.h"
#include "run/spoiler_page.h"
#include "support/random.h"
#include "support/run_settings.h"
#include "support/settings.h"
#include "tables/ability_tables.h"
#include "tables/job_tables.h"
#include "tables/text_tables.h"
#include "tables/treasure_tables.h"

namespace orvanta {

// What a failing run must know to clean up: the staging folder, once this run has made it
// (only then is anything of the run's removed).
struct RunOutput {
  std::optional<StagedFolder> folder;
  bool writes = true;  // false for a rehearsal: no folder is made
};

// The name of a run's output folder: "seed_" followed by the decimal seed.
std::string outputFolderName(int64_t seed);
// The output folder of a run, of that name in the working directory. Throws when the settings
// hold no whole-number seed.
std::filesystem::path outputFolder(const Settings& settings);

// The steps a run of settings reports (WORLD::step), in order: reading each table, each stage
// and quality-of-life change its switches turn on, then what it writes, the steps of finishing
// (a caller's own files, see RunFinish) coming before the copy into the game folder. Throws
// when settings lack a switch that decides a step.
std::vector<std::string> runSteps(const RunSettings& settings,
                                  const std::vector<std::string>& finishing = {});

// Whether "EM early" is the only switch of settings that draws: no stage then reseeds the
// generator, so the job that gets EM comes from the generator's unpredictable start, and the
// seed and the settings code do not repeat it. Front ends say so in kEMNotReproducibleLine.
// False, never a throw, for settings that lack a switch (a run fails on them).
bool emDrawIsUnseeded(const Settings& settings);
inline constexpr std::string_view kEMNotReproducibleLine =
    "EM early is the only switch that draws: which job gets EM is not reproducible from the "
    "seed or the settings code.";

class WORLD {
 public:
  // Creates the staging folder of the output folder "seed_<seed>" in the working directory
  // (run/output_folder.h), loads the tables in schema::kTables' order, constructs the
  // randomizers and renames the title screen's start button. settings is the mapping the run
  // was given, run the typed value built from it. Progress lines go to out; each step of
  // runSteps goes to progress when given. Throws on any failure; output.folder tells whether
  // the staging folder exists by then.
  WORLD(ROM& rom, Settings settings, RunSettings run, RunOutput& output,
        std::ostream& out = std::cout, RunProgress* progress = nullptr);
  virtual ~WORLD() = default;
  WORLD(const WORLD&) = delete;
  WORLD& operator=(const WORLD&) = delete;

  // Prints "Randomizer failed! Removing directory <folder>." with the output folder's name and
  // removes what the run wrote, leaving an earlier folder of that name as it was.
  static void failed(StagedFolder& folder, std::ostream& out = std::cout);
  // The enabled quality-of-life steps, in their order, drawing from random where they draw
  // (the EM choice) without reseeding it.
  void qualityOfLife(Random& random);
  // The enabled stages, in their order, each after reseeding random with the seed.
  void randomize(Random& random);
  // The spoiler logs of the three randomizers, into the output folder, and their rows into
  // spoiler; nothing with race-seed on.
  void spoilerLog();
  // Writes the logs, then the tables back into the ROM (releasing each: no table can be read
  // afterwards), then the settings file; the editions then write the patch archive.
  virtual void dump();
  // Copies the patch archive into the game folder where the edition and the settings ask for
  // it; the run's last step, after its output folder is in place.
  virtual void copyPatch() {}
  // Writes every table back into the ROM in schema::kTables' order and releases it.
  void writeTablesBack();

  // The mapping as given, which settings.json records, and the fields the run reads from it.
  Settings settings;
  RunSettings run;
  ROM& rom;
  // Where the run writes: the staging folder of "seed_<seed>" (its name for a rehearsal).
  const std::filesystem::path outPath;

  std::unique_ptr<GAMETEXT> gameText;
  std::unique_ptr<TALKDATA> talkData;
  std::unique_ptr<OBJECTS> objectData;
  std::unique_ptr<ITEMS> itemData;
  std::unique_ptr<PC> pcData;
  std::unique_ptr<SHOPS> shopData;
  std::unique_ptr<ABILITYDATA> abilityData;
  std::unique_ptr<ABILITYSETS> abilitySetData;
  std::unique_ptr<JOBDATA> jobData;
  std::unique_ptr<TREASURES> treasures;
  std::unique_ptr<ABILITIES> abilities;
  std::unique_ptr<JOBS> jobs;
  // The spoiler's rows after dump(); with race-seed on, the checklist's places.
  std::optional<SpoilerReport> spoiler;
  // The spoiler sections that the stages and quality-of-life steps run so far changed.
  std::set<SpoilerSection> ran;

 protected:
  // Reports the step name to the run's progress, if any.
  void step(std::string_view name);

 private:
  RunProgress* progress_;
  // Loads the next table of the run, which must be the next of schema::kTables.
  template <typename Table, typename... Args>
  std::unique_ptr<Table> open(Args&&... args);
  // The loaded tables, in schema::kTables' order.
  std::vector<DATA*> tables_;
};

// The PC edition (schema::kPcEdition): the patch archive "rando_P.pak" in the output folder, copied
// into the game folder when copy-pak is on.
class STEAM : public WORLD {
 public:
  using WORLD::WORLD;
  void dump() override;
  void copyPatch() override;

 private:
  Bytes patch_;  // the patch archive, built once for the folder and the copy
};

// The console edition (schema::kConsoleEdition): the patch archive "Vessamir-Switch_8_P.pak" in
// romfs/Vessamir/Content/Paks below the output folder; nothing is copied.
class SWITCH : public WORLD {
 public:
  SWITCH(ROM& rom, Settings settings, RunSettings run, RunOutput& output,
         std::ostream& out = std::cout, RunProgress* progress = nullptr);
  void dump() override;
};

// What a caller writes into the output folder before it is put in place (the seed's own files),
// given the folder being written; throwing fails the run.
using RunFinish = std::function<void(const std::filesystem::path& folder)>;

// The run function: one run from a settings mapping and the opened game to a finished output
// folder. The output is written into a staging folder, then finish (when given) adds to it,
// and only then is it put in place of "seed_<seed>" (replacing an earlier one) and the patch
// copied into the game folder. True when all that is done; false after any failure or a stop
// request (platform::stopRequested), with an earlier output folder left as it was and nothing
// of this run's left. Never throws. When error is given it receives the failure's message,
// naming files of the output folder by its name. Every draw comes from random, the program's
// one generator: each stage reseeds it, the quality-of-life steps draw from its state. When
// spoiler is given it receives the run's spoiler rows, or with race-seed on the places of the
// treasure shuffle (checklistReport), before finish is called. Each step of runSteps goes to
// progress when given.
bool randomize(ROM& rom, Settings settings, Random& random, std::ostream& out = std::cout,
               std::string* error = nullptr, std::optional<SpoilerReport>* spoiler = nullptr,
               RunProgress* progress = nullptr);
// The same with the typed value already built from settings, by a caller that read it first,
// and the caller's own files written by finish.
bool randomize(ROM& rom, Settings settings, RunSettings run, Random& random, std::ostream& out,
               std::string* error, std::optional<SpoilerReport>* spoiler, RunProgress* progress,
               const RunFinish& finish = {});

// Throws when a stop was requested (platform::stopRequested), so that a run ends at its next
// step.
void checkNoStopRequest();

// The steps of a run on rom that can fail on the game's tables, writing no file: the tables
// decoded, the stages and quality-of-life steps of settings, every table written back and the
// patch archive built in memory. Throws what the run would fail with. Cleans rom first; the
// tables stay in its cache, patched, until the next run cleans it.
void rehearse(ROM& rom, Settings settings, std::ostream& out);

}  // namespace orvanta
