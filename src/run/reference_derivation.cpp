/*
 * Builds seven JSON documents from opened game tables and writes them below a folder.
 * deriveReferenceData hands one ReferenceData to deriveSkillSets, which fills ability, capture and
 * weapons, and then to deriveTreasures, which fills the other four. Within deriveSkillSets the job
 * skill sets have to come before the capture sets and the weapon weights, since both read what
 * that pass collected. Writing is a separate step: writeReferenceData turns the documents into
 * text, checks the targets and then writes, with files() fixing the one order that contents and
 * paths share.
 */
#include "run/reference_derivation.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "randomizers/abilities.h"
#include "randomizers/reference_records.h"
#include "support/error.h"
#include "support/files.h"
#include "support/paths.h"
#include "tables/game_schema.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The weapon words in the order of their enumerators, as weapons.json lists them.
using schema::abilities::kWeaponWords;

using schema::abilitySets::kCapturePrefix;
using schema::items::kKeyItemBase;
constexpr std::string_view kDefaultIcon = "Enemy";
// The tables hold no element the program reads (see the header).
constexpr std::string_view kDefaultElement = "None";

// What a set's name tells of its job: display keys the weapon weights as well as filling the Job
// field, and advanced decides between priorities 2 and 3.
struct JobOfSet {
  std::string display;
  bool advanced = false;
};

// Takes the first job in kJobs whose prefix the set name starts with. The index doubles as the
// rank: jobs from position kBaseJobs on count as advanced, so the order of kJobs matters here. A
// name that matches no prefix throws.
JobOfSet jobOfSet(std::string_view set) {
  for (size_t i = 0; i < schema::kJobs.size(); ++i) {
    const schema::Job& job = schema::kJobs[i];
    if (set.starts_with(schema::skillSetPrefix(job.skillSets))) {
      return {std::string(job.display), i >= schema::kBaseJobs};
    }
  }
  throw Error(message("job skill set ", set, " has no job's skill set prefix"));
}

bool contains(const std::vector<std::string>& rows, std::string_view row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The tier rule of the header: the game's own initial sets first, the divine sets last.
int64_t priorityOf(std::string_view set, bool advanced) {
  // The order of the tests decides for a set that is in more than one list: an initial set gets 1
  // before the divine lists are looked at, and a divine set of an advanced job gets 4, not 3.
  if (contains(ABILITIES::initSets, set)) return 1;
  if (contains(ABILITIES::divineBaseSets, set) || contains(ABILITIES::divineAdvancedSets, set)) {
    return 4;
  }
  return advanced ? 3 : 2;
}

// The place a row name starts with: the text before its first "_", or the whole name.
std::string placeOf(std::string_view row) {
  // A "_" at position 0 would leave an empty place, so such a name is kept whole: "_TB_01" stays
  // "_TB_01".
  const size_t cut = row.find('_');
  return std::string(cut == std::string_view::npos || cut == 0 ? row : row.substr(0, cut));
}

// Whether an ItemDB row marks its item as a key item; remembered per item, since many slots
// hold the same items.
class KeyItems {
 public:
  // Keeps a reference, so the ITEMS object must outlive this one.
  explicit KeyItems(const ITEMS& items) : items_(items) {}

  // An item without a row, or whose row has no matching property, counts as no key item, and that
  // answer is remembered too.
  bool operator()(const std::string& item) {
    const auto known = known_.find(item);
    if (known != known_.end()) return known->second;
    bool key = false;
    if (const Row* row = items_.table.find(item)) {
      for (size_t i = 0; i < row->size(); ++i) {
        const std::string_view name = row->name(i);
        // The exact name is tested first, so in the second test the name is longer than the base
        // and the index is in range. The "_" keeps out longer names that merely begin with the
        // same letters. The first property that matches settles the answer.
        if (name == kKeyItemBase ||
            (name.starts_with(kKeyItemBase) && name[kKeyItemBase.size()] == '_')) {
          key = items_.readBool(item, name);
          break;
        }
      }
    }
    known_.emplace(item, key);
    return key;
  }

 private:
  const ITEMS& items_;
  std::map<std::string, bool, std::less<>> known_;
};

// Adds an ability's entry under its name. An ability that two sets share (a boost level of one
// set is the first ability of another, say) keeps one entry holding the fields of both, in the
// place of the first.
void addAbility(ordered_json& file, const std::string& ability, ordered_json entry) {
  const auto existing = file.find(ability);
  if (existing == file.end()) {
    file[ability] = std::move(entry);
    return;
  }
  // Fields already there win, so a later set can only add. An ability that was first met as the
  // third of one set, holding ModRatio alone, gains the set fields when it turns out to open
  // another set.
  for (auto& [field, value] : entry.items()) {
    if (!existing->contains(field)) (*existing)[field] = std::move(value);
  }
}

// The entries of a job skill set's four abilities.
std::vector<ordered_json> jobSetEntries(const ABILITYDATA& abilityData, const std::string& set,
                                        const std::vector<std::string>& abilities,
                                        const std::optional<std::string>& weapon) {
  // The fields that describe the set go to its first ability alone; the other entries carry just
  // ModRatio. The result runs parallel to abilities, index for index, which the caller needs to
  // pair them up.
  const JobOfSet job = jobOfSet(set);
  std::vector<ordered_json> entries;
  for (size_t k = 0; k < abilities.size(); ++k) {
    AbilityEntry entry;
    if (k == 0) {
      entry.set = JobSetEntry{
          job.display,
          contains(ABILITIES::divineBaseSets, set) || contains(ABILITIES::divineAdvancedSets, set),
          job.advanced,
          weapon,
          kDefaultElement,
          priorityOf(set, job.advanced)};
    }
    entry.modRatio = abilityData.getRatio(abilities[k]) > 0;
    entries.push_back(entry.toJson());
  }
  return entries;
}

// The entries of a capture set's four abilities.
std::vector<ordered_json> captureSetEntries(const ABILITYSETS& abilitySets,
                                            const ABILITYDATA& abilityData, const std::string& set,
                                            const std::vector<std::string>& abilities) {
  std::vector<ordered_json> entries;
  for (size_t k = 0; k < abilities.size(); ++k) {
    const std::string& ability = abilities[k];
    CaptureEntry entry;
    if (k == 0) {
      std::string icon(kDefaultIcon);
      // The default icon stays when the row gives no byte or when the byte equals none of the
      // known references.
      if (const auto type = abilitySets.readByte(set, schema::abilitySets::kMenuIcon)) {
        for (const auto& [word, reference] : abilitySets.menuIcon) {
          if (reference == *type) icon = word;
        }
      }
      entry.set = CaptureSetEntry{abilityData.getWeapon(ability), kDefaultElement, icon};
    }
    const std::optional<uint64_t> costType =
        abilityData.readByte(ability, schema::abilities::kCostType);
    // Both values are 32-bit fields of the table.
    entry.ability.sp = costType == abilityData.costSpIndex
                           ? static_cast<int64_t>(abilityData.getSP(ability))
                           : int64_t{kDefaultCaptureSP};
    // The try covers the description alone: an Error from the other reads leaves this function,
    // and deriveSkillSets rethrows it with the set's name.
    try {
      entry.ability.description = abilityData.getDetail(ability);
    } catch (const Error&) {
      // A missing text row, or one in 16-bit form: left for a person to write.
    }
    const uint64_t ratio = abilityData.getRatio(ability);
    entry.ability.ratio = static_cast<int64_t>(ratio);
    entry.ability.modRatio = ratio > 0;
    entries.push_back(entry.toJson());
  }
  return entries;
}

// Both passes walk the table rather than the lists of sets, so entries land in table order. Errors
// from a row are rethrown with its name in front, which is why the messages thrown inside do not
// name the set.
void deriveSkillSets(const ABILITYSETS& abilitySets, const ABILITYDATA& abilityData,
                     ReferenceData& data) {
  std::set<std::string, std::less<>> jobSets;
  for (const auto* group : {&ABILITIES::initSets, &ABILITIES::baseSets, &ABILITIES::advancedSets}) {
    jobSets.insert(group->begin(), group->end());
  }
  // Weapons that each job's own sets need, for weapons.json.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> jobWeapons;
  // The job skill set that each first ability describes.
  std::map<std::string, std::string, std::less<>> firstOf;
  std::set<std::string, std::less<>> found;

  data.ability = ordered_json::object();
  for (const auto& row : abilitySets.table) {
    const std::string set(row.name);
    if (!jobSets.contains(set)) continue;
    try {
      const std::vector<std::string> abilities = abilitySets.getAbilityNames(set);
      // emplace changes nothing when the key is taken, so other then points at the earlier set for
      // the message. First abilities must be unique because they are the keys that carry a set's
      // fields: addAbility would drop the second set's Job and Priority in favour of the first's.
      const auto [other, fresh] = firstOf.emplace(abilities[0], set);
      require(fresh, "it starts with the ability ", abilities[0], " as ", other->second,
              " does: the reference data cannot tell the two apart");
      const std::optional<std::string> weapon = abilityData.getWeapon(abilities[0]);
      // A set that needs no weapon adds nothing, so a job can be absent from jobWeapons.
      if (weapon) jobWeapons[jobOfSet(set).display].insert(*weapon);
      std::vector<ordered_json> entries = jobSetEntries(abilityData, set, abilities, weapon);
      for (size_t k = 0; k < abilities.size(); ++k) {
        addAbility(data.ability, abilities[k], std::move(entries[k]));
      }
      found.insert(set);
    } catch (const Error& e) {
      throw Error(message("job skill set ", set, ": ", e.what()));
    }
  }
  // The pass above skips rows it does not want and cannot notice an absent one, so missing job
  // skill sets show up here.
  for (const std::string& set : jobSets) {
    require(found.contains(set), "AbilitySetData has no row ", set,
            ": the 96 job skill sets JOB00_ABI_01 to JOB11_ABI_08 must all be there");
  }

  // Capture sets come after the job skill sets: a row whose first ability describes a job
  // skill set is one to a run, whatever its name.
  data.capture = ordered_json::object();
  for (const auto& row : abilitySets.table) {
    const std::string set(row.name);
    if (!set.starts_with(kCapturePrefix) || jobSets.contains(set)) continue;
    try {
      const std::vector<std::string> abilities = abilitySets.getAbilityNames(set);
      // Needs data.ability complete, hence the separate second pass: a capture row may stand in
      // the table before the job row that shares its ability.
      if (data.ability.contains(abilities[0])) continue;
      std::vector<ordered_json> entries =
          captureSetEntries(abilitySets, abilityData, set, abilities);
      for (size_t k = 0; k < abilities.size(); ++k) {
        addAbility(data.capture, abilities[k], std::move(entries[k]));
      }
    } catch (const Error& e) {
      throw Error(message("capture set ", set, ": ", e.what()));
    }
  }

  data.weapons = ordered_json::object();
  for (const schema::Job& entry : schema::kJobs) {
    const std::string job(entry.display);
    ordered_json weights = ordered_json::object();
    // A job absent from this map is no error: all its words get kOtherWeaponWeight.
    const auto own = jobWeapons.find(job);
    for (std::string_view word : kWeaponWords) {
      const bool needed = own != jobWeapons.end() && own->second.contains(word);
      weights[std::string(word)] = needed ? ordered_json(1) : ordered_json(kOtherWeaponWeight);
    }
    data.weapons[job] = std::move(weights);
  }
}

// One KeyItems serves both loops, so an item met in a chest is not scanned again for a shop row.
void deriveTreasures(const OBJECTS& objects, const SHOPS& shops, const ITEMS& items,
                     ReferenceData& data) {
  KeyItems isKeyItem(items);
  data.chests = ordered_json::object();
  data.hidden = ordered_json::object();
  for (const auto& row : objects.table) {
    const std::string name(row.name);
    const std::optional<uint64_t> type = objects.readByte(name, schema::objects::kObjectType);
    // The type decides which file a row goes to, so a row without one stops the derivation instead
    // of being dropped silently.
    require(type.has_value(), "ObjectData row ", name, ": ObjectType holds no byte value");
    if (*type == schema::objects::kNoTreasure) continue;
    // The money test short-circuits: the item label of a money slot is not read, and the slot
    // counts as holding no key item, so it is shuffled.
    const bool keyItem = !objects.readBool(name, schema::objects::kIsMoney) &&
                         isKeyItem(objects.readName(name, schema::objects::kItemLabel));
    (*type == schema::objects::kHiddenItem ? data.hidden : data.chests)[name] =
        TreasureEntry{!keyItem, "", placeOf(name), std::nullopt}.toJson();
  }

  data.shops = ordered_json::object();
  data.purchase = ordered_json::object();
  for (const auto& row : shops.table) {
    const std::string name(row.name);
    // The status alone splits the rows: nonzero means an NPC item, which lands in both shops and
    // purchase, while 0 means a shop's goods, which land in purchase alone.
    const bool npc = shops.readInt(name, schema::purchases::kArrivalStatus) != 0;
    const std::string item = shops.readName(name, schema::purchases::kItemLabel);
    if (npc) data.shops[name] = TreasureEntry{!isKeyItem(item), "", placeOf(name), ""}.toJson();
    // Gives both conditionals below the type optional string. Exactly one of the two values is
    // then set, to an empty text.
    const std::optional<std::string> none;
    data.purchase[name] =
        PurchaseEntry{"", placeOf(name), npc ? "" : none, npc ? none : "", item}.toJson();
  }
}

}  // namespace

// The pointers lead into this object, so they may be used only while it lives. Callers pair
// contents with paths by position, so the order here must stay the same for both.
std::array<std::pair<std::string_view, const ordered_json*>, 7> ReferenceData::files() const {
  return {{{AbilityEntry::kFile, &ability},
           {CaptureEntry::kFile, &capture},
           {WeaponWeights::kFile, &weapons},
           {TreasureEntry::kChestsFile, &chests},
           {TreasureEntry::kHiddenFile, &hidden},
           {TreasureEntry::kShopsFile, &shops},
           {PurchaseEntry::kFile, &purchase}}};
}

ReferenceData deriveReferenceData(const OBJECTS& objects, const SHOPS& shops, const ITEMS& items,
                                  const ABILITYSETS& abilitySets, const ABILITYDATA& abilityData) {
  ReferenceData data;
  deriveSkillSets(abilitySets, abilityData, data);
  deriveTreasures(objects, shops, items, data);
  return data;
}

ReferenceData deriveReferenceData(ROM& rom, std::ostream& out) {
  // Comes first because ITEMS and ABILITYDATA are built with it.
  GAMETEXT gameText(rom, out);
  OBJECTS objects(rom, out);
  ITEMS items(rom, gameText, out);
  SHOPS shops(rom, out);
  ABILITYDATA abilityData(rom, gameText, out);
  ABILITYSETS abilitySets(rom, out);
  return deriveReferenceData(objects, shops, items, abilitySets, abilityData);
}

std::vector<fs::path> referenceTargets(const fs::path& folder) {
  std::vector<fs::path> targets;
  // Just the paths may be used here: content points into a temporary ReferenceData that need not
  // outlive the start of the loop.
  for (const auto& [path, content] : ReferenceData{}.files()) {
    targets.push_back(folder / pathFromUtf8(path));
  }
  return targets;
}

void checkReferenceTargets(const fs::path& folder, bool force) {
  std::string existing, notFiles;
  for (const fs::path& target : referenceTargets(folder)) {
    // A link in place of the json folder would carry every file elsewhere.
    std::error_code linkError;
    // symlink_status looks at the link itself, not at what it leads to. A json folder that does
    // not exist yet is no link and passes.
    require(!fs::is_symlink(fs::symlink_status(target.parent_path(), linkError)),
            utf8Of(target.parent_path()), ": a link, not a folder; nothing was written");
    std::error_code ec;
    // Again the entry's own status: a dangling link exists here and, being no regular file, goes
    // to notFiles, where force does not help.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (!fs::exists(status)) continue;
    std::string& list = fs::is_regular_file(status) ? existing : notFiles;
    list += (list.empty() ? "" : ", ") + utf8Of(target);
  }
  // Both lists are complete by now, so one message names all the targets concerned.
  require(notFiles.empty(), notFiles, ": not a file; nothing was written");
  require(force || existing.empty(), existing,
          ": already there; nothing was written (--force replaces the files)");
}

std::vector<fs::path> writeReferenceData(const ReferenceData& data, const fs::path& folder,
                                         bool force) {
  // Every text first: a value that JSON cannot hold fails before anything is written.
  std::vector<std::string> texts;
  for (const auto& [path, content] : data.files()) texts.push_back(writeHjson(*content));
  checkReferenceTargets(folder, force);

  const std::vector<fs::path> targets = referenceTargets(folder);
  // Has to be noted before the first write; afterwards a new file could not be told from a
  // replaced one.
  std::vector<bool> existed;
  for (const fs::path& target : targets) {
    std::error_code ec;
    existed.push_back(fs::exists(fs::symlink_status(target, ec)));
  }
  std::vector<fs::path> written;
  try {
    for (size_t i = 0; i < targets.size(); ++i) {
      std::error_code ec;
      fs::create_directories(targets[i].parent_path(), ec);
      require(!ec, "cannot create the folder ", utf8Of(targets[i].parent_path()), ": ",
              ec.message());
      const std::string& text = texts[i];
      writeFileAtomically(targets[i], bytesOf(text));
      // Added only after its write succeeded, so written is a leading part of targets and index i
      // means the same file in existed.
      written.push_back(targets[i]);
    }
  } catch (...) {
    // Files replaced under force cannot be given back; the new ones this call made go.
    for (size_t i = 0; i < written.size(); ++i) {
      std::error_code ignored;
      // The error code form does not throw on a failed removal, so the exception being handled is
      // the one the caller sees.
      if (!existed[i]) fs::remove(written[i], ignored);
    }
    throw;
  }
  return written;
}

}  // namespace orvanta
