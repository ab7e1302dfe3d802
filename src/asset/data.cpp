#include "asset/data.h"

#include <algorithm>
#include <limits>
#include <string>

namespace orvanta {

// What a name of the table is to the codec: a type it knows, the row terminator, or other.
enum class PropertyKind : uint8_t {
  Byte,
  Name,
  Bool,
  Int,
  Object,
  Text,
  Enum,
  Struct,
  Array,
  Str,
  None,
  Other,
  Unclassified
};

namespace {

using Kind = PropertyKind;

// Fixed places in a property record.
constexpr size_t kTypeAt = 8;
constexpr size_t kSizeAt = 16;
constexpr size_t kArrayIndexAt = 20;
constexpr size_t kTagDataAt = 24;
constexpr size_t kGuidSize = 16;
// Where the value of the fixed-place accessors starts: after a tag without type-specific data.
constexpr size_t kPlainValueAt = 25;
// An array's element count, and its first element.
constexpr size_t kArrayCountAt = 33;
constexpr size_t kArrayElementsAt = 37;
// The smallest row: its name and the terminator.
constexpr size_t kEmptyRowSize = 16;

constexpr std::string_view kNone = "None";

// The errors whose text the system fixes; loadTable passes them on without context.
class UnsupportedType : public Error {
 public:
  using Error::Error;
};

Kind kindOfName(std::string_view type) {
  static constexpr std::pair<std::string_view, Kind> kNames[] = {
      {"ByteProperty", Kind::Byte},
      {"NameProperty", Kind::Name},
      {"BoolProperty", Kind::Bool},
      {"IntProperty", Kind::Int},
      {"ObjectProperty", Kind::Object},
      {"TextProperty", Kind::Text},
      {"EnumProperty", Kind::Enum},
      {"StructProperty", Kind::Struct},
      {"ArrayProperty", Kind::Array},
      {"StrProperty", Kind::Str},
      {kNone, Kind::None},
  };
  for (const auto& [name, kind] : kNames) {
    if (name == type) return kind;
  }
  return Kind::Other;
}

// Where the GUID flag of a top-level record of the kind lies: after the type's part of the tag.
size_t guidFlagAt(Kind kind) {
  switch (kind) {
    case Kind::Byte:
    case Kind::Enum:
    case Kind::Array:
      return 32;  // after an 8-byte name reference
    case Kind::Bool:
      return 25;  // after the value byte
    case Kind::Struct:
      return 48;  // after the struct name and GUID
    default:
      return kTagDataAt;
  }
}

uint64_t readAt(ByteView data, size_t offset, size_t width) {
  return Cursor(data, offset).readU(width, "record field");
}

// A signed 32-bit size or count that must not be negative.
uint64_t readCount(ByteView data, size_t offset, const char* what) {
  const int64_t value = Cursor(data, offset).readS(4, what);
  require(value >= 0, what, " ", value, " at offset ", offset, " is negative");
  return static_cast<uint64_t>(value);
}

// Bytes a GUID flag at offset adds after it: 16 when set.
size_t guidAfter(ByteView data, size_t offset) {
  return readAt(data, offset, 1) != 0 ? kGuidSize : 0;
}

std::string describe(std::string_view fileName, std::string_view row, std::string_view property) {
  return "property " + std::string(property) + " of row " + std::string(row) + " of " +
         std::string(fileName);
}

// The .uasset or .uexp of the table, copied out of the ROM.
Bytes extract(ROM& rom, const std::string& path) {
  const Bytes* bytes = rom.extractFile(path);
  require(bytes != nullptr, path, " is not in the archive");
  return *bytes;
}

UASSET loadUasset(ROM& rom, const std::string& path) {
  Bytes bytes = extract(rom, path);
  try {
    return UASSET(std::move(bytes));
  } catch (const Error& e) {
    throw Error(path + ": " + e.what());
  }
}

std::string announced(std::ostream& out, std::string fileName) {
  out << "Loading data from " << fileName << std::endl;
  return fileName;
}

}  // namespace

// Row

std::span<uint8_t> Row::record(size_t i) {
  const Slot& slot = slots_.at(i);
  return std::span<uint8_t>(bytes_).subspan(slot.offset, slot.size);
}

ByteView Row::record(size_t i) const {
  const Slot& slot = slots_.at(i);
  return ByteView(bytes_).subspan(slot.offset, slot.size);
}

std::optional<size_t> Row::find(std::string_view name) const {
  std::optional<size_t> found;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].name != name) continue;
    require(!found, "the row holds property ", name, " more than once");
    found = i;
  }
  return found;
}

std::span<uint8_t> Row::at(std::string_view name) {
  const std::optional<size_t> i = find(name);
  require(i.has_value(), "the row has no property ", name);
  return record(*i);
}

ByteView Row::at(std::string_view name) const {
  const std::optional<size_t> i = find(name);
  require(i.has_value(), "the row has no property ", name);
  return record(*i);
}

void Row::replace(size_t i, ByteView record) {
  Slot& slot = slots_.at(i);
  const size_t total = bytes_.size() - slot.size + record.size();
  require(total <= std::numeric_limits<uint32_t>::max(), "row too large");
  Bytes bytes;
  bytes.reserve(total);
  bytes.insert(bytes.end(), bytes_.begin(), bytes_.begin() + slot.offset);
  appendBytes(bytes, record);
  bytes.insert(bytes.end(), bytes_.begin() + slot.offset + slot.size, bytes_.end());
  const auto grown = static_cast<int64_t>(record.size()) - static_cast<int64_t>(slot.size);
  slot.size = static_cast<uint32_t>(record.size());
  for (size_t k = i + 1; k < slots_.size(); ++k) {
    slots_[k].offset = static_cast<uint32_t>(slots_[k].offset + grown);
  }
  bytes_ = std::move(bytes);
}

// Table

const Row* Table::find(std::string_view name) const {
  const auto nameOf = [this](uint32_t i) { return rows_[i].name; };
  if (!indexed_) {
    index_ = NameTable();
    index_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
      bool inserted = false;
      NameTable::Slot& slot =
          index_.findOrInsert(rows_[i].name, static_cast<uint32_t>(i), nameOf, inserted);
      slot.last = static_cast<uint32_t>(i);
    }
    indexed_ = true;
  }
  const NameTable::Slot* hit = index_.find(name, nameOf);
  if (hit == nullptr) return nullptr;
  require(hit->first == hit->last, "the table holds row ", name, " more than once");
  return &rows_[hit->first].row;
}

Row* Table::find(std::string_view name) {
  return const_cast<Row*>(static_cast<const Table&>(*this).find(name));
}

const Row& Table::at(std::string_view name) const {
  const Row* row = find(name);
  require(row != nullptr, "the table has no row ", name);
  return *row;
}

Row& Table::at(std::string_view name) {
  return const_cast<Row&>(static_cast<const Table&>(*this).at(name));
}

// DATA

DATA::DATA(ROM& rom_, std::string fileName_, std::ostream& out)
    : rom(rom_),
      fileName(announced(out, std::move(fileName_))),
      uasset(loadUasset(rom, fileName + ".uasset")),
      uexp(extract(rom, fileName + ".uexp")) {
  loadTable();
}

std::string_view DATA::resolve(uint64_t reference) {
  if ((reference >> 32) == 0) return uasset.nameAt(reference);
  const auto it = numberedByRef_.find(reference);
  if (it != numberedByRef_.end()) return it->second;
  const std::string_view text = numberedNames_.emplace_back(uasset.getName(reference));
  numberedByRef_.emplace(reference, text);
  return text;
}

PropertyKind DATA::kindOf(uint64_t reference) {
  if (reference < kinds_.size()) {
    Kind& kind = kinds_[static_cast<size_t>(reference)];
    if (kind == Kind::Unclassified) kind = kindOfName(uasset.nameAt(reference));
    return kind;
  }
  const std::string_view name = uasset.nameAt(reference & 0xFFFFFFFFu);
  // A numbered name ends in "_" and digits, which no type name and not "None" does.
  return (reference >> 32) != 0 ? Kind::Other : kindOfName(name);
}

// The end of the record that starts at start, by its type.
size_t DATA::measure(ByteView data, size_t start) {
  const uint64_t typeReference = readAt(data, start + kTypeAt, 8);
  const Kind kind = kindOf(typeReference);
  const size_t flagAt = start + guidFlagAt(kind);
  uint64_t end = 0;
  switch (kind) {
    case Kind::Byte:
      end = flagAt + 1 + guidAfter(data, flagAt) + readCount(data, start + kSizeAt, "size");
      break;
    case Kind::Name:
    case Kind::Enum:
      end = flagAt + 1 + guidAfter(data, flagAt) + 8;
      break;
    case Kind::Bool:
      end = flagAt + 1 + guidAfter(data, flagAt);
      break;
    case Kind::Int:
    case Kind::Object:
      end = flagAt + 1 + guidAfter(data, flagAt) + 4;
      break;
    case Kind::Text:
    case Kind::Struct:
      end = flagAt + 1 + guidAfter(data, flagAt) + readCount(data, start + kSizeAt, "size");
      break;
    case Kind::Array: {
      const uint64_t elementType = readAt(data, start + kTagDataAt, 8);
      const size_t countAt = flagAt + 1 + guidAfter(data, flagAt);
      const size_t first = countAt + 4;
      const Kind element = kindOf(elementType);
      if (element == Kind::Struct) {
        // The inner tag: name, type, size at +16, array index, struct name and GUID, flag at
        // +48; then the element data. The element count is not needed.
        const uint64_t innerSize = readCount(data, first + 16, "inner size");
        const size_t innerFlagAt = first + 48;
        end = innerFlagAt + 1 + guidAfter(data, innerFlagAt) + innerSize;
        break;
      }
      const uint64_t count = readCount(data, countAt, "element count");
      const size_t left = data.size() - std::min(data.size(), first);
      size_t width = 0;
      switch (element) {
        case Kind::Bool:
          width = 1;
          break;
        case Kind::Int:
          width = 4;
          break;
        case Kind::Byte:
        case Kind::Name:
          width = 8;
          break;
        case Kind::Str: {
          // Each element: a signed length, then that many bytes, or twice as many for a
          // negative (UTF-16) length.
          require(count <= left / 4, "element count ", count, " needs more than the ", left,
                  " bytes left");
          size_t at = first;
          for (uint64_t i = 0; i < count; ++i) {
            const int64_t length = le::getS(data, at, 4);
            const uint64_t bytes =
                length >= 0 ? static_cast<uint64_t>(length) : 2 * static_cast<uint64_t>(-length);
            at += 4;
            require(inBounds(data.size(), at, bytes), "string ", i, " of ", bytes,
                    " bytes at offset ", at, " passes the end of the file");
            at += static_cast<size_t>(bytes);
          }
          end = at;
          break;
        }
        default:
          throw UnsupportedType(uasset.getName(elementType) + " not yet included in arrays!");
      }
      if (width != 0) {
        require(count <= left / width, "element count ", count, " needs more than the ", left,
                " bytes left");
        end = first + count * width;
      }
      break;
    }
    default:
      throw UnsupportedType(uasset.getName(typeReference) + " not yet included!");
  }
  require(end <= data.size(), "the record ends at ", end, ", past the end of the file (",
          data.size(), " bytes)");
  return static_cast<size_t>(end);
}

void DATA::loadTable() {
  table.rows_.clear();
  table.indexed_ = false;
  kinds_.assign(uasset.entries().size(), Kind::Unclassified);
  const ByteView data(uexp.data);
  const std::string where = fileName + ".uexp";
  require(data.size() >= kHeaderSize, where, ": ", data.size(),
          " bytes cannot hold the row count at ", kRowCountOffset);
  require(data.size() <= std::numeric_limits<uint32_t>::max(), where, " is too large");
  const int64_t count = le::getS(data, kRowCountOffset, 4);
  require(count >= 0, where, ": row count ", count, " is negative");
  header_.assign(data.begin(), data.begin() + kHeaderSize);

  Cursor cursor(data, kHeaderSize);
  table.rows_.reserve(static_cast<size_t>(std::min<uint64_t>(
      static_cast<uint64_t>(count), (data.size() - kHeaderSize) / kEmptyRowSize)));
  std::vector<Row::Slot> slots;
  for (int64_t i = 0; i < count; ++i) {
    const size_t rowAt = cursor.pos();
    std::string_view rowName;
    try {
      const uint64_t rowReference = cursor.readU(8, "row name");
      rowName = resolve(rowReference);
      const size_t first = cursor.pos();
      slots.clear();
      for (;;) {
        const size_t at = cursor.pos();
        const uint64_t nameReference = cursor.readU(8, "property name");
        if (kindOf(nameReference) == Kind::None) break;
        const std::string_view name = resolve(nameReference);
        const size_t end = measure(data, at);
        slots.push_back(
            Row::Slot{name, static_cast<uint32_t>(at - first), static_cast<uint32_t>(end - at)});
        cursor = Cursor(data, end);  // end lies inside data
      }
      const size_t last = cursor.pos() - 8;
      Row row;
      row.bytes_.assign(data.begin() + static_cast<long>(first),
                        data.begin() + static_cast<long>(last));
      row.slots_.assign(slots.begin(), slots.end());
      table.rows_.push_back(Table::Entry{rowName, rowReference, std::move(row)});
    } catch (const UnsupportedType&) {
      throw;
    } catch (const Error& e) {
      const std::string named = rowName.empty() ? "" : " (" + std::string(rowName) + ")";
      throw Error(where + ": row " + std::to_string(i) + named + " at offset " +
                  std::to_string(rowAt) + ": " + e.what());
    }
  }
  footer_.assign(data.begin() + static_cast<long>(cursor.pos()), data.end());
}

uint64_t DATA::readOffset(ByteView record, size_t offset, size_t size) {
  return le::getU(record, offset, size);
}

std::pair<const Row*, size_t> DATA::find(std::string_view row, std::string_view property) const {
  try {
    const Row& owner = table.at(row);
    const std::optional<size_t> index = owner.find(property);
    require(index.has_value(), "row ", row, " has no property ", property);
    return {&owner, *index};
  } catch (const Error& e) {
    throw Error(fileName + ": " + e.what());
  }
}

void DATA::check(ByteView record, std::string_view row, std::string_view property,
                 std::string_view type) const {
  const std::string actual = uasset.getName(readOffset(record, kTypeAt, 8));
  if (actual != type) {
    if (type == "ByteProperty") throw Error(actual + " rather than ByteProperty");
    throw Error(describe(fileName, row, property) + " has type " + actual + " where " +
                std::string(type) + " was expected");
  }
  const uint64_t arrayIndex = readOffset(record, kArrayIndexAt, 4);
  require(arrayIndex == 0, "property ", property, " of row ", row, " of ", fileName,
          " has array index ", arrayIndex, "; the accessors serve only records of array index 0");
  require(readOffset(record, guidFlagAt(kindOfName(type))) == 0, "property ", property, " of row ",
          row, " of ", fileName,
          " carries a property GUID; the accessors serve only records without one");
}

ByteView DATA::locate(std::string_view row, std::string_view property,
                      std::string_view type) const {
  const auto [owner, index] = find(row, property);
  const ByteView record = owner->record(index);
  check(record, row, property, type);
  return record;
}

DATA::Located DATA::locate(std::string_view row, std::string_view property, std::string_view type) {
  const auto [found, index] = find(row, property);
  // The row is one of this table's own, reached through a const path.
  Row& owner = const_cast<Row&>(*found);
  check(owner.record(index), row, property, type);
  return Located{owner, index, owner.record(index)};
}

uint64_t DATA::readInt(std::string_view row, std::string_view property) const {
  return readOffset(locate(row, property, "IntProperty"), kPlainValueAt, 4);
}

void DATA::patchInt(std::string_view row, std::string_view property, int64_t value) {
  require(value < std::numeric_limits<int32_t>::max(), "patchInt: ", value,
          " is not below 2147483647");
  require(value >= std::numeric_limits<int32_t>::min(), "patchInt: ", value,
          " is below -2147483648");
  le::set(locate(row, property, "IntProperty").record, kPlainValueAt, static_cast<uint64_t>(value),
          4);
}

std::string DATA::readName(std::string_view row, std::string_view property) const {
  return uasset.getName(readOffset(locate(row, property, "NameProperty"), kPlainValueAt, 8));
}

void DATA::patchName(std::string_view row, std::string_view property, std::string_view name) {
  const std::span<uint8_t> record = locate(row, property, "NameProperty").record;
  le::set(record, kPlainValueAt, uasset.getIndex(name), 8);
}

bool DATA::readBool(std::string_view row, std::string_view property) const {
  return readOffset(locate(row, property, "BoolProperty"), kTagDataAt) > 0;
}

void DATA::patchBool(std::string_view row, std::string_view property, bool value) {
  locate(row, property, "BoolProperty").record[kTagDataAt] = value ? 1 : 0;
}

std::optional<uint64_t> DATA::readByte(std::string_view row, std::string_view property) const {
  const ByteView record = locate(row, property, "ByteProperty");
  switch (readOffset(record, kSizeAt, 8)) {
    case 1:
      return record.back();
    case 8:
      return readOffset(record, kArrayCountAt, 8);
    default:
      return std::nullopt;
  }
}

void DATA::patchByte(std::string_view row, std::string_view property, uint64_t value) {
  const std::span<uint8_t> record = locate(row, property, "ByteProperty").record;
  switch (readOffset(record, kSizeAt, 8)) {
    case 1:
      require(value <= 0xFF, "patchByte: ", value, " does not fit in a byte");
      record.back() = static_cast<uint8_t>(value);
      break;
    case 8:
      le::set(record, record.size() - 8, value, 8);
      break;
    default:
      break;
  }
}

namespace {

// The width of the elements that readArray and patchArray handle.
size_t elementWidth(const std::string& elementType) {
  if (elementType == "IntProperty") return 4;
  if (elementType == "NameProperty") return 8;
  throw Error(elementType + " not yet included!");
}

}  // namespace

std::vector<uint64_t> DATA::readArray(std::string_view row, std::string_view property) const {
  const ByteView record = locate(row, property, "ArrayProperty");
  const size_t width = elementWidth(uasset.getName(readOffset(record, kTagDataAt, 8)));
  require(record.size() >= kArrayElementsAt && (record.size() - kArrayElementsAt) % width == 0,
          "property ", property, " of row ", row, " of ", fileName,
          " does not hold whole elements");
  std::vector<uint64_t> values;
  values.reserve((record.size() - kArrayElementsAt) / width);
  for (size_t at = kArrayElementsAt; at < record.size(); at += width) {
    values.push_back(readOffset(record, at, width));
  }
  return values;
}

void DATA::patchArray(std::string_view row, std::string_view property,
                      std::span<const uint64_t> values) {
  const std::span<uint8_t> record = locate(row, property, "ArrayProperty").record;
  const size_t width = elementWidth(uasset.getName(readOffset(record, kTagDataAt, 8)));
  require(record.size() >= kArrayElementsAt && (record.size() - kArrayElementsAt) % width == 0,
          "property ", property, " of row ", row, " of ", fileName,
          " does not hold whole elements");
  const size_t slots = (record.size() - kArrayElementsAt) / width;
  require(values.size() >= slots, "patchArray: ", values.size(), " values for the ", slots,
          " slots of ", describe(fileName, row, property));
  const uint64_t largest =
      width == 8 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << (8 * width)) - 1;
  for (size_t i = 0; i < slots; ++i) {
    require(values[i] <= largest, "patchArray: ", values[i], " does not fit in a ", width,
            "-byte element");
  }
  for (size_t i = 0; i < slots; ++i)
    le::set(record, kArrayElementsAt + i * width, values[i], width);
}

void DATA::buildTable() {
  const uint64_t terminator = uasset.getIndex(kNone);
  size_t total = header_.size() + footer_.size();
  for (const Table::Entry& entry : table) total += kEmptyRowSize + entry.row.bytes().size();
  Bytes out(total);
  size_t at = 0;
  const auto put = [&](ByteView bytes) {
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += bytes.size();
  };
  const auto putReference = [&](uint64_t reference) {
    le::set(out, at, reference, 8);
    at += 8;
  };
  put(header_);
  for (const Table::Entry& entry : table) {
    // Row names are written as getIndex encodes their text, which is mostly the reference
    // they were read from.
    putReference(uasset.reencodes(entry.reference) ? entry.reference : uasset.getIndex(entry.name));
    put(entry.row.bytes());
    putReference(terminator);
  }
  put(footer_);
  uexp.data = std::move(out);
  uexp.addr = 0;
}

void DATA::update() {
  buildTable();
  uasset.setExportDataSize(uexp.data.size() - 4);
  uasset.build();
  rom.patchFile(uasset.data, fileName + ".uasset");
  rom.patchFile(uexp.data, fileName + ".uexp");
}

}  // namespace orvanta
