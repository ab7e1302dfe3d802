// Writes data tables as package pairs in the engine's layout: the .uasset (package header with
// the fields UASSET moves, name table from offset 193, imports, the one export, preload
// dependencies) and the .uexp (the "RowStruct" preamble, the row count, the rows, the package
// tag). Fixtures and the sample game are built with it, so every value type the table codec
// knows can be written, including the odd forms the codec must survive (numbered names, names
// stored as UTF-16 or twice, array indexes, property GUIDs, unknown types).
//
// Usage:
//   package::DataTable t{.objectName = "ItemDB", .rowStruct = "ItemData"};
//   t.rows.push_back({"ITM_001", {{"Price", package::IntProp{120}},
//                                 {"Label", package::NameProp{"ITM_NAME_001"}}}});
//   package::PackagePair pair = package::writeDataTable(t);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/bytes.h"

namespace orvanta::package {

// A name as a package refers to it: a string of the name table and a number (0: the string
// itself; n > 0: the string followed by "_" and n - 1).
struct NameRef {
  std::string base{};
  uint32_t number = 0;

  NameRef() = default;
  NameRef(const char* text) : base(text) {}
  NameRef(std::string text) : base(std::move(text)) {}
  NameRef(std::string_view text) : base(text) {}
  // base + "_" + suffix, referred to as base with number suffix + 1.
  static NameRef numbered(std::string base, uint32_t suffix);
  // The name as text.
  std::string text() const;
};

using Guid = std::array<uint8_t, 16>;
struct Property;
// A run of properties, written with the "None" terminator after it.
using Fields = std::vector<Property>;

// ByteProperty: a plain byte (size 1), an enumerator name (size 8), or raw value bytes.
struct ByteProp {
  NameRef enumType = "None";
  std::variant<uint8_t, NameRef, Bytes> value{};
};
struct NameProp {
  NameRef value{};
};
// BoolProperty: the value lives in the tag; any byte may be given.
struct BoolProp {
  uint8_t value = 0;
};
struct IntProp {
  int32_t value = 0;
};
// ObjectProperty: a package index (negative for imports).
struct ObjectProp {
  int32_t value = 0;
};
// TextProperty: the value's bytes as they are to be stored.
struct TextProp {
  Bytes value{};
};
struct EnumProp {
  NameRef enumType{};
  NameRef value{};
};
// StructProperty: tagged fields (then "None"), or raw value bytes when raw is set.
struct StructProp {
  NameRef structType{};
  Guid structGuid{};
  Fields fields;
  std::optional<Bytes> raw{};
};

// Array values, one type per element type.
struct BoolArray {
  std::vector<uint8_t> values{};
};
struct ByteArray {  // enumerator names
  std::vector<NameRef> values{};
};
struct IntArray {
  std::vector<int32_t> values{};
};
struct NameArray {
  std::vector<NameRef> values{};
};
// Strings are stored as counted strings: UTF-8 with a positive length, or UTF-16 with a
// negative one; the empty string as length 0.
struct StrArray {
  std::vector<std::variant<std::string, std::u16string>> values{};
};
// Struct elements, each a run of fields; the inner tag carries the array's property name.
struct StructArray {
  NameRef structType{};
  Guid structGuid{};
  std::vector<Fields> elements;
};
// Any element type, with the count and the element bytes as given.
struct RawArray {
  NameRef elementType{};
  int32_t count = 0;
  Bytes elements{};
};
struct ArrayProp {
  std::variant<BoolArray, ByteArray, IntArray, NameArray, StrArray, StructArray, RawArray> value;
};

// Any type: the type-specific part of the tag and the value, as given.
struct RawProp {
  NameRef type{};
  Bytes tagData{};
  Bytes value{};
};

using Value = std::variant<ByteProp, NameProp, BoolProp, IntProp, ObjectProp, TextProp, EnumProp,
                           StructProp, ArrayProp, RawProp>;

struct Property {
  NameRef name{};
  Value value{};
  int32_t arrayIndex = 0;
  std::optional<Guid> guid = std::nullopt;  // written after a GUID flag of 1
};

struct TableRow {
  NameRef name{};
  Fields properties{};
};

// A name-table entry to place before the names the rows use.
struct NameEntrySpec {
  std::string text{};
  bool utf16 = false;  // stored with a negative length (the text must then be ASCII)
};

struct DataTable {
  std::string objectName;  // the export's name, the asset's base name ("ItemDB")
  std::string rowStruct;   // the row struct's name ("ItemData")
  // Placed first in the name table, in this order, even when repeated; every other name the
  // package uses follows as it is first met. References go to the first entry of a string.
  std::vector<NameEntrySpec> names{};
  std::vector<TableRow> rows{};
};

struct PackagePair {
  Bytes uasset{};
  Bytes uexp{};
};

// The package pair of the table. Its export's serial size holds the .uexp length minus 4.
PackagePair writeDataTable(const DataTable& table);

// A name entry as a package stores it (UTF-8, positive length).
Bytes nameEntry(std::string_view text);

}  // namespace orvanta::package
