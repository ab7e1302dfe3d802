// UASSET: the .uasset of a package pair. It splits the file into the package summary, the name
// table and the two sections after it, translates between names and the 64-bit name references
// that both files of the pair use, appends names copied from another package while keeping the
// summary's counts and offsets consistent, and rebuilds the file.
//
// Names are referred to by name references (formats/name_reference.h).
//
// Layout:
//   0    193 bytes   the package summary (formats/package_summary.h); the fields it marks move
//                    when a name is appended
//   193  entries     the name table, as many entries as the generation name count
//   ...  footer1     the further tables, up to the preload dependency offset; it ends with the
//                    export record (formats/package_export.h) and the two empty sections after
//                    it, so that the export's serial size and offset lie 84 and 76 bytes from
//                    its end
//   ...  footer2     from the preload dependency offset to the end of the file
// Name entry: a counted string (formats/counted_string.h), then a 4-byte hash that is copied,
// never computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "asset/file.h"
#include "formats/package_export.h"
#include "formats/package_summary.h"
#include "support/bytes.h"
#include "support/hash_tables.h"

namespace orvanta {

class UASSET : public FILE {
 public:
  // 64-bit fields of the export, counted back from the end of footer1.
  static constexpr size_t kExportSizeFromEnd = PackageExport::kEncodedSize -
                                               PackageExport::kSerialSizeAt +
                                               PackageExport::kSectionsAfterSize;
  static constexpr size_t kExportOffsetFromEnd = PackageExport::kEncodedSize -
                                                 PackageExport::kSerialOffsetAt +
                                                 PackageExport::kSectionsAfterSize;

  struct NameEntry {
    std::string_view name;  // the name as text (UTF-8)
    ByteView bytes;         // the entry exactly as stored
  };

  // Wraps the bytes and loads them. Throws Error when they are not a package this class can
  // split (short header, negative count, entries or offsets outside the file).
  explicit UASSET(Bytes bytes);
  // Names and entries are views into storage this object owns; copying would leave them
  // pointing at the original.
  UASSET(const UASSET&) = delete;
  UASSET& operator=(const UASSET&) = delete;
  UASSET(UASSET&&) = default;
  UASSET& operator=(UASSET&&) = default;

  // Splits data into header, name table, footer1 and footer2. On failure the object is left
  // empty. Views handed out before are invalidated.
  void load();
  // Replaces data by header, every entry in order, footer1 and footer2.
  void build();

  // Adds amount to the unsigned 32-bit summary field at offset (a PackageSummary::k...At);
  // throws when the sum overflows.
  void addToHeader(size_t offset, uint32_t amount);
  // Adds amount to the unsigned 64-bit field of footer1 at offset (from footer1's start).
  void addToFooter1(size_t offset, uint64_t amount);

  // Appends the name that entry (a name entry copied from another package) carries, unless
  // the table holds it already, and moves the header fields and the export's serial offset by
  // the entry's length (the counts by one). Throws, changing nothing, when the entry is
  // malformed or a field would overflow.
  void addEntry(ByteView entry);
  // The name that the reference stands for; throws when its index is not in the table.
  std::string getName(uint64_t reference) const;
  // The reference that stands for the name: the whole name's index when the table holds it,
  // else the index of the part before the last "_" with the number read from the part after.
  // Throws "<base> does not exist in this uasset" when neither is in the table, and an error
  // naming the suffix when it is not a number.
  uint64_t getIndex(std::string_view name) const;
  // The entry of the name, or of the base string its reference resolves to. The view stays
  // valid until load() runs or this object dies.
  ByteView getEntry(std::string_view name) const;

  // The name at index; throws when index is not in the table. The view stays valid until
  // load() runs or this object dies.
  std::string_view nameAt(uint64_t index) const {
    require(index < entries_.size(), "name index ", index, " is not in this uasset's table of ",
            entries_.size(), " names");
    return entries_[static_cast<size_t>(index)].name;
  }
  // Whether getIndex(getName(reference)) gives the reference back, answered without a lookup:
  // the reference names the first entry of its string, and, for a numbered reference, no whole
  // name of the table could be mistaken for its text. Throws when the index is not in the
  // table.
  bool reencodes(uint64_t reference) const;
  // Entries in name-table order, appended names last. A string stored twice keeps both
  // entries; lookups by name find the first.
  const std::vector<NameEntry>& entries() const { return entries_; }

  const Bytes& header() const { return header_; }
  const Bytes& footer1() const { return footer1_; }
  const Bytes& footer2() const { return footer2_; }
  // The export's serial size and offset in footer1.
  uint64_t exportDataSize() const;
  uint64_t exportDataOffset() const;
  void setExportDataSize(uint64_t size);

 private:
  void reset();
  void appendName(std::string_view name, ByteView bytes);

  Bytes header_;
  Bytes footer1_;
  Bytes footer2_;
  // Storage behind the views of entries_: the loaded name table, appended entries, and the
  // UTF-8 form of names stored as UTF-16.
  Bytes nameTable_;
  std::deque<Bytes> appended_;
  std::deque<std::string> decodedNames_;
  std::vector<NameEntry> entries_;
  NameTable nameToIdx_;  // name -> index of its first entry
  // Per entry: 1 when it is the first entry of its string.
  std::vector<uint8_t> firstOfItsName_;
  // How many names end in "_" and a number as getName writes them ("X_0", "X_12").
  size_t numberedLookingNames_ = 0;
  auto nameOf() const {
    return [this](uint32_t i) { return entries_[i].name; };
  }
};

}  // namespace orvanta
