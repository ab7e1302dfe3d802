#include "asset/data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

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

// Where the GUID flag of a top-level record of each kind lies: after the type's part of the
// tag.
constexpr std::array<uint8_t, static_cast<size_t>(Kind::Unclassified) + 1> kFlagAt = {
    32,  // Byte: after an 8-byte enum name reference
    24,  // Name
    25,  // Bool: after the value byte
    24,  // Int
    24,  // Object
    24,  // Text
    32,  // Enum: after an 8-byte enum name reference
    48,  // Struct: after the struct name and GUID
    32,  // Array: after the element type reference
    24,  // Str
    24,  // None
    24,  // Other
    24,  // Unclassified
};

[[gnu::always_inline]] inline size_t guidFlagAt(Kind kind) {
  return kFlagAt[static_cast<size_t>(kind)];
}

// The helpers below run for every record while decoding; they are kept inline.
[[gnu::always_inline]] inline uint64_t readAt(ByteView data, size_t offset, size_t width) {
  return Cursor(data, offset).readU(width, "record field");
}

// A signed 32-bit size or count that must not be negative.
[[gnu::always_inline]] inline uint64_t readCount(ByteView data, size_t offset, const char* what) {
  const int64_t value = Cursor(data, offset).readS(4, what);
  require(value >= 0, what, " ", value, " at offset ", offset, " is negative");
  return static_cast<uint64_t>(value);
}

// Bytes a GUID flag at offset adds after it: 16 when set.
[[gnu::always_inline]] inline size_t guidAfter(ByteView data, size_t offset) {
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

Row::Row(const Row& other) { adopt(other.bytes(), other.slots()); }

Row& Row::operator=(const Row& other) {
  if (this != &other) adopt(other.bytes(), other.slots());
  return *this;
}

Row::Row(Row&& other) { *this = std::move(other); }

Row& Row::operator=(Row&& other) {
  if (this == &other) return *this;
  if (other.own_ == nullptr && other.bytes_ != nullptr) {
    adopt(other.bytes(), other.slots());  // a viewing row's records stay in its table
    return *this;
  }
  // The storage moves whole, so the views into it stay valid.
  own_ = std::move(other.own_);
  bytes_ = std::exchange(other.bytes_, nullptr);
  slots_ = std::exchange(other.slots_, nullptr);
  size_ = std::exchange(other.size_, 0);
  count_ = std::exchange(other.count_, 0);
  return *this;
}

void Row::adopt(ByteView bytes, std::span<const Slot> slots) {
  if (bytes.empty() && slots.empty()) {
    own_.reset();  // an empty row needs no storage
    bytes_ = nullptr;
    slots_ = nullptr;
    size_ = count_ = 0;
    return;
  }
  auto storage = std::make_unique<Storage>(
      Storage{Bytes(bytes.begin(), bytes.end()), std::vector<Slot>(slots.begin(), slots.end())});
  own_ = std::move(storage);
  bytes_ = own_->bytes.data();
  slots_ = own_->slots.data();
  size_ = static_cast<uint32_t>(own_->bytes.size());
  count_ = static_cast<uint32_t>(own_->slots.size());
}

bool Row::operator==(const Row& other) const {
  const ByteView mine = bytes(), theirs = other.bytes();
  return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end()) &&
         std::ranges::equal(slots(), other.slots());
}

const Row::Slot& Row::slot(size_t i) const {
  if (i >= count_) throw std::out_of_range("no record " + std::to_string(i) + " in the row");
  return slots_[i];
}

std::span<uint8_t> Row::record(size_t i) {
  const Slot& s = slot(i);
  return std::span<uint8_t>(bytes_ + s.offset, s.size);
}

ByteView Row::record(size_t i) const {
  const Slot& s = slot(i);
  return ByteView(bytes_ + s.offset, s.size);
}

std::optional<size_t> Row::find(std::string_view name) const {
  std::optional<size_t> found;
  for (size_t i = 0; i < count_; ++i) {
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
  const Slot old = slot(i);
  const size_t total = size_ - old.size + record.size();
  require(total <= std::numeric_limits<uint32_t>::max(), "row too large");
  auto storage = std::make_unique<Storage>();
  Bytes& out = storage->bytes;
  out.reserve(total);
  out.insert(out.end(), bytes_, bytes_ + old.offset);
  appendBytes(out, record);
  out.insert(out.end(), bytes_ + old.offset + old.size, bytes_ + size_);
  storage->slots.assign(slots_, slots_ + count_);
  const auto grown = static_cast<int64_t>(record.size()) - static_cast<int64_t>(old.size);
  storage->slots[i].size = static_cast<uint32_t>(record.size());
  for (size_t k = i + 1; k < count_; ++k) {
    Slot& later = storage->slots[k];
    later.offset = static_cast<uint32_t>(later.offset + grown);
  }
  own_ = std::move(storage);
  bytes_ = own_->bytes.data();
  slots_ = own_->slots.data();
  size_ = static_cast<uint32_t>(total);
}

// Table

namespace {

uint32_t hashOfName(std::string_view name) {
  return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
}

}  // namespace

const Row* Table::find(std::string_view name) const {
  const auto nameAt = [this](uint32_t slot) { return rows_[(slot & ~kRepeated) - 1].name; };
  if (!indexed_) {
    size_t capacity = 16;
    while (capacity < 2 * rows_.size()) capacity *= 2;
    index_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t i = 0; i < rows_.size(); ++i) {
      for (size_t at = hashOfName(rows_[i].name) & mask;; at = (at + 1) & mask) {
        uint32_t& slot = index_[at];
        if (slot == 0) {
          slot = static_cast<uint32_t>(i + 1);
          break;
        }
        if (nameAt(slot) == rows_[i].name) {
          slot |= kRepeated;
          break;
        }
      }
    }
    indexed_ = true;
  }
  const size_t mask = index_.size() - 1;
  for (size_t at = hashOfName(name) & mask;; at = (at + 1) & mask) {
    const uint32_t slot = index_[at];
    if (slot == 0) return nullptr;
    if (nameAt(slot) != name) continue;
    require((slot & kRepeated) == 0, "the table holds row ", name, " more than once");
    return &rows_[slot - 1].row;
  }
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

std::string_view DATA::rowName(uint64_t reference) {
  const std::string_view base = uasset.nameAt(reference & 0xFFFFFFFFu);
  const uint64_t number = reference >> 32;
  if (number == 0) return base;
  char digits[24];
  const auto [end, error] = std::to_chars(digits, std::end(digits), number - 1);
  const auto digitCount = static_cast<size_t>(end - digits);
  const size_t length = base.size() + 1 + digitCount;
  if (length > rowNameLeft_) {
    constexpr size_t kBlock = 64 * 1024;
    const size_t size = std::max(kBlock, length);
    rowNameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    rowNameNext_ = rowNameBlocks_.back().get();
    rowNameLeft_ = size;
  }
  char* text = rowNameNext_;
  std::memcpy(text, base.data(), base.size());
  text[base.size()] = '_';
  std::memcpy(text + base.size() + 1, digits, digitCount);
  rowNameNext_ += length;
  rowNameLeft_ -= length;
  return std::string_view(text, length);
}

PropertyKind DATA::classify(uint64_t reference) {
  if (reference < kinds_.size()) {
    Kind& kind = kinds_[static_cast<size_t>(reference)];
    kind = kindOfName(uasset.nameAt(reference));
    return kind;
  }
  const std::string_view name = uasset.nameAt(reference & 0xFFFFFFFFu);
  // A numbered name ends in "_" and digits, which no type name and not "None" does.
  return (reference >> 32) != 0 ? Kind::Other : kindOfName(name);
}

inline PropertyKind DATA::kindOf(uint64_t reference) {
  if (reference < kinds_.size()) [[likely]] {
    const Kind kind = kinds_[static_cast<size_t>(reference)];
    if (kind != Kind::Unclassified) [[likely]]
      return kind;
  }
  return classify(reference);
}

namespace {

// Element widths of the arrays measured by count alone; 0 for the others.
constexpr size_t widthOf(Kind kind) {
  switch (kind) {
    case Kind::Bool:
      return 1;
    case Kind::Int:
      return 4;
    case Kind::Byte:
    case Kind::Name:
      return 8;
    default:
      return 0;
  }
}

// The bytes past a record's start that quickEnd reads without checking: tags up to the
// struct's GUID flag at 48, and an array's count (33 + 4).
constexpr size_t kQuickReach = 49;

// The end of the usual record that starts at start: a type of the table's name table that is
// measured by its tag alone, no property GUID, no negative size or count, inside the data.
// 0 for any other record, which DATA::measure then measures with every check. The caller has
// checked that kQuickReach bytes are left from start.
//
// Each kind is a branch of its own, not a look-up in a table of rules: the branches follow the
// table's pattern of types, so the processor runs ahead into the next record while the bytes
// of this one are still arriving.
[[gnu::always_inline]] inline size_t quickEnd(const uint8_t* data, size_t size, size_t start,
                                              const Kind* kinds, size_t kindCount) {
  const uint8_t* record = data + start;
  const uint64_t typeReference = le::load(record + kTypeAt, 8);
  if (typeReference >= kindCount) [[unlikely]]
    return 0;
  const auto sized = [record](size_t valueAt) -> uint64_t {
    const auto field = static_cast<int32_t>(le::load(record + kSizeAt, 4));
    return field < 0 ? 0 : valueAt + static_cast<uint64_t>(field);
  };
  uint64_t length = 0;
  switch (kinds[typeReference]) {
    case Kind::Int:
    case Kind::Object:
      if (record[24] != 0) return 0;
      length = 29;
      break;
    case Kind::Name:
      if (record[24] != 0) return 0;
      length = 33;
      break;
    case Kind::Bool:
      if (record[25] != 0) return 0;
      length = 26;
      break;
    case Kind::Enum:
      if (record[32] != 0) return 0;
      length = 41;
      break;
    case Kind::Byte:
      if (record[32] != 0) return 0;
      length = sized(33);
      break;
    case Kind::Text:
      if (record[24] != 0) return 0;
      length = sized(25);
      break;
    case Kind::Struct:
      if (record[48] != 0) return 0;
      length = sized(49);
      break;
    case Kind::Array: {
      if (record[32] != 0) return 0;
      const uint64_t elementType = le::load(record + kTagDataAt, 8);
      if (elementType >= kindCount) return 0;
      const size_t width = widthOf(kinds[elementType]);
      const auto count = static_cast<int32_t>(le::load(record + kArrayCountAt, 4));
      if (width == 0 || count < 0) return 0;
      length = kArrayElementsAt + static_cast<uint64_t>(count) * width;
      break;
    }
    default:
      return 0;
  }
  // A length of 0 (a negative size) leaves the record to measure as well.
  return length != 0 && length <= size - start ? start + static_cast<size_t>(length) : 0;
}

}  // namespace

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
      if (const size_t width = widthOf(element); width != 0) {
        require(count <= left / width, "element count ", count, " needs more than the ", left,
                " bytes left");
        end = first + count * width;
      } else if (element == Kind::Str) {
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
      } else {
        throw UnsupportedType(uasset.getName(elementType) + " not yet included in arrays!");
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

// The slots of the usual records of a row, from at on, appended one after another with the
// loop's values in locals that the stores cannot touch. Returns where it stopped: after the
// row's terminator (ended is set) or at a record left to the checked path.
size_t DATA::walkUsual(ByteView data, size_t at, size_t first, bool& ended) {
  const uint8_t* const bytes = data.data();
  const size_t size = data.size();
  const Kind* const kinds = kinds_.data();
  const size_t kindCount = kinds_.size();
  const UASSET::NameEntry* const entries = uasset.entries().data();
  while (size - at >= kQuickReach) {
    const uint64_t nameReference = le::load(bytes + at, 8);
    if (nameReference >= kindCount) break;
    const Kind kind = kinds[nameReference];
    if (kind == Kind::None) {
      ended = true;
      return at + 8;
    }
    if (kind == Kind::Unclassified) break;
    const size_t end = quickEnd(bytes, size, at, kinds, kindCount);
    if (end == 0) break;
    slots_.push_back(Row::Slot{entries[nameReference].name, static_cast<uint32_t>(at - first),
                               static_cast<uint32_t>(end - at)});
    at = end;
  }
  return at;
}

namespace {

// Bytes of a record's tag that decide its length under the quick measure: up to and with the
// GUID flag, and an array's element count. A boolean's tag holds its value at 24, which is
// left out (its flag at 25 is compared alone).
constexpr uint8_t kBoolTag = 0xFF;

uint8_t comparedOf(Kind kind) {
  switch (kind) {
    case Kind::Bool:
      return kBoolTag;
    case Kind::Array:
      return static_cast<uint8_t>(kArrayElementsAt);
    case Kind::Byte:
    case Kind::Name:
    case Kind::Int:
    case Kind::Object:
    case Kind::Text:
    case Kind::Enum:
    case Kind::Struct:
      return static_cast<uint8_t>(guidFlagAt(kind) + 1);
    default:
      return 0;  // never in a shape: such records are not measured quickly
  }
}

// Whether the n bytes (8 to 49) at a and b are equal, word by word.
[[gnu::always_inline]] inline bool sameBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t difference = le::load(a + n - 8, 8) ^ le::load(b + n - 8, 8);
  for (size_t k = 0; k + 8 < n; k += 8) difference |= le::load(a + k, 8) ^ le::load(b + k, 8);
  return difference == 0;
}

}  // namespace

size_t DATA::sameShape(ByteView data, size_t first) const {
  const size_t length = shape_.length;
  if (data.size() - first < length + 8) return 0;
  const uint8_t* row = data.data() + first;
  const uint8_t* model = data.data() + shape_.first;
  if (le::load(row + length, 8) != le::load(model + length, 8)) return 0;  // the terminator
  const Row::Slot* slots = slots_.data() + shape_.firstSlot;
  for (size_t i = 0; i < shape_.compared.size(); ++i) {
    const size_t offset = slots[i].offset;
    const uint8_t n = shape_.compared[i];
    const bool same = n == kBoolTag ? sameBytes(row + offset, model + offset, 24) &&
                                          row[offset + 25] == model[offset + 25]
                                    : sameBytes(row + offset, model + offset, n);
    if (!same) return 0;
  }
  return first + length + 8;
}

void DATA::takeShape(ByteView data, size_t first, size_t firstSlot, size_t end) {
  shape_.valid = true;
  shape_.first = first;
  shape_.firstSlot = firstSlot;
  shape_.length = end - 8 - first;
  shape_.compared.clear();
  for (size_t i = firstSlot; i < slots_.size(); ++i) {
    const uint64_t type = le::load(data.data() + first + slots_[i].offset + kTypeAt, 8);
    const uint8_t compared = comparedOf(kinds_[static_cast<size_t>(type)]);
    if (compared == 0) {
      shape_.valid = false;
      return;
    }
    shape_.compared.push_back(compared);
  }
}

void DATA::loadTable() {
  table.rows_.clear();  // no row views source_ any more (see Row)
  loaded_ = false;
  table.indexed_ = false;
  slots_.clear();
  rowSlots_.clear();
  rowNameBlocks_.clear();
  rowNameNext_ = nullptr;
  rowNameLeft_ = 0;
  kinds_.assign(uasset.entries().size(), Kind::Unclassified);
  shape_.valid = false;
  const std::string where = fileName + ".uexp";
  require(uexp.data.size() >= kHeaderSize, where, ": ", uexp.data.size(),
          " bytes cannot hold the row count at ", kRowCountOffset);
  require(uexp.data.size() <= std::numeric_limits<uint32_t>::max(), where, " is too large");
  // The rows view a private copy of the .uexp. It is made a stretch at a time just ahead of
  // the decoding, which then reads bytes the copy has just brought into the caches.
  const ByteView data(uexp.data);
  if (sourceCapacity_ < data.size()) {
    sourceCapacity_ = sourceSize_ = 0;
    source_.reset();
    source_ = std::make_unique_for_overwrite<uint8_t[]>(data.size());
    sourceCapacity_ = data.size();
  }
  sourceSize_ = data.size();
  size_t copied = 0;
  constexpr size_t kCopyStep = 32 * 1024;
  const auto copyUpTo = [&](size_t at) {
    if (at <= copied) return;
    const size_t until = std::min(data.size(), std::max(at, copied + kCopyStep));
    std::memcpy(source_.get() + copied, data.data() + copied, until - copied);
    copied = until;
  };
  const int64_t count = le::getS(data, kRowCountOffset, 4);
  require(count >= 0, where, ": row count ", count, " is negative");
  header_.assign(data.begin(), data.begin() + kHeaderSize);

  Cursor cursor(data, kHeaderSize);
  table.rows_.reserve(static_cast<size_t>(std::min<uint64_t>(
      static_cast<uint64_t>(count), (data.size() - kHeaderSize) / kEmptyRowSize)));
  try {
    for (int64_t i = 0; i < count; ++i) {
      const size_t rowAt = cursor.pos();
      std::string_view name;
      try {
        copyUpTo(rowAt + kCopyStep / 2);
        const uint64_t rowReference = cursor.readU(8, "row name");
        name = rowName(rowReference);
        const size_t first = cursor.pos();
        const size_t firstSlot = slots_.size();
        const std::vector<UASSET::NameEntry>& names = uasset.entries();
        // Rows mostly repeat the last row's layout: once the tags match, the row shares the
        // shape row's slots (a viewing row never changes its slots; see Row).
        const size_t matched = shape_.valid ? sameShape(data, first) : 0;
        if (matched != 0) cursor = Cursor(data, matched);
        bool usual = true;
        for (; matched == 0;) {
          bool ended = false;
          const size_t at = walkUsual(data, cursor.pos(), first, ended);
          cursor = Cursor(data, at);
          if (ended) {
            if (usual) takeShape(data, first, firstSlot, at);
            break;
          }
          usual = false;
          shape_.valid = false;
          // Anything else, measured with every check.
          const uint64_t nameReference = cursor.readU(8, "property name");
          if (kindOf(nameReference) == Kind::None) break;
          const std::string_view property = nameReference < kinds_.size()
                                                ? names[static_cast<size_t>(nameReference)].name
                                                : resolve(nameReference);
          const size_t end = measure(data, at);
          slots_.push_back(Row::Slot{property, static_cast<uint32_t>(at - first),
                                     static_cast<uint32_t>(end - at)});
          cursor = Cursor(data, end);  // end lies inside data
        }
        Table::Entry& entry = table.rows_.emplace_back(name, rowReference);
        // The slots are pointed at once they all stand (the vector still grows).
        entry.row.bytes_ = source_.get() + first;
        entry.row.size_ = static_cast<uint32_t>(cursor.pos() - 8 - first);
        if (matched != 0) {
          rowSlots_.push_back(static_cast<uint32_t>(shape_.firstSlot));
          entry.row.count_ = static_cast<uint32_t>(shape_.compared.size());
        } else {
          rowSlots_.push_back(static_cast<uint32_t>(firstSlot));
          entry.row.count_ = static_cast<uint32_t>(slots_.size() - firstSlot);
        }
      } catch (const UnsupportedType&) {
        throw;
      } catch (const Error& e) {
        const std::string named = name.empty() ? "" : " (" + std::string(name) + ")";
        throw Error(where + ": row " + std::to_string(i) + named + " at offset " +
                    std::to_string(rowAt) + ": " + e.what());
      }
    }
  } catch (...) {
    table.rows_.clear();
    throw;
  }
  copyUpTo(data.size());
  for (size_t i = 0; i < table.rows_.size(); ++i)
    table.rows_[i].row.slots_ = slots_.data() + rowSlots_[i];
  footerAt_ = cursor.pos();
  loaded_ = true;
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
  const uint64_t typeReference = readOffset(record, kTypeAt, 8);
  // A plain reference is compared without building its text.
  const bool plainMatch = (typeReference >> 32) == 0 && uasset.nameAt(typeReference) == type;
  const std::string actual = plainMatch ? std::string() : uasset.getName(typeReference);
  if (!plainMatch && actual != type) {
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
  require(loaded_, fileName, ".uexp was not decoded; there is no table to rebuild");
  const ByteView footer(source_.get() + footerAt_, sourceSize_ - footerAt_);
  size_t total = header_.size() + footer.size();
  for (const Table::Entry& entry : table) total += kEmptyRowSize + entry.row.size_;
  Bytes out;
  out.reserve(total);
  appendBytes(out, header_);
  // Rows that still view source_ under the references they were read from are copied from it
  // with their name and terminator, adjacent ones in one piece.
  const uint8_t* runBegin = nullptr;
  const uint8_t* runEnd = nullptr;
  const auto flush = [&] {
    out.insert(out.end(), runBegin, runEnd);
    runBegin = runEnd = nullptr;
  };
  for (const Table::Entry& entry : table) {
    // Row names are written as getIndex encodes their text, which is mostly the reference
    // they were read from.
    const uint64_t reference =
        uasset.reencodes(entry.reference) ? entry.reference : uasset.getIndex(entry.name);
    const Row& row = entry.row;
    if (row.views()) {
      const uint8_t* begin = row.bytes_ - 8;
      const uint8_t* end = row.bytes_ + row.size_ + 8;
      if (le::load(begin, 8) == reference && le::load(end - 8, 8) == terminator) {
        if (begin != runEnd) {
          if (runBegin != nullptr) flush();
          runBegin = begin;
        }
        runEnd = end;
        continue;
      }
    }
    if (runBegin != nullptr) flush();
    le::append(out, reference, 8);
    appendBytes(out, row.bytes());
    le::append(out, terminator, 8);
  }
  if (runBegin != nullptr) flush();
  appendBytes(out, footer);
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
