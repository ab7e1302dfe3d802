#include "run/world.h"

#include <charconv>

#include "archive/pak_writer.h"
#include "support/paths.h"
#include "support/random.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The decimal integer an option text holds; throws for any other text.
int64_t optionInteger(const Settings& settings, std::string_view key) {
  const std::string text = settingText(settings, key);
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  require(ec == std::errc() && end == last && first != last, "setting \"", key, "\": \"", text,
          "\" is not a whole number");
  return value;
}

}  // namespace

fs::path outputFolder(const Settings& settings) {
  return fs::path("seed_" + std::to_string(settingInt(settings, keys::kSeed)));
}

WORLD::WORLD(ROM& archive, Settings runSettings, RunOutput& output, std::ostream& out)
    : settings(std::move(runSettings)), rom(archive), outPath(outputFolder(settings)) {
  output.outPath = outPath;
  // A plain file of that name is not ours to remove: the run fails and leaves it alone.
  if (fs::exists(fs::symlink_status(outPath))) {
    require(fs::is_directory(fs::symlink_status(outPath)), utf8Of(outPath),
            " exists and is not a folder");
    fs::remove_all(outPath);
  }
  fs::create_directory(outPath);
  output.created = true;

  gameText = std::make_unique<GAMETEXT>(rom, out);
  talkData = std::make_unique<TALKDATA>(rom, out);
  objectData = std::make_unique<OBJECTS>(rom, out);
  itemData = std::make_unique<ITEMS>(rom, *gameText, out);
  pcData = std::make_unique<PC>(rom, *itemData, out);
  shopData = std::make_unique<SHOPS>(rom, out);
  abilityData = std::make_unique<ABILITYDATA>(rom, *gameText, out);
  abilitySetData = std::make_unique<ABILITYSETS>(rom, out);
  jobData = std::make_unique<JOBDATA>(rom, *abilityData, *talkData, out);

  treasures = std::make_unique<TREASURES>(*objectData, *shopData, *itemData, settings);
  abilities = std::make_unique<ABILITIES>(*abilitySetData, *abilityData, settings);
  jobs = std::make_unique<JOBS>(*jobData, *pcData, settings);

  gameText->patchText("TITLE_START_BUTTON", "RANDOMIZER");
}

void WORLD::failed(const fs::path& folder, std::ostream& out) {
  out << "Randomizer failed! Removing directory " << utf8Of(folder) << "." << std::endl;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void WORLD::randomize() {
  const auto seed = static_cast<uint64_t>(settingInt(settings, keys::kSeed));
  const auto stage = [&](bool enabled, auto&& operation) {
    if (!enabled) return;
    rng().seed(seed);
    operation();
  };
  stage(settingSwitch(settings, keys::kItems), [&] { treasures->shuffle(); });
  stage(settingSwitch(settings, keys::kSupport), [&] { jobs->shuffleSupportAbilities(); });
  stage(settingSwitch(settings, keys::kSkillsJpCosts) ||
            settingSwitch(settings, keys::kSkillsJpCostsAdv),
        [&] { jobs->randomSkillCosts(); });
  stage(settingSwitch(settings, keys::kStats), [&] { jobs->shuffleStats(); });
  if (settingSwitch(settings, keys::kSkills)) {
    stage(true, [&] { abilities->shuffleJobAbilities(); });
    stage(settingSwitch(settings, keys::kSkillsCapture), [&] { abilities->randomCaptureSkills(); });
  }
  stage(settingSwitch(settings, keys::kSkillsSpCosts), [&] { abilities->randomSP(); });
  stage(settingSwitch(settings, keys::kSkillsPower), [&] { abilities->randomRatio(); });
}

void WORLD::qualityOfLife() {
  if (settingSwitch(settings, keys::kSpurningRibbon)) pcData->startWithSpurningRibbon();
  if (settingSwitch(settings, keys::kPerfectThievery)) shopData->perfectKeyItemThievery();
  if (settingSwitch(settings, keys::kNoThiefChests)) objectData->noThiefChests();
  if (settingSwitch(settings, keys::kScaleVetsCost)) {
    abilityData->scaleVetsCost(optionInteger(settings, keys::kScaleVetsCostOption));
  }
  if (settingSwitch(settings, keys::kSupportEM)) jobs->getEMEarly();
  if (settingSwitch(settings, keys::kSupportSpoil)) jobs->spoilSupportSkills();
}

void WORLD::spoilerLog() {
  treasures->printLog(outPath);
  abilities->printLog(outPath);
  jobs->printLog(outPath);
}

void WORLD::dump() {
  // The logs read the tables, so they come first; each table is then written back and
  // released, and the run holds each table's bytes once, in the table or, changed, in the ROM.
  spoilerLog();
  for (DATA* table : std::initializer_list<DATA*>{
           talkData.get(), jobData.get(), gameText.get(), itemData.get(), pcData.get(),
           objectData.get(), shopData.get(), abilityData.get(), abilitySetData.get()}) {
    table->writeBack();
  }
  writeHjsonFile(outPath / "settings.json", settings);
}

void STEAM::dump() {
  WORLD::dump();
  // Built once, written to the output folder and, when asked, into the game folder.
  const Bytes bytes = buildPakBytes(rom);
  writeFileAtomically(outPath / "rando_P.pak", bytes);
  if (settingSwitch(settings, keys::kCopyPak)) {
    // One kind of separator in the path that an error shows ("/" from the window's folder
    // chooser and the settings, "\\" from joining on Windows).
    const fs::path target =
        (pathFromUtf8(settingText(settings, keys::kRom)) / "rando_P.pak").make_preferred();
    writeFileAtomically(target, bytes);
  }
}

SWITCH::SWITCH(ROM& archive, Settings runSettings, RunOutput& output, std::ostream& out)
    : WORLD(archive, std::move(runSettings), output, out) {
  settings[keys::kCopyPak] = false;
}

void SWITCH::dump() {
  WORLD::dump();
  const fs::path folder = outPath / "romfs" / "Vessamir" / "Content" / "Paks";
  fs::create_directories(folder);
  rom.buildPak(folder / "Vessamir-Switch_8_P.pak");
}

bool randomize(ROM& rom, Settings settings, std::ostream& out, std::string* error) {
  RunOutput output;
  try {
    rom.clean();
    const std::string system = settingText(settings, keys::kSystem);
    std::unique_ptr<WORLD> world;
    if (system == "Steam") {
      world = std::make_unique<STEAM>(rom, std::move(settings), output, out);
    } else if (system == "Switch") {
      world = std::make_unique<SWITCH>(rom, std::move(settings), output, out);
    } else {
      throw Error(system + " not included in the randomizer!");
    }
    world->randomize();
    world->qualityOfLife();
    world->dump();
    return true;
  } catch (const std::exception& e) {
    if (error != nullptr) *error = e.what();
    if (output.created) WORLD::failed(output.outPath, out);
    return false;
  }
}

}  // namespace orvanta
