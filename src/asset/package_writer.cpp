/*
 * Turns a DataTable into the two buffers of a package pair: the uexp with the rows, and the uasset
 * with the summary and the name, import and export tables. One Names object is shared by both
 * halves and gains entries as names are met. The rows are therefore encoded first: the uasset
 * holds the finished name table and needs the uexp size for its offsets. Encoder walks properties
 * recursively, choosing overloads through std::visit, and fills in each tag's size after its value
 * is written.
 */
#include "asset/package_writer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include "formats/counted_string.h"
#include "formats/name_reference.h"
#include "formats/package_export.h"
#include "formats/package_import.h"
#include "formats/package_summary.h"
#include "formats/property_tag.h"
#include "formats/table_header.h"

namespace orvanta::package {
namespace {

// Package indexes of the imports, in the order written.
constexpr int32_t kDataTableClass = -2;
// Import i of the array in writeUasset has package index -(i + 1), so -4 is its fourth entry, the
// row struct. Reordering that array means changing these constants and the outer values inside it.
constexpr int32_t kRowStructImport = -4;
constexpr int32_t kDataTableTemplate = -5;
// Written as the last section of the uasset. Its length also goes into the summary's preload count
// and the export's createBeforeSerialization, so the three stay in step.
constexpr int32_t kPreloadDependencies[] = {kDataTableClass, kRowStructImport};

// Not the engine's hash: the codec copies hashes and never computes them.
uint32_t nameHash(std::string_view text) {
  // 32-bit FNV-1a; the unsigned multiplication wraps. The same text gives the same hash on each
  // run, which also makes the package GUID repeatable.
  uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// Each char becomes one UTF-16 unit, which is right only for ASCII: a byte from 0x80 up would be
// part of a longer UTF-8 sequence. The hash is taken over the narrow text, so it equals the one
// nameEntry writes for the same string.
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
  // Seeded names take indexes 0, 1, 2 and so on, in the order given. The UTF-16 form can be chosen
  // only here; names first met through ref are written by nameEntry.
  explicit Names(const std::vector<NameEntrySpec>& first) {
    for (const NameEntrySpec& name : first) {
      add(name.text, name.utf16 ? utf16Entry(name.text) : nameEntry(name.text));
    }
  }

  // Looks up the base text alone and appends an entry when it is new. References that differ only
  // in number therefore share one entry, with the number packed beside the index.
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
    // try_emplace keeps an existing index. If the seed list has the same text at 0 and 2, both
    // entries are written but references resolve to 0.
    firstIndex_.try_emplace(text, index);
    return index;
  }

  std::vector<Bytes> entries_;
  std::unordered_map<std::string, uint32_t> firstIndex_;
};

// Keeps the low four bytes of the two's complement value, so -5 is written as FB FF FF FF.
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

  // The None name ends the list, so an empty list is still one name reference long.
  void fields(const Fields& fields) {
    for (const Property& p : fields) property(p);
    ref(PropertyTag::kNone);
  }

  // The tag through PropertyTag, checked against the layout of its type.
  void property(const Property& p) {
    // A new name's index depends on when it is first registered. Property name, type name, tag
    // data and value are handled in separate statements, which fixes that order; the evaluation
    // order of function arguments would not.
    const uint64_t name = names_.ref(p.name);
    // Empty only for RawProp, which is why std::get<RawProp> below cannot throw. A raw property
    // brings its own type name and tag bytes and skips both layout checks.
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
    // A negative layout value skips this check, leaving the length to be recorded by setSize
    // alone.
    if (kind && PropertyTag::layout(*kind).value >= 0) {
      require(out_.size() - valueAt == static_cast<size_t>(PropertyTag::layout(*kind).value),
              "value layout of ", PropertyTag::typeName(*kind));
    }
    // The size is known only now. Nested properties have already filled in their own tags, and
    // tagAt and valueAt are offsets, so they stay valid when out_ reallocates while growing.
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
  // Raw arrays name their own element type, since their bytes are copied without being
  // interpreted.
  static NameRef elementTypeName(const RawArray& a) { return a.elementType; }

  Bytes refBytes(const NameRef& name) {
    return le::encode(names_.ref(name), NameReference::kEncodedSize);
  }

  // The type-specific part of the tag.
  Bytes tagData(const ByteProp& p) { return refBytes(p.enumType); }
  // A bool is stored in its tag, and its value overload writes nothing, so the recorded size is 0.
  // The braces make a list holding this one byte, not a buffer of that length.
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
  // Fallback for types with no extra tag bytes, such as IntProp and NameProp. The non-template
  // overloads win when they match, so a new property type that needs tag data must get its own
  // overload or it will silently write none.
  template <class T>
  Bytes tagData(const T&) {
    return {};
  }

  // The value.
  void value(const ByteProp& p, const Property&) {
    // The value is a plain byte, a name reference or ready-made bytes, so its length varies with
    // the alternative held.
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
    // Raw bytes are copied as they are, with no None added; any terminator must already be in
    // them. Decoded fields recurse and end with their own None.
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
  // Elements here are name references, not single bytes, so the layout is the same as for a
  // NameArray.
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
    // The count comes before the inner tag and is left out of the inner size, while the outer
    // array tag's size covers count, inner tag and elements.
    appendS32(out_, static_cast<int64_t>(a.elements.size()));
    // The inner tag repeats the name of the array property that owns it. An empty array still gets
    // this tag, with size 0.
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
    // The count is carried separately because it cannot be worked out from uninterpreted bytes.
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
  // The header's names are registered before those of any row, so new ones among them come
  // directly after the seeded names.
  TableHeader header;
  header.rowStructName = names.ref(TableHeader::kRowStructName);
  header.rowStructType = names.ref(PropertyTag::typeName(PropertyKind::Object));
  header.rowStruct = kRowStructImport;
  header.terminator = names.ref(PropertyTag::kNone);
  header.rowCount = static_cast<int32_t>(table.rows.size());
  header.write(out);
  Encoder encoder(names, out);
  for (const TableRow& row : table.rows) {
    encoder.ref(row.name);
    encoder.fields(row.properties);
  }
  // This four-byte trailer follows the last row and is not part of the export's data; writeUasset
  // subtracts it again when it computes serialSize.
  le::append(out, PackageSummary::kTag, 4);
  return out;
}

// Version 4.22.3 of the engine, changelist 0, branch the empty string.
constexpr EngineVersion kEngineVersion{4, 22, 3, 0, 0};

Bytes writeUasset(const DataTable& table, Names& names, size_t uexpSize) {
  // Imports first, so that every name is in the table before its size is taken.
  struct Import {
    NameRef classPackage, className;
    int32_t outer;
    NameRef objectName;
  };
  // Outer 0 means no outer; -1 is the first entry, the engine package, and -3 the third, the
  // package holding the row struct.
  const Import imports[] = {
      {"/Script/CoreUObject", "Package", 0, "/Script/Engine"},
      {"/Script/CoreUObject", "Class", -1, "DataTable"},
      {"/Script/CoreUObject", "Package", 0, "/Script/Orvanta"},
      {"/Script/CoreUObject", "ScriptStruct", -3, table.rowStruct},
      {"/Script/Engine", "DataTable", kDataTableClass, "Default__DataTable"},
  };
  Bytes importTable;
  for (const Import& import : imports) {
    PackageImport record;
    record.classPackage = names.ref(import.classPackage);
    record.className = names.ref(import.className);
    record.outer = import.outer;
    record.objectName = names.ref(import.objectName);
    record.write(importTable);
  }
  // Registered before the table is serialized and kept for the export record below. A name first
  // added after names.table() would be missing from the written bytes.
  const uint64_t objectName = names.ref(table.objectName);
  names.ref(PropertyTag::kNone);
  const Bytes nameTable = names.table();

  // Each section starts where the one before it ends, so this chain must follow the order of the
  // appends below. With two preload dependencies the last section takes 8 bytes: a preloadOffset
  // of 1000 gives a totalHeaderSize of 1008.
  const size_t importOffset = PackageSummary::kEncodedSize + nameTable.size();
  const size_t exportOffset = importOffset + importTable.size();
  const size_t dependsOffset = exportOffset + PackageExport::kEncodedSize;
  const size_t assetRegistryOffset = dependsOffset + PackageExport::kEmptyListSize;
  const size_t preloadOffset = assetRegistryOffset + PackageExport::kEmptyListSize;
  const size_t totalHeaderSize = preloadOffset + 4 * std::size(kPreloadDependencies);
  // Leaves out the trailing tag. The subtraction cannot wrap, because writeUexp appends those four
  // bytes even for a table without rows.
  const uint64_t serialSize = uexpSize - 4;
  // Throws instead of truncating when an offset or count is above 2147483647.
  const auto s32 = [](size_t value) {
    require(value <= static_cast<size_t>(std::numeric_limits<int32_t>::max()), "package field of ",
            value, " does not fit 32 bits");
    return static_cast<int32_t>(value);
  };

  PackageSummary summary;
  summary.legacyFileVersion = -7;
  summary.legacyUe3Version = 864;
  summary.fileVersion = 517;
  summary.totalHeaderSize = s32(totalHeaderSize);
  Bytes folderName;
  CountedString::write(folderName, PropertyTag::kNone);
  // The summary's folder name has a fixed size; checking the length first keeps the copy from
  // running past it or leaving part of it unset.
  require(folderName.size() == summary.folderName.size(), "folder name layout");
  std::copy(folderName.begin(), folderName.end(), summary.folderName.begin());
  summary.packageFlags = 0x80000000u;  // editor-only data filtered
  summary.nameCount = s32(names.count());
  summary.nameOffset = s32(PackageSummary::kEncodedSize);
  summary.exportCount = 1;
  summary.exportOffset = s32(exportOffset);
  summary.importCount = s32(std::size(imports));
  summary.importOffset = s32(importOffset);
  summary.dependsOffset = s32(dependsOffset);
  // The GUID depends only on the object name, so repeated writes give the same one. Its four words
  // are the seed times 1, 2, 3 and 4, modulo 2^32: a seed of 10 gives 10, 20, 30, 40.
  const uint32_t guidSeed = nameHash(table.objectName);
  for (size_t i = 0; i < 4; ++i) {
    le::set(summary.guid, 4 * i, guidSeed * static_cast<uint32_t>(i + 1), 4);
  }
  summary.generationCount = 1;
  summary.generationExportCount = 1;
  summary.generationNameCount = s32(names.count());
  summary.savedBy = kEngineVersion;
  summary.compatibleWith = kEngineVersion;
  summary.assetRegistryOffset = s32(assetRegistryOffset);
  // Offsets run on from the uasset into the uexp as if the two were joined. With a 1000-byte
  // header and a 204-byte uexp, serialSize is 200 and this is 1200, the position of the trailing
  // tag.
  summary.bulkDataStart = totalHeaderSize + serialSize;
  summary.preloadCount = s32(std::size(kPreloadDependencies));
  summary.preloadOffset = s32(preloadOffset);

  Bytes out;
  out.reserve(totalHeaderSize);
  summary.write(out);
  appendBytes(out, nameTable);
  appendBytes(out, importTable);

  PackageExport exported;
  exported.classIndex = kDataTableClass;
  exported.templateIndex = kDataTableTemplate;
  exported.objectName = objectName;
  exported.objectFlags = 0x00000003u;  // public, standalone
  exported.serialSize = serialSize;
  // The first byte of the uexp, counted from the start of the uasset.
  exported.serialOffset = totalHeaderSize;
  exported.notAlwaysLoadedForEditorGame = 1;
  exported.isAsset = 1;
  exported.createBeforeSerialization = s32(std::size(kPreloadDependencies));
  exported.write(out);

  le::append(out, 0, PackageExport::kEmptyListSize);  // depends map: no entries
  le::append(out, 0, PackageExport::kEmptyListSize);  // asset registry data: no objects
  // The summary is already written with the computed offsets, so this and the check below confirm
  // that the appended sections really landed there.
  require(out.size() == preloadOffset, "section layout");
  for (int32_t dependency : kPreloadDependencies) appendS32(out, dependency);
  require(out.size() == totalHeaderSize, "section layout");
  return out;
}

}  // namespace

NameRef NameRef::numbered(std::string base, uint32_t suffix) {
  require(suffix <= NameReference::kLargestSuffix, "name suffix out of range");
  NameRef name(std::move(base));
  // Stored one higher than the suffix, so suffix 0 becomes 1 and suffix 3 becomes 4; 0 is left for
  // names without a suffix.
  name.number = suffix + 1;
  return name;
}

std::string NameRef::text() const { return NameReference::text(base, number); }

// An entry is the counted string followed by its four-byte hash, the same shape utf16Entry
// produces with wide text.
Bytes nameEntry(std::string_view text) {
  Bytes out;
  CountedString::write(out, text);
  le::append(out, nameHash(text), 4);
  return out;
}

PackagePair writeDataTable(const DataTable& table) {
  // Seeding comes before any encoding so that the listed names keep the leading indexes, whatever
  // order the rows use them in.
  Names names(table.names);
  PackagePair pair;
  pair.uexp = writeUexp(table, names);
  pair.uasset = writeUasset(table, names, pair.uexp.size());
  return pair;
}

}  // namespace orvanta::package
