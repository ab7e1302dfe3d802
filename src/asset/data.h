// DATA: the data table codec, base of every game table class. It extracts a table's package
// pair through the ROM, decodes the .uexp into rows of property records, offers typed
// accessors that read a value of a record or patch it in place, and rebuilds both files and
// hands them back to the ROM. Every byte it does not change is written back as it was read.
// The .uexp's bytes are held once, by the table, as the storage its rows view.
//
// .uexp layout: the table header (formats/table_header.h), carried over but for the row count
// it gives, the rows, and a footer carried over. A row: the name reference
// (formats/name_reference.h) of its name, its property records (formats/property_tag.h), the
// reference of "None".
//
// The codec is written in three files: table.cpp (Row and Table, the containers),
// data_decode.cpp (loadTable: rows and records measured by type) and data.cpp (the typed
// accessors, rebuilding and writing back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/rom.h"
#include "asset/file.h"
#include "asset/uasset.h"
#include "formats/name_reference.h"
#include "formats/property_tag.h"
#include "formats/table_header.h"
#include "support/bytes.h"

namespace orvanta {

// One row: an ordered mapping from property name to property record, the records kept back to
// back as the table writes them. A row is a value: copying it copies its records, and a row
// of a table may be replaced wholesale by another row of the same table.
//
// A row decoded by a table does not copy its records: it views its own stretch of the .uexp
// that the table holds, which no other row shares, and patches land there. Copying or
// moving such a row out gives the new row storage of its own, so nothing outside the table
// ever views the table's copy; replacing a record with one of another length does the same.
//
// Property names are views into the storage of the DATA that decoded the row; a row is valid
// while that table lives.
class Row {
 public:
  Row() = default;
  Row(const Row& other);
  Row& operator=(const Row& other);
  Row(Row&& other);
  Row& operator=(Row&& other);
  ~Row() = default;

  size_t size() const { return count_; }
  std::string_view name(size_t i) const { return slot(i).name; }
  std::span<uint8_t> record(size_t i);
  ByteView record(size_t i) const;
  // Position of the property, or nothing when the row has none. Throws when the row holds the
  // name more than once (the table keeps such records, but no lookup can choose among them).
  std::optional<size_t> find(std::string_view name) const;
  // The record of the property; throws when it is missing or repeated.
  std::span<uint8_t> at(std::string_view name);
  ByteView at(std::string_view name) const;
  // Replaces the record at position i by bytes of any length.
  void replace(size_t i, ByteView record);
  // The records back to back.
  ByteView bytes() const { return ByteView(bytes_, size_); }

  // Same records under the same names, in the same order.
  bool operator==(const Row& other) const;

 private:
  friend class DATA;
  struct Slot {
    std::string_view name;
    uint32_t offset = 0;
    uint32_t size = 0;
    bool operator==(const Slot& other) const = default;
  };
  struct Storage {
    Bytes bytes;
    std::vector<Slot> slots;
  };

  const Slot& slot(size_t i) const;
  std::span<const Slot> slots() const { return {slots_, count_}; }
  // Whether the row views the .uexp that the decoding table holds.
  bool views() const { return own_ == nullptr && bytes_ != nullptr; }
  // Gives the row storage of its own holding bytes and slots.
  void adopt(ByteView bytes, std::span<const Slot> slots);

  // The records and slots: the table's (a viewing row) or own_'s.
  uint8_t* bytes_ = nullptr;
  Slot* slots_ = nullptr;
  uint32_t size_ = 0;
  uint32_t count_ = 0;
  std::unique_ptr<Storage> own_;
};

// The rows of a table in file order, with lookup by row name. Rows are never added or
// removed; a row's name is fixed, its mapping may be replaced.
class Table {
 public:
  struct Entry {
    Entry(std::string_view name_, uint64_t reference_) : name(name_), reference(reference_) {}
    // A view into the table's storage; a numbered row name's text lasts until loadTable runs
    // again.
    const std::string_view name;
    const uint64_t reference;  // the name reference the row name was read from
    Row row;
  };
  using iterator = std::vector<Entry>::iterator;
  using const_iterator = std::vector<Entry>::const_iterator;

  size_t size() const { return rows_.size(); }
  iterator begin() { return rows_.begin(); }
  iterator end() { return rows_.end(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }

  // The row, or nullptr when the table has none of that name. Throws when the table holds
  // the name more than once.
  Row* find(std::string_view name);
  const Row* find(std::string_view name) const;
  // The row; throws when it is missing or repeated.
  Row& at(std::string_view name);
  const Row& at(std::string_view name) const;

 private:
  friend class DATA;
  std::vector<Entry> rows_;
  // Open addressing over row positions, built on the first lookup: decoding and rebuilding
  // never need it. A slot holds the position of the first row of its name, plus 1 (0 when
  // empty); the kRepeated bit marks a name the table holds more than once.
  static constexpr uint32_t kRepeated = 0x80000000u;
  mutable std::vector<uint32_t> index_;
  mutable bool indexed_ = false;
};

class DATA {
 public:
  // The smallest row: its name and the terminator.
  static constexpr size_t kEmptyRowSize = 2 * NameReference::kEncodedSize;

  // Prints "Loading data from <fileName>" to out, extracts "<fileName>.uasset" and
  // "<fileName>.uexp" through the ROM and decodes them, keeping the bytes the ROM hands over.
  // Throws Error when a file is missing or malformed; "<type> not yet included!" and
  // "<element type> not yet included in arrays!" name a type the codec cannot measure.
  DATA(ROM& rom, std::string fileName, std::ostream& out = std::cout);
  virtual ~DATA() = default;
  DATA(const DATA&) = delete;
  DATA& operator=(const DATA&) = delete;

  ROM& rom;  // not owned; outlives the table
  const std::string fileName;
  UASSET uasset;
  Table table;

  // Decodes the bytes of a .uexp into table (the constructor does so with the extracted file)
  // and keeps them as the storage the rows view. Rows of the previous decoding and their
  // storage are dropped; copies of them stay valid. On failure the table is left empty.
  void loadTable(Bytes uexp);

  // The size bytes of record at offset, unsigned little-endian; throws when out of range.
  static uint64_t readOffset(ByteView record, size_t offset, size_t size = 1);

  // Typed accessors. Each looks the record up by row and property name (a missing or repeated
  // one fails), checks its type, and that it has array index 0 and no property GUID (the
  // fixed offsets below assume both), then reads or writes in place.
  uint64_t readInt(std::string_view row, std::string_view property) const;
  // value must lie in [-2147483648, 2147483647).
  void patchInt(std::string_view row, std::string_view property, int64_t value);
  std::string readName(std::string_view row, std::string_view property) const;
  void patchName(std::string_view row, std::string_view property, std::string_view name);
  bool readBool(std::string_view row, std::string_view property) const;
  void patchBool(std::string_view row, std::string_view property, bool value);
  // Size 1: the byte; size 8: the raw enumerator reference; any other size: nothing.
  // A record of another type fails with "<type> rather than ByteProperty".
  std::optional<uint64_t> readByte(std::string_view row, std::string_view property) const;
  // Size 1: value up to 255; size 8: any value; any other size: nothing is written.
  void patchByte(std::string_view row, std::string_view property, uint64_t value);
  // Elements of an IntProperty or NameProperty array (names as raw references); other element
  // types fail with "<element type> not yet included!".
  std::vector<uint64_t> readArray(std::string_view row, std::string_view property) const;
  // Writes values[i] into slot i; values beyond the slots are ignored. Fails, writing nothing,
  // when fewer values than slots are given or a value does not fit its slot.
  void patchArray(std::string_view row, std::string_view property,
                  std::span<const uint64_t> values);

  // The .uexp rebuilt from the header, the rows (names re-encoded with getIndex) and the
  // footer. Throws when the last loadTable failed or the table was released.
  Bytes buildTable() const;
  // buildTable, then sets the export's serial size, rebuilds the .uasset and hands both files
  // to the ROM, which marks a file changed only when its bytes differ.
  void update();
  // Drops the rows and the .uexp's bytes, for a table that was written back (update) and is
  // not read again: a run then holds each table's bytes once, in the ROM when they changed.
  // Reading or rebuilding the table afterwards fails, naming it.
  void release();
  // update, then release; what only lookups use is dropped before the files are rebuilt, so
  // that less is held beside the rebuilt bytes. The table cannot be read afterwards, also when
  // rebuilding fails.
  void writeBack();

 protected:
  // The record of the property after the checks of the typed accessors, for the accessors of
  // derived tables. The position lets them replace the record (Row::replace).
  struct Located {
    Row& row;
    size_t index;
    std::span<uint8_t> record;
  };
  Located locate(std::string_view row, std::string_view property, std::string_view type);
  ByteView locate(std::string_view row, std::string_view property, std::string_view type) const;

 private:
  // The text of a name reference; the view lives as long as this table.
  std::string_view resolve(uint64_t reference);
  // The row and position of the property; throws, naming the table, when either is missing
  // or repeated.
  std::pair<const Row*, size_t> find(std::string_view row, std::string_view property) const;
  // The checks of the typed accessors.
  void check(ByteView record, std::string_view row, std::string_view property,
             std::string_view type) const;
  // The end of the record that starts at start, by its type; throws when it cannot be
  // measured.
  size_t measure(ByteView data, size_t start);
  size_t walkUsual(ByteView data, size_t at, size_t first, bool& ended);
  // Whether the row whose records start at first is laid out like the shape row (see
  // shape_); gives the end of its terminator, or 0 when it is not.
  size_t sameShape(ByteView data, size_t first) const;
  // Takes the row just decoded, record by record, as the shape later rows are matched to.
  void takeShape(ByteView data, size_t first, size_t firstSlot, size_t end);

  // The last row whose every record took the quick measure. Its records' tags tell their
  // lengths: a later row whose tags hold the same bytes has records of the same lengths
  // under the same names, and takes the shape row's slots.
  struct Shape {
    bool valid = false;
    size_t first = 0;      // where its records start
    size_t firstSlot = 0;  // its first slot in slots_
    size_t length = 0;     // of its records, without the terminator
    // Per record, the bytes of the tag that decide its length; kBoolTag for a boolean,
    // whose tag holds its value.
    std::vector<uint8_t> compared;
  };
  Shape shape_;

  // The text of a row name; that of a numbered one is kept until the next loadTable.
  std::string_view rowName(uint64_t reference);

  // The .uexp as loadTable decoded it; the table's rows view their records in it (see Row).
  // Its header (TableHeader::kEncodedSize bytes) and footer are written back from it as they are.
  Bytes source_;
  // Where the footer starts in source_.
  size_t footerAt_ = 0;
  // Whether the last loadTable succeeded; a table that failed to decode is never rebuilt.
  bool loaded_ = false;
  // Whether release() ran, or writeBack() began, since the last loadTable.
  bool released_ = false;
  // buildTable without its check.
  Bytes rebuild() const;
  // The same bytes as rebuild(), built inside source_'s own storage and handed out, so that
  // the file is not held twice; the rows view nothing afterwards and the table must be
  // released. Copies as rebuild() does when the result would not fit source_'s capacity.
  Bytes rebuildInPlace();
  // The name reference a row's name is written as.
  uint64_t writtenReference(const Table::Entry& entry) const;
  // update without its check; rebuilding in place when the table is released afterwards.
  void writeFiles(bool inPlace = false);
  // Drops the slots and the lookup tables, and marks the table released.
  void dropLookups();
  // Drops what only decoding uses (the row slot positions, the name kinds, the shape), once
  // the rows stand.
  void dropDecodingState();
  // The slots of the viewing rows: each row's own, or those of the row whose shape it shares.
  std::vector<Row::Slot> slots_;
  // Per row, where its slots start in slots_.
  std::vector<uint32_t> rowSlots_;
  // Texts of numbered row names, in blocks that never move.
  std::vector<std::unique_ptr<char[]>> rowNameBlocks_;
  char* rowNameNext_ = nullptr;
  size_t rowNameLeft_ = 0;
  // Texts of numbered property names met while decoding, by reference.
  std::deque<std::string> numberedNames_;
  std::unordered_map<uint64_t, std::string_view> numberedByRef_;
  // What a name reference stands for to the codec, remembered per name-table index while
  // decoding.
  PropertyKind kindOf(uint64_t reference);
  PropertyKind classify(uint64_t reference);
  std::vector<PropertyKind> kinds_;
};

}  // namespace orvanta
