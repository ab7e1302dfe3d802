/*
 * Reads and rewrites fixed-width values in place inside the property records of a character table
 * and a job table. The record is located by row and property first, and offsets built from
 * PropertyTag constants then lead to the values. Stats are reached by position, support abilities
 * by splitting the array's bytes at the references of "None". A change that also concerns a price,
 * an ability name or a talk text goes through the tables that the constructors take by reference.
 */
#include "tables/job_tables.h"

#include <algorithm>
#include <array>
#include <limits>

namespace orvanta {
namespace {

namespace characters = schema::characters;
namespace jobs = schema::jobs;

// A support ability element of a job: the ability's NameProperty record, then its job level's
// IntProperty record, then others; the reference of "None" ends it.
constexpr size_t kSupportAbilityAt = PropertyTag::valueAt(PropertyKind::Name);
// Both offsets count from the start of an element, not of the record: this one skips the whole
// name record and then the tag of the level's record.
constexpr size_t kSupportLevelAt =
    PropertyTag::fixedLength(PropertyKind::Name) + PropertyTag::valueAt(PropertyKind::Int);
// In a shorter element the two offsets above would reach into the next element, so supportElements
// rejects it before a value is read or written.
constexpr size_t kSupportLeastLength =
    PropertyTag::fixedLength(PropertyKind::Name) + PropertyTag::fixedLength(PropertyKind::Int);

}  // namespace

STATS::STATS(ROM& archive, std::string name, std::ostream& out)
    : DATA(archive, std::move(name), out) {}

// Pairs the i-th name of schema::kStatNames with the value at kFirstStat + i * kStatStride. The
// names stored in the record are not compared, so the record must hold its stats in schema order.
StatsBlock STATS::readStats(std::string_view row, std::string_view property) const {
  const ByteView record = locate(row, property, "StructProperty");
  StatsBlock stats;
  for (size_t i = 0; i < schema::kStatNames.size(); ++i) {
    stats.emplace_back(
        schema::kStatNames[i],
        static_cast<int64_t>(readOffset(record, kFirstStat + kStatStride * i, kStatSize)));
  }
  return stats;
}

// The block is checked in full before the record is located, so a rejected block changes nothing.
// A shorter block is accepted and writes the leading stats alone: with three entries, stats 0 to 2
// change and the rest keep their values.
void STATS::patchStats(std::string_view row, std::string_view property, const StatsBlock& stats) {
  require(stats.size() <= schema::kStatNames.size(), "a stats block holds twelve stats, not ",
          stats.size());
  // The block holds 64-bit signed numbers but four bytes are written: 4294967295 passes,
  // 4294967296 and -1 are refused.
  for (const auto& [stat, value] : stats) {
    require(value >= 0 && value <= int64_t{std::numeric_limits<uint32_t>::max()}, "stat ", stat,
            " = ", value, " does not fit in 32 bits");
  }
  const Located at = locate(row, property, "StructProperty");
  for (size_t i = 0; i < stats.size(); ++i) {
    le::set(at.record, kFirstStat + kStatStride * i, static_cast<uint64_t>(stats[i].second),
            kStatSize);
  }
}

PC::PC(ROM& archive, ITEMS& itemTable, std::ostream& out)
    : STATS(archive, std::string(characters::kTable.name), out), items(itemTable) {}

// An item label is an index into this asset's own name table, so the ribbon's name entry has to be
// brought over from the item table before a slot can refer to it.
void PC::startWithSpurningRibbon() {
  constexpr std::string_view kRibbon = "ITM_AC_041";
  const auto& entries = items.uasset.entries();
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const UASSET::NameEntry& e) { return e.name == kRibbon; });
  require(entry != entries.end(), items.fileName, " has no name ", kRibbon);
  uasset.addEntry(entry->bytes);
  // Taken after addEntry, since the name may be new to this table.
  const uint64_t ribbon = uasset.getIndex(kRibbon);
  for (const char* row : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    std::vector<uint64_t> labels = readArray(row, characters::kItemLabels);
    std::vector<uint64_t> counts = readArray(row, characters::kItemCounts);
    // A count of 0 marks a free slot, and labels and counts share their index: with counts 3, 1,
    // 0, 0 the ribbon goes to slot 2 of both arrays.
    const auto free = std::find(counts.begin(), counts.end(), 0u);
    require(free != counts.end(), fileName, ": character ", row, " has no free item slot");
    const auto slot = static_cast<size_t>(free - counts.begin());
    // The two arrays are read separately, so the slot found in one must be checked against the
    // length of the other before it is used there.
    require(slot < labels.size(), fileName, ": character ", row,
            " has fewer item labels than counts");
    labels[slot] = ribbon;
    counts[slot] = 1;
    patchArray(row, characters::kItemLabels, labels);
    patchArray(row, characters::kItemCounts, counts);
  }
  items.patchInt(kRibbon, schema::items::kSellPrice, 0);
}

JOBDATA::JOBDATA(ROM& archive, ABILITYDATA& abilities, TALKDATA& talk, std::ostream& out)
    : STATS(archive, std::string(jobs::kTable.name), out), abilityData(abilities), talkData(talk) {}

// Gives for each element its offset in the record and its length without the closing reference.
// The reader and the patcher add their offsets to it without further checks, relying on the count
// and the lengths tested here.
std::vector<std::pair<size_t, size_t>> JOBDATA::supportElements(ByteView record,
                                                                std::string_view job) const {
  // The element data is the last S bytes of the record; its elements each end with the
  // reference of "None". Data that holds those 8 bytes anywhere else cannot be split safely.
  // S is read from the inner tag's size field together with the array index after it, so that
  // a nonzero index makes S too large.
  const uint64_t size =
      readOffset(record, StructArrayTag::kSizeAt, PropertyTag::kTagDataAt - PropertyTag::kSizeAt);
  // Must come before the subtraction below, which is unsigned and would wrap around for a larger
  // size.
  require(size <= record.size(), fileName, ": the support abilities of ", job,
          " claim more bytes than the record holds");
  const Bytes none = le::encode(uasset.getIndex(PropertyTag::kNone), NameReference::kEncodedSize);
  std::vector<std::pair<size_t, size_t>> elements;
  size_t start = record.size() - static_cast<size_t>(size);
  // Steps byte by byte because the elements' lengths are not known in advance. An element that
  // starts at 100 with the reference found at 160 is stored as (100, 60), and the next one starts
  // at 168.
  for (size_t at = start; at + none.size() <= record.size();) {
    if (std::equal(none.begin(), none.end(), record.begin() + static_cast<long>(at))) {
      elements.emplace_back(start, at - start);
      at += none.size();
      start = at;
    } else {
      ++at;
    }
  }
  // start equals the record's size only when the last reference ended exactly there, so trailing
  // bytes without a closing reference are refused too.
  require(elements.size() == 4 && start == record.size(), fileName, ": the support abilities of ",
          job, " do not split into four elements");
  for (const auto& [at, length] : elements) {
    require(length >= kSupportLeastLength, fileName, ": a support ability element of ", job,
            " is too short");
  }
  return elements;
}

std::vector<std::string> JOBDATA::readSupportArray(std::string_view job) const {
  const ByteView record = locate(job, jobs::kSupport, "ArrayProperty");
  std::vector<std::string> names;
  for (const auto& [at, length] : supportElements(record, job)) {
    names.push_back(
        uasset.getName(readOffset(record, at + kSupportAbilityAt, NameReference::kEncodedSize)));
  }
  return names;
}

// Both fields have a fixed width, so the record keeps its length and no size field needs an
// update. Names and parameters after the fourth are ignored.
void JOBDATA::patchSupportArray(std::string_view job, const std::vector<std::string>& names,
                                const std::vector<int64_t>& parameters) {
  static const std::vector<int64_t> kDefault = {4, 5, 6, 7};
  // Only an empty list selects the defaults; one to three parameters fail the check below.
  const std::vector<int64_t>& values = parameters.empty() ? kDefault : parameters;
  require(names.size() >= 4 && values.size() >= 4, "a job takes four support abilities");
  std::vector<uint64_t> references;
  for (size_t i = 0; i < 4; ++i) {
    references.push_back(uasset.getIndex(names[i]));
    require(values[i] >= 0 && values[i] <= int64_t{std::numeric_limits<uint32_t>::max()},
            "support parameter ", values[i], " does not fit in 32 bits");
  }
  // Reached after the names are resolved and the values checked, so a bad parameter cannot leave
  // the elements half written.
  const Located at = locate(job, jobs::kSupport, "ArrayProperty");
  const auto elements = supportElements(at.record, job);
  for (size_t i = 0; i < 4; ++i) {
    le::set(at.record, elements[i].first + kSupportAbilityAt, references[i],
            NameReference::kEncodedSize);
    le::set(at.record, elements[i].first + kSupportLevelAt, static_cast<uint64_t>(values[i]),
            PropertyTag::valueSize(PropertyKind::Int));
  }
}

std::vector<std::string> JOBDATA::readSupportNames(std::string_view job) const {
  std::vector<std::string> names;
  for (const std::string& ability : readSupportArray(job)) {
    names.push_back(abilityData.getDisplay(ability));
  }
  return names;
}

// The names are read as the table holds them now, so patchSupportArray has to run first for its
// changes to show. job selects the row that is read and displayName the texts that are written;
// callers must pass the two for the same job.
void JOBDATA::supportNameQOL(std::string_view job, std::string_view displayName) {
  const schema::Job* known = schema::jobByDisplay(displayName);
  require(known != nullptr, "\"", displayName, "\" is not a job");
  const std::vector<std::string> names = readSupportNames(job);
  std::string text = "You unlocked " + std::string(displayName) +
                     " as a secondary job!\nThe passive skills thee shall learn are\n";
  for (const std::string& name : names) text += "\n" + name;
  const std::array<std::string, 3> rows = schema::orbTextRows(*known);
  talkData.patchText(rows[0], text);
  // Indexes 0 to 3 exist because supportElements accepts exactly four elements.
  talkData.patchText(rows[1], names[0] + ", " + names[1]);
  talkData.patchText(rows[2], names[2] + ", " + names[3]);
}

std::vector<uint64_t> JOBDATA::readJPCosts(std::string_view job) const {
  return readArray(job, jobs::kJPCost);
}

void JOBDATA::patchJPCosts(std::string_view job, const std::vector<uint64_t>& costs) {
  patchArray(job, jobs::kJPCost, costs);
}

}  // namespace orvanta
