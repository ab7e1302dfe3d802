// DATA's decoding: the .uexp cut into rows and property records, each record measured by
// its type (formats/property_tag.h).
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "asset/data.h"
#include "formats/counted_string.h"
#include "formats/name_reference.h"
#include "formats/property_tag.h"
#include "support/uninitialized.h"
#include "support/utf8.h"

namespace orvanta {
namespace {

using Kind = PropertyKind;
using Tag = PropertyTag;
// A name reference's width: a row's name and its terminator.
constexpr size_t kRef = NameReference::kEncodedSize;

// The errors whose text the system fixes; loadTable passes them on without context.
class UnsupportedType : public Error {
 public:
  using Error::Error;
};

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
  return readAt(data, offset, 1) != 0 ? Tag::kGuidSize : 0;
}

// The .uasset or .uexp of the table, as the ROM hands it over.
Bytes extract(ROM& rom, const std::string& path) {
  std::optional<Bytes> bytes = rom.extractFile(path);
  require(bytes.has_value(), path, " is not in the archive");
  return std::move(*bytes);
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

// DATA

DATA::DATA(ROM& rom_, std::string fileName_, std::ostream& out)
    : rom(rom_),
      fileName(announced(out, std::move(fileName_))),
      uasset(loadUasset(rom, fileName + ".uasset")) {
  // The package stands split into its parts now (header, names, footers), and writing the
  // table joins them again (UASSET::build): its whole bytes would only hold it twice.
  Bytes().swap(uasset.data);
  loadTable(extract(rom, fileName + ".uexp"));
}

std::string_view DATA::resolve(uint64_t reference) {
  if (NameReference::numberOf(reference) == 0) return uasset.nameAt(reference);
  const auto it = numberedByRef_.find(reference);
  if (it != numberedByRef_.end()) return it->second;
  const std::string_view text = numberedNames_.emplace_back(uasset.getName(reference));
  numberedByRef_.emplace(reference, text);
  return text;
}

std::string_view DATA::rowName(uint64_t reference) {
  const std::string_view base = uasset.nameAt(NameReference::indexOf(reference));
  const uint64_t number = NameReference::numberOf(reference);
  if (number == 0) return base;
  char suffix[NameReference::kMaxSuffixChars];
  const size_t suffixLength = NameReference::writeSuffix(suffix, number);
  const size_t length = base.size() + suffixLength;
  if (length > rowNameLeft_) {
    constexpr size_t kBlock = 64 * 1024;
    const size_t size = std::max(kBlock, length);
    rowNameBlocks_.push_back(uninitializedArray<char>(size));
    rowNameNext_ = rowNameBlocks_.back().get();
    rowNameLeft_ = size;
  }
  char* text = rowNameNext_;
  std::memcpy(text, base.data(), base.size());
  std::memcpy(text + base.size(), suffix, suffixLength);
  rowNameNext_ += length;
  rowNameLeft_ -= length;
  return std::string_view(text, length);
}

PropertyKind DATA::classify(uint64_t reference) {
  if (reference < kinds_.size()) {
    Kind& kind = kinds_[static_cast<size_t>(reference)];
    kind = Tag::kindOf(uasset.nameAt(reference));
    return kind;
  }
  const std::string_view name = uasset.nameAt(NameReference::indexOf(reference));
  // A numbered name ends in "_" and digits, which no type name and not "None" does.
  return NameReference::numberOf(reference) != 0 ? Kind::Other : Tag::kindOf(name);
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

// The bytes past a record's start that quickEnd reads without checking: tags up to the
// struct's GUID flag, and an array's count.
constexpr size_t kQuickReach = std::max(Tag::valueAt(Kind::Struct), Tag::kArrayElementsAt);
static_assert(kQuickReach == 49);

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
  const uint64_t typeReference = le::load(record + Tag::kTypeAt, 8);
  if (typeReference >= kindCount) [[unlikely]]
    return 0;
  const auto sized = [record](size_t valueAt) -> uint64_t {
    const auto field = static_cast<int32_t>(le::load(record + Tag::kSizeAt, 4));
    return field < 0 ? 0 : valueAt + static_cast<uint64_t>(field);
  };
  uint64_t length = 0;
  // A record whose GUID flag is set is left to DATA::measure.
  const auto flagged = [record](Kind kind) { return record[Tag::guidFlagAt(kind)] != 0; };
  switch (kinds[typeReference]) {
    case Kind::Int:
    case Kind::Object:
      if (flagged(Kind::Int)) return 0;
      static_assert(Tag::fixedLength(Kind::Int) == Tag::fixedLength(Kind::Object) &&
                    Tag::guidFlagAt(Kind::Int) == Tag::guidFlagAt(Kind::Object));
      length = Tag::fixedLength(Kind::Int);
      break;
    case Kind::Name:
      if (flagged(Kind::Name)) return 0;
      length = Tag::fixedLength(Kind::Name);
      break;
    case Kind::Boolean:
      if (flagged(Kind::Boolean)) return 0;
      length = Tag::fixedLength(Kind::Boolean);
      break;
    case Kind::Enum:
      if (flagged(Kind::Enum)) return 0;
      length = Tag::fixedLength(Kind::Enum);
      break;
    case Kind::Byte:
      if (flagged(Kind::Byte)) return 0;
      length = sized(Tag::valueAt(Kind::Byte));
      break;
    case Kind::Text:
      if (flagged(Kind::Text)) return 0;
      length = sized(Tag::valueAt(Kind::Text));
      break;
    case Kind::Struct:
      if (flagged(Kind::Struct)) return 0;
      length = sized(Tag::valueAt(Kind::Struct));
      break;
    case Kind::Array: {
      if (flagged(Kind::Array)) return 0;
      const uint64_t elementType = le::load(record + Tag::kTagDataAt, 8);
      if (elementType >= kindCount) return 0;
      const size_t width = Tag::elementWidth(kinds[elementType]);
      const auto count = static_cast<int32_t>(le::load(record + Tag::kArrayCountAt, 4));
      if (width == 0 || count < 0) return 0;
      length = Tag::kArrayElementsAt + static_cast<uint64_t>(count) * width;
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
  const uint64_t typeReference = readAt(data, start + Tag::kTypeAt, 8);
  const Kind kind = kindOf(typeReference);
  const size_t flagAt = start + Tag::guidFlagAt(kind);
  const int8_t value = Tag::layout(kind).value;
  uint64_t end = 0;
  if (value == Tag::kSized) {
    end = flagAt + 1 + guidAfter(data, flagAt) + readCount(data, start + Tag::kSizeAt, "size");
  } else if (value >= 0) {
    end = flagAt + 1 + guidAfter(data, flagAt) + static_cast<uint64_t>(value);
  } else if (value == Tag::kCounted) {
    const uint64_t elementType = readAt(data, start + Tag::kTagDataAt, 8);
    const size_t countAt = flagAt + 1 + guidAfter(data, flagAt);
    const size_t first = countAt + 4;
    const Kind element = kindOf(elementType);
    if (element == Kind::Struct) {
      // The inner tag, laid out as a struct's, then the element data. The element count is
      // not needed.
      const uint64_t innerSize = readCount(data, first + Tag::kSizeAt, "inner size");
      const size_t innerFlagAt = first + Tag::guidFlagAt(Kind::Struct);
      end = innerFlagAt + 1 + guidAfter(data, innerFlagAt) + innerSize;
    } else {
      const uint64_t count = readCount(data, countAt, "element count");
      const size_t left = data.size() - std::min(data.size(), first);
      if (const size_t width = Tag::elementWidth(element); width != 0) {
        require(count <= left / width, "element count ", count, " needs more than the ", left,
                " bytes left");
        end = first + count * width;
      } else if (element == Kind::Str) {
        // Each element a counted string, measured but not decoded.
        require(count <= left / CountedString::kLengthSize, "element count ", count,
                " needs more than the ", left, " bytes left");
        size_t at = first;
        for (uint64_t i = 0; i < count; ++i) {
          const uint64_t bytes =
              CountedString::bodySize(le::getS(data, at, CountedString::kLengthSize));
          at += CountedString::kLengthSize;
          require(inBounds(data.size(), at, bytes), "string ", i, " of ", bytes,
                  " bytes at offset ", at, " passes the end of the file");
          at += static_cast<size_t>(bytes);
        }
        end = at;
      } else {
        throw UnsupportedType(uasset.getName(elementType) + " not yet included in arrays!");
      }
    }
  } else {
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
    const uint64_t nameReference = le::load(bytes + at, kRef);
    if (nameReference >= kindCount) break;
    const Kind kind = kinds[nameReference];
    if (kind == Kind::Terminator) {
      ended = true;
      return at + NameReference::kEncodedSize;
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
// GUID flag, and an array's element count. A boolean's tag holds its value, which is left
// out (its flag is compared alone).
constexpr uint8_t kBoolTag = 0xFF;

uint8_t comparedOf(Kind kind) {
  switch (kind) {
    case Kind::Boolean:
      return kBoolTag;
    case Kind::Array:
      return static_cast<uint8_t>(Tag::kArrayElementsAt);
    case Kind::Byte:
    case Kind::Name:
    case Kind::Int:
    case Kind::Object:
    case Kind::Text:
    case Kind::Enum:
    case Kind::Struct:
      return static_cast<uint8_t>(Tag::valueAt(kind));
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
  if (data.size() - first < length + kRef) return 0;
  const uint8_t* row = data.data() + first;
  const uint8_t* model = data.data() + shape_.first;
  if (le::load(row + length, kRef) != le::load(model + length, kRef)) return 0;  // the terminator
  const Row::Slot* slots = slots_.data() + shape_.firstSlot;
  for (size_t i = 0; i < shape_.compared.size(); ++i) {
    const size_t offset = slots[i].offset;
    const uint8_t n = shape_.compared[i];
    constexpr size_t kBoolFlagAt = Tag::guidFlagAt(Kind::Boolean);
    const bool same = n == kBoolTag ? sameBytes(row + offset, model + offset, Tag::kTagDataAt) &&
                                          row[offset + kBoolFlagAt] == model[offset + kBoolFlagAt]
                                    : sameBytes(row + offset, model + offset, n);
    if (!same) return 0;
  }
  return first + length + kRef;
}

void DATA::takeShape(ByteView data, size_t first, size_t firstSlot, size_t end) {
  shape_.valid = true;
  shape_.first = first;
  shape_.firstSlot = firstSlot;
  shape_.length = end - kRef - first;
  shape_.compared.clear();
  for (size_t i = firstSlot; i < slots_.size(); ++i) {
    const uint64_t type = le::load(data.data() + first + slots_[i].offset + Tag::kTypeAt, 8);
    const uint8_t compared = comparedOf(kinds_[static_cast<size_t>(type)]);
    if (compared == 0) {
      shape_.valid = false;
      return;
    }
    shape_.compared.push_back(compared);
  }
}

void DATA::loadTable(Bytes uexp) {
  table.rows_.clear();  // no row views source_ any more (see Row)
  loaded_ = false;
  released_ = false;
  table.indexed_ = false;
  slots_.clear();
  rowSlots_.clear();
  rowNameBlocks_.clear();
  rowNameNext_ = nullptr;
  rowNameLeft_ = 0;
  kinds_.assign(uasset.entries().size(), Kind::Unclassified);
  shape_.valid = false;
  // The rows view the bytes in place (see Row).
  source_ = std::move(uexp);
  const std::string where = fileName + ".uexp";
  require(source_.size() >= TableHeader::kEncodedSize, where, ": ", source_.size(),
          " bytes cannot hold the row count at ", TableHeader::kRowCountAt);
  require(source_.size() <= std::numeric_limits<uint32_t>::max(), where, " is too large");
  const ByteView data(source_);
  const int64_t count = TableHeader::read(data).rowCount;
  require(count >= 0, where, ": row count ", count, " is negative");

  Cursor cursor(data, TableHeader::kEncodedSize);
  table.rows_.reserve(static_cast<size_t>(std::min<uint64_t>(
      static_cast<uint64_t>(count), (data.size() - TableHeader::kEncodedSize) / kEmptyRowSize)));
  try {
    for (int64_t i = 0; i < count; ++i) {
      const size_t rowAt = cursor.pos();
      std::string_view name;
      try {
        const uint64_t rowReference = cursor.readU(kRef, "row name");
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
          const uint64_t nameReference = cursor.readU(kRef, "property name");
          if (kindOf(nameReference) == Kind::Terminator) break;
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
        entry.row.bytes_ = source_.data() + first;
        entry.row.size_ = static_cast<uint32_t>(cursor.pos() - kRef - first);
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
        const std::string named = name.empty() ? "" : " (" + shownName(name) + ")";
        throw Error(where + ": row " + std::to_string(i) + named + " at offset " +
                    std::to_string(rowAt) + ": " + e.what());
      }
    }
  } catch (...) {
    table.rows_.clear();
    throw;
  }
  slots_.shrink_to_fit();  // it grew by doubling, and lives as long as the table
  for (size_t i = 0; i < table.rows_.size(); ++i)
    table.rows_[i].row.slots_ = slots_.data() + rowSlots_[i];
  dropDecodingState();
  footerAt_ = cursor.pos();
  loaded_ = true;
}

}  // namespace orvanta
