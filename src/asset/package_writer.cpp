#include "asset/package_writer.h"

#include <string>
#include <unordered_map>

#include "asset/data.h"
#include "asset/uasset.h"
#include "formats/counted_string.h"
#include "formats/name_reference.h"
#include "formats/property_tag.h"

namespace orvanta::package {
namespace {

// Stands at offset 0 of the .uasset and in the last 4 bytes of the .uexp.
constexpr uint32_t kPackageTag = 0x9E2A83C1;
constexpr size_t kImportSize = 28;
constexpr size_t kExportSize = 104;
// Where the serial size and offset lie in an export record.
constexpr size_t kExportSerialSize = 28;
// Sections between the export table and the preload dependencies: the depends map and the
// asset registry data, each an empty list.
constexpr size_t kDependsSize = 4;
constexpr size_t kAssetRegistrySize = 4;
static_assert(kExportSize - kExportSerialSize + kDependsSize + kAssetRegistrySize ==
              UASSET::kExportSizeFromEnd);

// Package indexes of the imports, in the order written.
constexpr int32_t kDataTableClass = -2;
constexpr int32_t kRowStructImport = -4;
constexpr int32_t kDataTableTemplate = -5;
constexpr int32_t kPreloadDependencies[] = {kDataTableClass, kRowStructImport};

// Not the engine's hash: the codec copies hashes and never computes them.
uint32_t nameHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

Bytes utf16Entry(std::string_view text) {
  std::u16string units;
  for (char c : text) {
    require(static_cast<uint8_t>(c) < 0x80, "UTF-16 name entries take ASCII text only");
    units.push_back(static_cast<char16_t>(c));
  }
  Bytes out;
  CountedString::writeUtf16(out, units);
  le::append(out, nameHash(text), 4);
  return out;
}

// The name table being built: entries in order, and the first index of each string.
class Names {
 public:
  explicit Names(const std::vector<NameEntrySpec>& first) {
    for (const NameEntrySpec& name : first) {
      add(name.text, name.utf16 ? utf16Entry(name.text) : nameEntry(name.text));
    }
  }

  uint64_t ref(const NameRef& name) {
    auto it = firstIndex_.find(name.base);
    const uint32_t index =
        it != firstIndex_.end() ? it->second : add(name.base, nameEntry(name.base));
    return NameReference::make(index, name.number);
  }
  size_t count() const { return entries_.size(); }
  Bytes table() const {
    Bytes out;
    for (const Bytes& entry : entries_) appendBytes(out, entry);
    return out;
  }

 private:
  uint32_t add(const std::string& text, Bytes entry) {
    const auto index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(std::move(entry));
    firstIndex_.try_emplace(text, index);
    return index;
  }

  std::vector<Bytes> entries_;
  std::unordered_map<std::string, uint32_t> firstIndex_;
};

void appendS32(Bytes& out, int64_t value) { le::append(out, static_cast<uint64_t>(value), 4); }

// The empty text as a length of 0; any other as UTF-8 or UTF-16 with its NUL.
void appendCountedString(Bytes& out, const std::string& text) {
  if (text.empty()) return CountedString::writeEmpty(out);
  CountedString::write(out, text);
}

void appendCountedString(Bytes& out, const std::u16string& text) {
  if (text.empty()) return CountedString::writeEmpty(out);
  CountedString::writeUtf16(out, text);
}

// Writes properties into out, registering every name it refers to.
class Encoder {
 public:
  Encoder(Names& names, Bytes& out) : names_(names), out_(out) {}

  void ref(const NameRef& name) { le::append(out_, names_.ref(name), NameReference::kEncodedSize); }

  void fields(const Fields& fields) {
    for (const Property& p : fields) property(p);
    ref(PropertyTag::kNone);
  }

  // The tag through PropertyTag, checked against the layout of its type.
  void property(const Property& p) {
    const uint64_t name = names_.ref(p.name);
    const std::optional<PropertyKind> kind =
        std::visit([](const auto& v) { return kindOf(v); }, p.value);
    const uint64_t type =
        names_.ref(kind ? NameRef(PropertyTag::typeName(*kind)) : std::get<RawProp>(p.value).type);
    const Bytes tagBytes = std::visit([this](const auto& v) { return tagData(v); }, p.value);
    const size_t tagAt =
        PropertyTag::write(out_, name, type, p.arrayIndex, tagBytes, p.guid ? &*p.guid : nullptr);
    if (kind) {
      require(out_.size() - tagAt ==
                  PropertyTag::valueAt(*kind) + (p.guid ? PropertyTag::kGuidSize : 0),
              "tag layout of ", PropertyTag::typeName(*kind));
    }
    const size_t valueAt = out_.size();
    std::visit([&](const auto& v) { value(v, p); }, p.value);
    if (kind && PropertyTag::layout(*kind).value >= 0) {
      require(out_.size() - valueAt == static_cast<size_t>(PropertyTag::layout(*kind).value),
              "value layout of ", PropertyTag::typeName(*kind));
    }
    PropertyTag::setSize(out_, tagAt, valueAt);
  }

 private:
  using Kind = PropertyKind;
  static std::optional<Kind> kindOf(const ByteProp&) { return Kind::Byte; }
  static std::optional<Kind> kindOf(const NameProp&) { return Kind::Name; }
  static std::optional<Kind> kindOf(const BoolProp&) { return Kind::Boolean; }
  static std::optional<Kind> kindOf(const IntProp&) { return Kind::Int; }
  static std::optional<Kind> kindOf(const ObjectProp&) { return Kind::Object; }
  static std::optional<Kind> kindOf(const TextProp&) { return Kind::Text; }
  static std::optional<Kind> kindOf(const EnumProp&) { return Kind::Enum; }
  static std::optional<Kind> kindOf(const StructProp&) { return Kind::Struct; }
  static std::optional<Kind> kindOf(const ArrayProp&) { return Kind::Array; }
  static std::optional<Kind> kindOf(const RawProp&) { return std::nullopt; }

  static NameRef elementTypeName(const BoolArray&) { return PropertyTag::typeName(Kind::Boolean); }
  static NameRef elementTypeName(const ByteArray&) { return PropertyTag::typeName(Kind::Byte); }
  static NameRef elementTypeName(const IntArray&) { return PropertyTag::typeName(Kind::Int); }
  static NameRef elementTypeName(const NameArray&) { return PropertyTag::typeName(Kind::Name); }
  static NameRef elementTypeName(const StrArray&) { return PropertyTag::typeName(Kind::Str); }
  static NameRef elementTypeName(const StructArray&) { return PropertyTag::typeName(Kind::Struct); }
  static NameRef elementTypeName(const RawArray& a) { return a.elementType; }

  Bytes refBytes(const NameRef& name) {
    return le::encode(names_.ref(name), NameReference::kEncodedSize);
  }

  // The type-specific part of the tag.
  Bytes tagData(const ByteProp& p) { return refBytes(p.enumType); }
  Bytes tagData(const BoolProp& p) { return Bytes{p.value}; }
  Bytes tagData(const EnumProp& p) { return refBytes(p.enumType); }
  Bytes tagData(const StructProp& p) {
    Bytes out = refBytes(p.structType);
    appendBytes(out, p.structGuid);
    return out;
  }
  Bytes tagData(const ArrayProp& p) {
    return refBytes(std::visit([](const auto& a) { return elementTypeName(a); }, p.value));
  }
  Bytes tagData(const RawProp& p) { return p.tagData; }
  template <class T>
  Bytes tagData(const T&) {
    return {};
  }

  // The value.
  void value(const ByteProp& p, const Property&) {
    if (const auto* byte = std::get_if<uint8_t>(&p.value)) {
      out_.push_back(*byte);
    } else if (const auto* name = std::get_if<NameRef>(&p.value)) {
      ref(*name);
    } else {
      appendBytes(out_, std::get<Bytes>(p.value));
    }
  }
  void value(const NameProp& p, const Property&) { ref(p.value); }
  void value(const BoolProp&, const Property&) {}
  void value(const IntProp& p, const Property&) { appendS32(out_, p.value); }
  void value(const ObjectProp& p, const Property&) { appendS32(out_, p.value); }
  void value(const TextProp& p, const Property&) { appendBytes(out_, p.value); }
  void value(const EnumProp& p, const Property&) { ref(p.value); }
  void value(const StructProp& p, const Property&) {
    if (p.raw) {
      appendBytes(out_, *p.raw);
    } else {
      fields(p.fields);
    }
  }
  void value(const RawProp& p, const Property&) { appendBytes(out_, p.value); }
  void value(const ArrayProp& p, const Property& owner) {
    std::visit([&](const auto& a) { elements(a, owner); }, p.value);
  }

  void elements(const BoolArray& a, const Property&) {
    appendS32(out_, static_cast<int64_t>(a.values.size()));
    appendBytes(out_, a.values);
  }
  void elements(const ByteArray& a, const Property&) { refs(a.values); }
  void elements(const NameArray& a, const Property&) { refs(a.values); }
  void elements(const IntArray& a, const Property&) {
    appendS32(out_, static_cast<int64_t>(a.values.size()));
    for (int32_t v : a.values) appendS32(out_, v);
  }
  void elements(const StrArray& a, const Property&) {
    appendS32(out_, static_cast<int64_t>(a.values.size()));
    for (const auto& s : a.values) {
      std::visit([this](const auto& text) { appendCountedString(out_, text); }, s);
    }
  }
  // One inner tag, laid out as a struct's, then every element.
  void elements(const StructArray& a, const Property& owner) {
    appendS32(out_, static_cast<int64_t>(a.elements.size()));
    const uint64_t name = names_.ref(owner.name);
    const uint64_t type = names_.ref(PropertyTag::typeName(Kind::Struct));
    Bytes tagBytes = refBytes(a.structType);
    appendBytes(tagBytes, a.structGuid);
    const size_t tagAt = PropertyTag::write(out_, name, type, 0, tagBytes, nullptr);
    require(out_.size() - tagAt == PropertyTag::valueAt(Kind::Struct), "inner tag layout");
    const size_t dataAt = out_.size();
    for (const Fields& element : a.elements) fields(element);
    PropertyTag::setSize(out_, tagAt, dataAt);
  }
  void elements(const RawArray& a, const Property&) {
    appendS32(out_, a.count);
    appendBytes(out_, a.elements);
  }
  void refs(const std::vector<NameRef>& names) {
    appendS32(out_, static_cast<int64_t>(names.size()));
    for (const NameRef& name : names) ref(name);
  }

  Names& names_;
  Bytes& out_;
};

Bytes writeUexp(const DataTable& table, Names& names) {
  Bytes out;
  Encoder encoder(names, out);
  encoder.property(Property{"RowStruct", ObjectProp{kRowStructImport}});
  encoder.ref(PropertyTag::kNone);
  appendS32(out, 0);
  require(out.size() == DATA::kRowCountOffset, "the .uexp preamble has the wrong length");
  appendS32(out, static_cast<int64_t>(table.rows.size()));
  for (const TableRow& row : table.rows) {
    encoder.ref(row.name);
    encoder.fields(row.properties);
  }
  le::append(out, kPackageTag, 4);
  return out;
}

void appendEngineVersion(Bytes& out) {
  le::append(out, 4, 2);
  le::append(out, 22, 2);
  le::append(out, 3, 2);
  le::append(out, 0, 4);
  appendS32(out, 0);  // branch: the empty string
}

Bytes writeUasset(const DataTable& table, Names& names, size_t uexpSize) {
  // Imports first, so that every name is in the table before its size is taken.
  struct Import {
    NameRef classPackage, className;
    int32_t outer;
    NameRef objectName;
  };
  const Import imports[] = {
      {"/Script/CoreUObject", "Package", 0, "/Script/Engine"},
      {"/Script/CoreUObject", "Class", -1, "DataTable"},
      {"/Script/CoreUObject", "Package", 0, "/Script/Orvanta"},
      {"/Script/CoreUObject", "ScriptStruct", -3, table.rowStruct},
      {"/Script/Engine", "DataTable", kDataTableClass, "Default__DataTable"},
  };
  Bytes importTable;
  for (const Import& import : imports) {
    le::append(importTable, names.ref(import.classPackage), 8);
    le::append(importTable, names.ref(import.className), 8);
    appendS32(importTable, import.outer);
    le::append(importTable, names.ref(import.objectName), 8);
  }
  require(importTable.size() == std::size(imports) * kImportSize, "import layout");
  const uint64_t objectName = names.ref(table.objectName);
  names.ref(PropertyTag::kNone);
  const Bytes nameTable = names.table();

  const size_t importOffset = UASSET::kHeaderSize + nameTable.size();
  const size_t exportOffset = importOffset + importTable.size();
  const size_t dependsOffset = exportOffset + kExportSize;
  const size_t assetRegistryOffset = dependsOffset + kDependsSize;
  const size_t preloadOffset = assetRegistryOffset + kAssetRegistrySize;
  const size_t totalHeaderSize = preloadOffset + 4 * std::size(kPreloadDependencies);
  const uint64_t serialSize = uexpSize - 4;

  Bytes out;
  out.reserve(totalHeaderSize);
  le::append(out, kPackageTag, 4);
  appendS32(out, -7);   // legacy file version
  appendS32(out, 864);  // legacy UE3 version
  appendS32(out, 517);  // file version
  appendS32(out, 0);    // licensee version
  appendS32(out, 0);    // custom versions: none
  require(out.size() == UASSET::kTotalHeaderSize, "header layout");
  appendS32(out, static_cast<int64_t>(totalHeaderSize));
  appendCountedString(out, std::string("None"));  // folder name
  le::append(out, 0x80000000u, 4);                // package flags: editor-only data filtered
  require(out.size() == UASSET::kNameCount, "header layout");
  appendS32(out, static_cast<int64_t>(names.count()));
  appendS32(out, UASSET::kHeaderSize);  // name table offset
  appendS32(out, 0);                    // gatherable text: none
  appendS32(out, 0);
  appendS32(out, 1);  // export count
  require(out.size() == UASSET::kExportOffset, "header layout");
  appendS32(out, static_cast<int64_t>(exportOffset));
  appendS32(out, static_cast<int64_t>(std::size(imports)));
  require(out.size() == UASSET::kImportOffset, "header layout");
  appendS32(out, static_cast<int64_t>(importOffset));
  require(out.size() == UASSET::kDependsOffset, "header layout");
  appendS32(out, static_cast<int64_t>(dependsOffset));
  appendS32(out, 0);  // soft package references: none
  appendS32(out, 0);
  appendS32(out, 0);  // searchable names offset
  appendS32(out, 0);  // thumbnail table offset
  const uint32_t guidSeed = nameHash(table.objectName);
  for (int i = 0; i < 4; ++i) le::append(out, guidSeed * static_cast<uint32_t>(i + 1), 4);
  appendS32(out, 1);  // generations
  appendS32(out, 1);  // generation export count
  require(out.size() == UASSET::kGenerationNameCount, "header layout");
  appendS32(out, static_cast<int64_t>(names.count()));
  appendEngineVersion(out);  // saved by
  appendEngineVersion(out);  // compatible with
  appendS32(out, 0);         // compression flags
  appendS32(out, 0);         // compressed chunks: none
  appendS32(out, 0);         // package source
  appendS32(out, 0);         // additional packages to cook: none
  require(out.size() == UASSET::kAssetRegistryOffset, "header layout");
  appendS32(out, static_cast<int64_t>(assetRegistryOffset));
  le::append(out, totalHeaderSize + serialSize, 8);  // bulk data start offset
  appendS32(out, 0);                                 // world tile info offset
  appendS32(out, 0);                                 // chunk IDs: none
  appendS32(out, static_cast<int64_t>(std::size(kPreloadDependencies)));
  require(out.size() == UASSET::kPreloadOffset, "header layout");
  appendS32(out, static_cast<int64_t>(preloadOffset));
  require(out.size() == UASSET::kHeaderSize, "header layout");

  appendBytes(out, nameTable);
  appendBytes(out, importTable);

  const size_t exportStart = out.size();
  appendS32(out, kDataTableClass);
  appendS32(out, 0);  // super
  appendS32(out, kDataTableTemplate);
  appendS32(out, 0);  // outer: the package
  le::append(out, objectName, 8);
  le::append(out, 0x00000003u, 4);  // object flags: public, standalone
  require(out.size() - exportStart == kExportSerialSize, "export layout");
  le::append(out, serialSize, 8);
  le::append(out, totalHeaderSize, 8);  // serial offset
  appendS32(out, 0);                    // forced export
  appendS32(out, 0);                    // not for client
  appendS32(out, 0);                    // not for server
  out.insert(out.end(), 16, 0);         // package GUID
  appendS32(out, 0);                    // package flags
  appendS32(out, 1);                    // not always loaded for editor game
  appendS32(out, 1);                    // is asset
  appendS32(out, 0);                    // first export dependency
  appendS32(out, 0);                    // serialization before serialization
  appendS32(out, static_cast<int64_t>(std::size(kPreloadDependencies)));  // create before ser.
  appendS32(out, 0);  // serialization before create
  appendS32(out, 0);  // create before create
  require(out.size() - exportStart == kExportSize, "export layout");

  appendS32(out, 0);  // depends map: no entries
  appendS32(out, 0);  // asset registry data: no objects
  require(out.size() == preloadOffset, "section layout");
  for (int32_t dependency : kPreloadDependencies) appendS32(out, dependency);
  require(out.size() == totalHeaderSize, "section layout");
  return out;
}

}  // namespace

NameRef NameRef::numbered(std::string base, uint32_t suffix) {
  require(suffix <= NameReference::kLargestSuffix, "name suffix out of range");
  NameRef name(std::move(base));
  name.number = suffix + 1;
  return name;
}

std::string NameRef::text() const { return NameReference::text(base, number); }

Bytes nameEntry(std::string_view text) {
  Bytes out;
  CountedString::write(out, text);
  le::append(out, nameHash(text), 4);
  return out;
}

PackagePair writeDataTable(const DataTable& table) {
  Names names(table.names);
  PackagePair pair;
  pair.uexp = writeUexp(table, names);
  pair.uasset = writeUasset(table, names, pair.uexp.size());
  return pair;
}

}  // namespace orvanta::package
