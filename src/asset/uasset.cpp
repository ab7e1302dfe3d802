/*
 * Splits a package into header, name table and two footers, keeps an index from names to table
 * positions, and joins the parts again. load() first finds the entry boundaries in data, then
 * copies the sections and registers the names through appendName(), which addEntry() also uses for
 * new ones. The name views in entries_ point into nameTable_, appended_ or decodedNames_, so those
 * must not move while entries_ is in use. Edits go to the sections, and data shows them after
 * build() has run.
 */
#include "asset/uasset.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "formats/counted_string.h"
#include "formats/name_reference.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

// One name entry as read from a buffer.
struct ParsedEntry {
  size_t start = 0;  // where the entry starts in the buffer
  // UTF-8 entries: where the name lies in the buffer (the NUL left out).
  size_t nameOffset = 0;
  size_t nameLength = 0;
  // UTF-16 entries: the name converted to UTF-8.
  std::optional<std::string> decoded;
};

// Reads the name entry at the cursor and moves past it. A UTF-8 name is kept as the bytes it
// is stored as; a UTF-16 name is converted (and must convert).
ParsedEntry readEntry(Cursor& cursor) {
  ParsedEntry entry;
  entry.start = cursor.pos();
  // The sign picks the encoding: zero or more means a UTF-8 name of that many bytes, a negative
  // length means UTF-16.
  const auto length = static_cast<int32_t>(cursor.readS(CountedString::kLengthSize, "name length"));
  if (length >= 0) {
    entry.nameOffset = cursor.pos();
    cursor.skip(static_cast<uint64_t>(length), "name");
    // The stored length counts the closing NUL, so "Price" has length 6 and yields 5. Length 0 has
    // no NUL to take off and is handled apart to avoid wrapping below zero.
    entry.nameLength = length == 0 ? 0 : static_cast<size_t>(length) - 1;
  } else {
    entry.decoded = CountedString::readBody(cursor, length);
  }
  cursor.skip(4, "name hash");
  return entry;
}

}  // namespace

UASSET::UASSET(Bytes bytes) : FILE(std::move(bytes)) { load(); }

// Drops the views together with their storage, and restarts the count that reencodes() relies on.
// load() calls it before parsing and again on failure.
void UASSET::reset() {
  header_.clear();
  footer1_.clear();
  footer2_.clear();
  nameTable_.clear();
  appended_.clear();
  decodedNames_.clear();
  entries_.clear();
  nameToIdx_ = NameTable();
  firstOfItsName_.clear();
  numberedLookingNames_ = 0;
}

// Works in two passes: the first records offsets into data and checks them, the second makes views
// into nameTable_, which has its final content by then.
void UASSET::load() {
  reset();
  try {
    require(data.size() >= PackageSummary::kEncodedSize, "a package needs a header of ",
            PackageSummary::kEncodedSize, " bytes, this one has ", data.size());
    const PackageSummary summary = PackageSummary::read(data);
    const int64_t count = summary.generationNameCount;
    const int64_t preload = summary.preloadOffset;
    require(count >= 0, "name count ", count, " is negative");
    require(preload >= static_cast<int64_t>(PackageSummary::kEncodedSize) &&
                static_cast<uint64_t>(preload) <= data.size(),
            "preload dependency offset ", preload, " does not lie between the end of the header (",
            PackageSummary::kEncodedSize, ") and the end of the file (", data.size(), ")");
    const auto footer2Start = static_cast<size_t>(preload);

    // Every entry takes at least 8 bytes, which bounds what the count may reserve.
    const size_t room = (footer2Start - PackageSummary::kEncodedSize) / 8;
    entries_.reserve(std::min(static_cast<size_t>(count), room));
    nameToIdx_.reserve(std::min(static_cast<size_t>(count), room));
    std::vector<ParsedEntry> parsed;
    parsed.reserve(std::min(static_cast<size_t>(count), room));
    // The cursor sees nothing past the preload offset, so a wrong count or length fails here
    // instead of reading footer2 as names.
    Cursor cursor(ByteView(data).first(footer2Start), PackageSummary::kEncodedSize);
    for (int64_t i = 0; i < count; ++i) {
      try {
        parsed.push_back(readEntry(cursor));
      } catch (const Error& e) {
        throw Error("name " + std::to_string(i) + " of " + std::to_string(count) + ": " + e.what() +
                    " (the name table must end before the preload dependencies at " +
                    std::to_string(footer2Start) + ")");
      }
    }
    const size_t namesEnd = cursor.pos();
    // Guarantees that the export's size and offset can be read by counting back from the end of
    // footer1_ without running past its start. The size field lies further from the end, so
    // checking it covers both.
    require(footer2Start - namesEnd >= kExportSizeFromEnd, "the ", footer2Start - namesEnd,
            " bytes between the name table and the preload dependencies cannot hold the "
            "export's serial size and offset");

    header_.assign(data.begin(), data.begin() + PackageSummary::kEncodedSize);
    nameTable_.assign(data.begin() + PackageSummary::kEncodedSize,
                      data.begin() + static_cast<long>(namesEnd));
    footer1_.assign(data.begin() + static_cast<long>(namesEnd),
                    data.begin() + static_cast<long>(footer2Start));
    footer2_.assign(data.begin() + static_cast<long>(footer2Start), data.end());
    const ByteView table(nameTable_);
    for (size_t i = 0; i < parsed.size(); ++i) {
      ParsedEntry& entry = parsed[i];
      // An entry ends where the next one starts, the last one at namesEnd, so its bytes include
      // the length field and the hash.
      const size_t end = i + 1 < parsed.size() ? parsed[i + 1].start : namesEnd;
      std::string_view name;
      if (entry.decoded) {
        // Adding to the end of a deque leaves its earlier strings in place, so views of names
        // decoded before stay valid.
        name = decodedNames_.emplace_back(std::move(*entry.decoded));
      } else {
        name = std::string_view(reinterpret_cast<const char*>(table.data()) +
                                    (entry.nameOffset - PackageSummary::kEncodedSize),
                                entry.nameLength);
      }
      appendName(name,
                 table.subspan(entry.start - PackageSummary::kEncodedSize, end - entry.start));
    }
  } catch (...) {
    reset();
    throw;
  }
}

// Registers a name whose storage already exists. A repeated string gets an entry of its own, but
// lookups keep giving the first index, and firstOfItsName_ records 0 for the repeat.
void UASSET::appendName(std::string_view name, ByteView bytes) {
  const auto index = static_cast<uint32_t>(entries_.size());
  // The entry goes in before the lookup table is touched, because nameOf() resolves indexes
  // through entries_.
  entries_.push_back(NameEntry{name, bytes});
  bool inserted = false;
  nameToIdx_.findOrInsert(name, index, nameOf(), inserted);
  firstOfItsName_.push_back(inserted ? 1 : 0);
  if (NameReference::looksNumbered(name)) ++numberedLookingNames_;
}

// Entries are written from their stored bytes, hashes included. The views do not point into data,
// so replacing it leaves them valid.
void UASSET::build() {
  size_t total = header_.size() + footer1_.size() + footer2_.size();
  for (const NameEntry& entry : entries_) total += entry.bytes.size();
  Bytes out;
  out.reserve(total);
  appendBytes(out, header_);
  for (const NameEntry& entry : entries_) appendBytes(out, entry.bytes);
  appendBytes(out, footer1_);
  appendBytes(out, footer2_);
  data = std::move(out);
}

void UASSET::addToHeader(size_t offset, uint32_t amount) {
  // Summed in 64 bits, so a result too large for the 32-bit field is seen before it is stored.
  const uint64_t value = le::getU(header_, offset, 4) + amount;
  require(value <= std::numeric_limits<uint32_t>::max(), "header field at ", offset,
          " would overflow");
  le::set(header_, offset, value, 4);
}

void UASSET::addToFooter1(size_t offset, uint64_t amount) {
  const uint64_t value = le::getU(footer1_, offset, 8);
  // An unsigned sum that wraps comes out smaller than the value it started from.
  require(value + amount >= value, "field at ", offset, " would overflow");
  le::set(footer1_, offset, value + amount, 8);
}

void UASSET::addEntry(ByteView entry) {
  Cursor cursor(entry);
  ParsedEntry parsed;
  try {
    parsed = readEntry(cursor);
  } catch (const Error& e) {
    throw Error(std::string("name entry to append: ") + e.what());
  }
  // The input must be exactly one entry, since all its bytes are stored and its size is what the
  // offsets move by.
  require(cursor.atEnd(), "name entry to append holds ", entry.size(),
          " bytes, more than its length field calls for");
  const std::string_view name =
      parsed.decoded
          ? std::string_view(*parsed.decoded)
          : std::string_view(reinterpret_cast<const char*>(entry.data()) + parsed.nameOffset,
                             parsed.nameLength);
  // A name already present adds nothing, so the counts and offsets stay as they are.
  if (nameToIdx_.find(name, nameOf()) != nullptr) return;

  // Check every field before changing any, so that a failure leaves the package as it was.
  require(entry.size() <= std::numeric_limits<uint32_t>::max(), "name entry is too long");
  const auto length = static_cast<uint32_t>(entry.size());
  for (size_t offset : PackageSummary::kMovedByEntryLength) {
    require(le::getU(header_, offset, 4) + length <= std::numeric_limits<uint32_t>::max(),
            "appending ", shownName(name), " would overflow the header field at ", offset);
  }
  for (size_t offset : PackageSummary::kNameCounts) {
    require(le::getU(header_, offset, 4) < std::numeric_limits<uint32_t>::max(), "appending ",
            shownName(name), " would overflow the name count at ", offset);
  }
  require(exportDataOffset() + length >= exportDataOffset(), "appending ", shownName(name),
          " would overflow the export's serial offset");

  // The entry is copied because the caller's bytes may not outlive this call. Offsets found while
  // parsing count from the entry's start and so hold in the copy too.
  const Bytes& stored = appended_.emplace_back(entry.begin(), entry.end());
  // Moving the decoded string out ends the use of name, which may view it; from here storedName
  // takes its place.
  const std::string_view storedName =
      parsed.decoded
          ? std::string_view(decodedNames_.emplace_back(std::move(*parsed.decoded)))
          : std::string_view(reinterpret_cast<const char*>(stored.data()) + parsed.nameOffset,
                             parsed.nameLength);
  appendName(storedName, stored);
  // An entry for "Price" takes 4 + 6 + 4 = 14 bytes, so the moved header fields and the export's
  // serial offset grow by 14 and the name counts by 1.
  for (size_t offset : PackageSummary::kMovedByEntryLength) addToHeader(offset, length);
  for (size_t offset : PackageSummary::kNameCounts) addToHeader(offset, 1);
  addToFooter1(footer1_.size() - kExportOffsetFromEnd, length);
}

bool UASSET::reencodes(uint64_t reference) const {
  const uint64_t index = NameReference::indexOf(reference);
  (void)nameAt(index);
  if (firstOfItsName_[static_cast<size_t>(index)] == 0) return false;
  // With both "X" and "X_0" in the table, "X" with number 1 reads as "X_0", which getIndex() would
  // find as a whole name. One such name anywhere makes the answer false for numbered references,
  // even those that would come back unchanged.
  return NameReference::numberOf(reference) == 0 || numberedLookingNames_ == 0;
}

std::string UASSET::getName(uint64_t reference) const {
  return NameReference::text(nameAt(NameReference::indexOf(reference)),
                             NameReference::numberOf(reference));
}

uint64_t UASSET::getIndex(std::string_view name) const {
  // The whole name goes first, so a stored "Item_5" wins over "Item" with a number. If just "Item"
  // is stored, at index 7, the result is index 7 with number 6, one more than the suffix.
  if (const NameTable::Slot* hit = nameToIdx_.find(name, nameOf())) return hit->first;

  const auto [base, suffix] = NameReference::split(name);
  const NameTable::Slot* hit = nameToIdx_.find(base, nameOf());
  if (hit == nullptr) throw Error(shownName(base) + " does not exist in this uasset");
  const std::optional<uint64_t> number = NameReference::numberOfSuffix(suffix);
  require(number.has_value(), "the suffix of ", shownName(name), " is not a name number");
  return NameReference::make(hit->first, *number);
}

ByteView UASSET::getEntry(std::string_view name) const {
  if (const NameTable::Slot* hit = nameToIdx_.find(name, nameOf()))
    return entries_[hit->first].bytes;
  // The number is dropped here, so "Item_5" gives the entry of "Item" when that is the stored
  // string. A name that does not resolve throws from getIndex().
  return entries_[static_cast<size_t>(NameReference::indexOf(getIndex(name)))].bytes;
}

uint64_t UASSET::exportDataSize() const {
  return le::getU(footer1_, footer1_.size() - kExportSizeFromEnd, 8);
}

uint64_t UASSET::exportDataOffset() const {
  return le::getU(footer1_, footer1_.size() - kExportOffsetFromEnd, 8);
}

// Changes footer1_ alone; build() carries the new size into data.
void UASSET::setExportDataSize(uint64_t size) {
  le::set(footer1_, footer1_.size() - kExportSizeFromEnd, size, 8);
}

}  // namespace orvanta
