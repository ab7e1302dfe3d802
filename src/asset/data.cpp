/*
 * Serves typed reads and in-place patches of property records, then turns the rows back into file
 * bytes and hands both files to the ROM. The typed accessors go through locate, which finds the
 * row and property and checks the record's tag before fixed offsets into it are used. A patch to a
 * viewing row lands in source_, so rebuilding can copy untouched and patched rows alike straight
 * from that buffer. Rebuilding needs a successful loadTable, and writing back with writeBack ends
 * the table's readable life, which released_ records.
 */
#include "asset/data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "formats/name_reference.h"
#include "formats/property_tag.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

using Kind = PropertyKind;
using Tag = PropertyTag;

std::string describe(std::string_view fileName, std::string_view row, std::string_view property) {
  return "property " + shownName(property) + " of row " + shownName(row) + " of " +
         std::string(fileName);
}

}  // namespace

uint64_t DATA::readOffset(ByteView record, size_t offset, size_t size) {
  return le::getU(record, offset, size);
}

std::pair<const Row*, size_t> DATA::find(std::string_view row, std::string_view property) const {
  // Once the lookups are dropped, viewing rows point at slots that are gone, so this must come
  // before any search. It stands outside the try because its text already names the file, which
  // the handler would put in front a second time.
  require(!released_, fileName, " was written back and released; it can no longer be read");
  try {
    // Both at and Row::find throw on a repeated name, and at on a missing one too; the handler
    // adds the file name, which neither container knows.
    const Row& owner = table.at(row);
    const std::optional<size_t> index = owner.find(property);
    require(index.has_value(), "row ", shownName(row), " has no property ", shownName(property));
    return {&owner, *index};
  } catch (const Error& e) {
    throw Error(fileName + ": " + e.what());
  }
}

void DATA::check(ByteView record, std::string_view row, std::string_view property,
                 std::string_view type) const {
  // The type is checked first because the GUID flag's offset, used further down, depends on it.
  const uint64_t typeReference = readOffset(record, Tag::kTypeAt, NameReference::kEncodedSize);
  // A plain reference is compared without building its text.
  const bool plainMatch =
      NameReference::numberOf(typeReference) == 0 && uasset.nameAt(typeReference) == type;
  // Left empty on a plain match. A plain reference to another type, or a numbered one, gets its
  // full text here, for the comparison and for the error.
  const std::string actual = plainMatch ? std::string() : uasset.getName(typeReference);
  if (!plainMatch && actual != type) {
    if (type == "ByteProperty") throw Error(shownName(actual) + " rather than ByteProperty");
    throw Error(describe(fileName, row, property) + " has type " + shownName(actual) + " where " +
                std::string(type) + " was expected");
  }
  const uint64_t arrayIndex = readOffset(record, Tag::kArrayIndexAt, 4);
  require(arrayIndex == 0, "property ", shownName(property), " of row ", shownName(row), " of ",
          fileName, " has array index ", arrayIndex,
          "; the accessors serve only records of array index 0");
  // A set flag would put 16 more bytes between the tag and the value, and the offsets from
  // Tag::valueAt would then miss the value.
  require(readOffset(record, Tag::guidFlagAt(Tag::kindOf(type))) == 0, "property ",
          shownName(property), " of row ", shownName(row), " of ", fileName,
          " carries a property GUID; the accessors serve only records without one");
}

ByteView DATA::locate(std::string_view row, std::string_view property,
                      std::string_view type) const {
  const auto [owner, index] = find(row, property);
  const ByteView record = owner->record(index);
  check(record, row, property, type);
  return record;
}

// The tag is checked through the same path as in the const overload, but the caller gets the row
// and position as well as a writable span.
DATA::Located DATA::locate(std::string_view row, std::string_view property, std::string_view type) {
  const auto [found, index] = find(row, property);
  // The row is one of this table's own, reached through a const path.
  Row& owner = const_cast<Row&>(*found);
  check(owner.record(index), row, property, type);
  return Located{owner, index, owner.record(index)};
}

uint64_t DATA::readInt(std::string_view row, std::string_view property) const {
  // The four bytes come back unsigned: a stored -1 reads as 4294967295, so a caller expecting
  // negative values must convert.
  return readOffset(locate(row, property, "IntProperty"), Tag::valueAt(Kind::Int), 4);
}

void DATA::patchInt(std::string_view row, std::string_view property, int64_t value) {
  // Both range checks run before the lookup, so a value out of range fails whether or not the row
  // exists.
  require(value < std::numeric_limits<int32_t>::max(), "patchInt: ", value,
          " is not below 2147483647");
  require(value >= std::numeric_limits<int32_t>::min(), "patchInt: ", value,
          " is below -2147483648");
  // The cast keeps the two's complement form: -1 becomes 64 set bits, whose low four bytes are the
  // 32-bit -1.
  le::set(locate(row, property, "IntProperty").record, Tag::valueAt(Kind::Int),
          static_cast<uint64_t>(value), 4);
}

std::string DATA::readName(std::string_view row, std::string_view property) const {
  return uasset.getName(readOffset(locate(row, property, "NameProperty"), Tag::valueAt(Kind::Name),
                                   NameReference::kEncodedSize));
}

void DATA::patchName(std::string_view row, std::string_view property, std::string_view name) {
  // Locating comes first, so a missing row or a wrong type is reported before the name table is
  // asked for the new name.
  const std::span<uint8_t> record = locate(row, property, "NameProperty").record;
  le::set(record, Tag::valueAt(Kind::Name), uasset.getIndex(name), NameReference::kEncodedSize);
}

bool DATA::readBool(std::string_view row, std::string_view property) const {
  // A boolean keeps its value inside the tag, not after it. One byte is read, and any nonzero
  // value counts as true.
  return readOffset(locate(row, property, "BoolProperty"), Tag::kTagDataAt) > 0;
}

void DATA::patchBool(std::string_view row, std::string_view property, bool value) {
  locate(row, property, "BoolProperty").record[Tag::kTagDataAt] = value ? 1 : 0;
}

std::optional<uint64_t> DATA::readByte(std::string_view row, std::string_view property) const {
  const ByteView record = locate(row, property, "ByteProperty");
  // Decoding reads the size as four bytes, while eight are read here. The cases therefore match
  // only when the upper four are zero; anything else falls to the default.
  switch (readOffset(record, Tag::kSizeAt, 8)) {
    case 1:
      // With no GUID, a record of size 1 ends in its value, so the last byte is the one sought.
      return record.back();
    case 8:
      return readOffset(record, Tag::valueAt(Kind::Byte), 8);
    default:
      return std::nullopt;
  }
}

void DATA::patchByte(std::string_view row, std::string_view property, uint64_t value) {
  const std::span<uint8_t> record = locate(row, property, "ByteProperty").record;
  switch (readOffset(record, Tag::kSizeAt, 8)) {
    case 1:
      require(value <= 0xFF, "patchByte: ", value, " does not fit in a byte");
      record.back() = static_cast<uint8_t>(value);
      break;
    case 8:
      // Counting back from the end gives the same place as Tag::valueAt when the record holds
      // exactly eight value bytes after its tag.
      le::set(record, record.size() - 8, value, 8);
      break;
    default:
      break;
  }
}

namespace {

// The width of the elements that readArray and patchArray handle.
size_t elementWidth(const std::string& elementType) {
  // Two element types are accepted here, fewer than decoding can measure, so an array may load
  // well and still be refused by readArray and patchArray.
  if (elementType == Tag::typeName(Kind::Int)) return Tag::elementWidth(Kind::Int);
  if (elementType == Tag::typeName(Kind::Name)) return Tag::elementWidth(Kind::Name);
  throw Error(elementType + " not yet included!");
}

}  // namespace

std::vector<uint64_t> DATA::readArray(std::string_view row, std::string_view property) const {
  const ByteView record = locate(row, property, "ArrayProperty");
  const size_t width = elementWidth(
      uasset.getName(readOffset(record, Tag::kTagDataAt, NameReference::kEncodedSize)));
  // The length test comes first because the subtraction is unsigned and would wrap on a shorter
  // record. The number of elements follows from the record's length, not from its count field:
  // with a width of 4, 12 bytes give three values and 10 bytes fail.
  require(record.size() >= Tag::kArrayElementsAt &&
              (record.size() - Tag::kArrayElementsAt) % width == 0,
          "property ", property, " of row ", row, " of ", fileName,
          " does not hold whole elements");
  std::vector<uint64_t> values;
  values.reserve((record.size() - Tag::kArrayElementsAt) / width);
  for (size_t at = Tag::kArrayElementsAt; at < record.size(); at += width) {
    values.push_back(readOffset(record, at, width));
  }
  return values;
}

void DATA::patchArray(std::string_view row, std::string_view property,
                      std::span<const uint64_t> values) {
  const std::span<uint8_t> record = locate(row, property, "ArrayProperty").record;
  const size_t width = elementWidth(
      uasset.getName(readOffset(record, Tag::kTagDataAt, NameReference::kEncodedSize)));
  require(record.size() >= Tag::kArrayElementsAt &&
              (record.size() - Tag::kArrayElementsAt) % width == 0,
          "property ", property, " of row ", row, " of ", fileName,
          " does not hold whole elements");
  const size_t slots = (record.size() - Tag::kArrayElementsAt) / width;
  require(values.size() >= slots, "patchArray: ", values.size(), " values for the ", slots,
          " slots of ", describe(fileName, row, property));
  // Shifting a 64-bit value by 64 is undefined, so width 8 takes its limit directly. A width of 4
  // gives 2^32 - 1, or 4294967295.
  const uint64_t largest =
      width == 8 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << (8 * width)) - 1;
  // Checking is a pass of its own, before the first write, so a bad value in the last slot cannot
  // leave the earlier slots changed. Values beyond the slots are not checked.
  for (size_t i = 0; i < slots; ++i) {
    require(values[i] <= largest, "patchArray: ", values[i], " does not fit in a ", width,
            "-byte element");
  }
  for (size_t i = 0; i < slots; ++i)
    le::set(record, Tag::kArrayElementsAt + i * width, values[i], width);
}

Bytes DATA::buildTable() const {
  require(!released_, fileName, " was written back and released; it can no longer be rebuilt");
  return rebuild();
}

Bytes DATA::rebuild() const {
  const uint64_t terminator = uasset.getIndex(Tag::kNone);
  require(loaded_, fileName, ".uexp was not decoded; there is no table to rebuild");
  // The header can go out unchanged, row count included, because a table's rows are never added or
  // removed.
  const ByteView header = ByteView(source_).first(TableHeader::kEncodedSize);
  const ByteView footer = ByteView(source_).subspan(footerAt_);
  size_t total = header.size() + footer.size();
  // A row with 100 bytes of records takes 116 bytes, with 8 each for the name and the terminator.
  for (const Table::Entry& entry : table) total += kEmptyRowSize + entry.row.size_;
  Bytes out(header.begin(), header.end());
  out.reserve(total);
  // Rows that still view source_ under the references they were read from are copied from it
  // with their name and terminator, adjacent ones in one piece.
  const uint8_t* runBegin = nullptr;
  const uint8_t* runEnd = nullptr;
  // Appends the pending run and forgets it. Callers check runBegin first, as there may be no run.
  const auto flush = [&] {
    out.insert(out.end(), runBegin, runEnd);
    runBegin = runEnd = nullptr;
  };
  for (const Table::Entry& entry : table) {
    const uint64_t reference = writtenReference(entry);
    const Row& row = entry.row;
    // Only a viewing row has its name just before its records and its terminator just after. For a
    // row with its own storage, the pointers below would leave its buffer.
    if (row.views()) {
      const uint8_t* begin = row.bytes_ - NameReference::kEncodedSize;
      const uint8_t* end = row.bytes_ + row.size_ + NameReference::kEncodedSize;
      // Both references must already be the ones that would be written now; otherwise the row is
      // put together piece by piece below.
      if (le::load(begin, NameReference::kEncodedSize) == reference &&
          le::load(end - NameReference::kEncodedSize, NameReference::kEncodedSize) == terminator) {
        // A row that starts where the run ends only extends it: rows at 100 to 180 and 180 to 260
        // go out as one copy of 160 bytes. The first row starts a run, as runEnd is still null.
        if (begin != runEnd) {
          if (runBegin != nullptr) flush();
          runBegin = begin;
        }
        runEnd = end;
        continue;
      }
    }
    // The pending run holds earlier rows, so it has to go out before this one to keep file order.
    if (runBegin != nullptr) flush();
    le::append(out, reference, NameReference::kEncodedSize);
    appendBytes(out, row.bytes());
    le::append(out, terminator, NameReference::kEncodedSize);
  }
  // The last rows may still be waiting in a run, and the footer must follow them.
  if (runBegin != nullptr) flush();
  appendBytes(out, footer);
  return out;
}

uint64_t DATA::writtenReference(const Table::Entry& entry) const {
  // Row names are written as getIndex encodes their text, which is mostly the reference they
  // were read from.
  return uasset.reencodes(entry.reference) ? entry.reference : uasset.getIndex(entry.name);
}

Bytes DATA::rebuildInPlace() {
  constexpr size_t kRef = NameReference::kEncodedSize;
  const uint64_t terminator = uasset.getIndex(Tag::kNone);
  require(loaded_, fileName, ".uexp was not decoded; there is no table to rebuild");
  const size_t footerSize = source_.size() - footerAt_;
  // Every row is written as its name, its records and the terminator, whatever it views. Each
  // reference is taken once here first, so that nothing fails once bytes have moved.
  size_t total = TableHeader::kEncodedSize + footerSize;
  for (const Table::Entry& entry : table) {
    (void)writtenReference(entry);
    total += kEmptyRowSize + entry.row.size_;
  }
  // Growing past the capacity would reallocate source_ and leave the rows' pointers dangling, so
  // this case builds a separate buffer.
  if (total > source_.capacity()) return rebuild();
  // When the result is shorter, the buffer keeps its old size until the end, because bytes still
  // to be moved may lie past total.
  if (total > source_.size()) source_.resize(total);  // within capacity: the rows stay put
  uint8_t* const base = source_.data();
  // The records of viewing rows, and the footer, move inside the buffer: those that move
  // towards the start first, front to back, then those that move towards the end, back to
  // front. Neither kind then overwrites bytes still to be moved, as the rows lie in file
  // order on both sides. The header stays where it is.
  const auto move = [&](size_t to, const uint8_t* from, size_t length, bool forward) {
    const auto at = static_cast<size_t>(from - base);
    // Records going from offset 500 to 480 move in the first pass, and those going from 500 to 530
    // in the second. Source and destination may overlap, hence memmove.
    if (to != at && (to < at) == forward) std::memmove(base + to, from, length);
  };
  for (const bool forward : {true, false}) {
    // The footer lies last in the file, so it is the first to move towards the end and, in the
    // other pass, the last to move towards the start.
    if (!forward) move(total - footerSize, base + footerAt_, footerSize, forward);
    size_t to = forward ? TableHeader::kEncodedSize : total - footerSize;
    // Going back, the row's length is taken off before the move; going forward, it is added after.
    // So to is the start of the row's new place in both passes, and rows with their own storage
    // still take up their room.
    const auto step = [&](const Table::Entry& entry) {
      const Row& row = entry.row;
      if (!forward) to -= kEmptyRowSize + row.size_;
      if (row.views()) move(to + kRef, row.bytes_, row.size_, forward);
      if (forward) to += kEmptyRowSize + row.size_;
    };
    if (forward) {
      for (const Table::Entry& entry : table) step(entry);
      move(total - footerSize, base + footerAt_, footerSize, forward);
    } else {
      for (auto it = table.rows_.rbegin(); it != table.rows_.rend(); ++it) step(*it);
    }
  }
  // Then what does not come from the buffer: the names, the terminators and the records of
  // rows with storage of their own.
  size_t to = TableHeader::kEncodedSize;
  // Names and terminators wait until now because writing them earlier could overwrite records that
  // had not moved yet.
  for (const Table::Entry& entry : table) {
    const Row& row = entry.row;
    le::set(std::span<uint8_t>(base + to, kRef), 0, writtenReference(entry), kRef);
    // An empty row may have a null bytes_, as a default-constructed Row does, and memcpy must not
    // be given one even for zero bytes.
    if (!row.views() && row.size_ > 0) std::memcpy(base + to + kRef, row.bytes_, row.size_);
    to += kRef + row.size_;
    le::set(std::span<uint8_t>(base + to, kRef), 0, terminator, kRef);
    to += kRef;
  }
  source_.resize(total);
  // The rows' pointers no longer match the buffer's layout, so any further rebuild has to fail.
  loaded_ = false;
  // A member is not moved implicitly on return; without std::move the whole file would be copied.
  return std::move(source_);
}

void DATA::update() {
  require(!released_, fileName, " was written back and released; it can no longer be rebuilt");
  writeFiles();
}

void DATA::writeFiles(bool inPlace) {
  Bytes uexp = inPlace ? rebuildInPlace() : rebuild();
  // The size must be taken before uexp is moved away, and set before build writes the .uasset. It
  // is four less than the file's length: 1000 bytes give 996.
  uasset.setExportDataSize(uexp.size() - 4);
  // Fills uasset.data, which the constructor emptied after parsing.
  uasset.build();
  rom.patchFile(uasset.data, fileName + ".uasset");
  rom.patchFile(std::move(uexp), fileName + ".uexp");
}

namespace {

// Swaps the container with an empty one, not clearing it, so that its memory goes back.
template <typename Container>
void dropAll(Container& container) {
  Container().swap(container);
}

}  // namespace

// The rows and source_ stay, since a rebuild may still follow.
void DATA::dropLookups() {
  // Rebuilding reads the rows' bytes, not their slots; the rows cannot be read any more.
  released_ = true;
  dropAll(table.index_);
  table.indexed_ = false;
  dropAll(slots_);
  dropDecodingState();
}

// loadTable also calls this once the rows have their slot pointers, and sets these members up
// afresh on its next run.
void DATA::dropDecodingState() {
  dropAll(rowSlots_);
  dropAll(kinds_);
  dropAll(shape_.compared);
  shape_.valid = false;
}

void DATA::release() {
  // The texts of row and property names stay, as the views handed out of them may outlive
  // the rows.
  dropLookups();
  // The rows go before the bytes they view. A later loadTable can fill the table again, as it
  // resets released_.
  dropAll(table.rows_);
  dropAll(source_);
  loaded_ = false;
}

void DATA::writeBack() {
  require(!released_, fileName, " was written back and released; it can no longer be rebuilt");
  // This sets released_, so the check above has to come first, and writeFiles is called directly
  // because update would now refuse. If rebuilding throws, the table stays marked as released.
  dropLookups();
  writeFiles(true);
  release();
}

}  // namespace orvanta
