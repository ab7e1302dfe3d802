// The row and table containers of DATA.
#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "asset/data.h"
#include "support/utf8.h"

namespace orvanta {

// Row

Row::Row(const Row& other) { adopt(other.bytes(), other.slots()); }

Row& Row::operator=(const Row& other) {
  if (this != &other) adopt(other.bytes(), other.slots());
  return *this;
}

// Leaves the work to move assignment, which allocates, and so can throw, when the source is a
// view.
Row::Row(Row&& other) { *this = std::move(other); }

Row& Row::operator=(Row&& other) {
  if (this == &other) return *this;
  // No storage of its own but a non-null byte pointer marks a row that views its table's storage.
  // Such a source is copied and keeps its view, so it is not emptied by the move.
  if (other.own_ == nullptr && other.bytes_ != nullptr) {
    adopt(other.bytes(), other.slots());  // a viewing row's records stay in its table
    return *this;
  }
  // The storage moves whole, so the views into it stay valid.
  own_ = std::move(other.own_);
  // Clearing the source's pointers and sizes leaves it an empty row instead of one that points
  // into storage it gave away.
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
  // The copy is complete before own_ lets go of the old storage, so the arguments may view this
  // row's own bytes, and a failed allocation leaves the row unchanged.
  auto storage = std::make_unique<Storage>(
      Storage{Bytes(bytes.begin(), bytes.end()), std::vector<Slot>(slots.begin(), slots.end())});
  own_ = std::move(storage);
  bytes_ = own_->bytes.data();
  slots_ = own_->slots.data();
  size_ = static_cast<uint32_t>(own_->bytes.size());
  count_ = static_cast<uint32_t>(own_->slots.size());
}

// Compares contents, so a viewing row and an owning row with the same bytes and slots are equal.
bool Row::operator==(const Row& other) const {
  const ByteView mine = bytes(), theirs = other.bytes();
  const std::span<const Slot> mySlots = slots(), theirSlots = other.slots();
  return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end()) &&
         std::equal(mySlots.begin(), mySlots.end(), theirSlots.begin(), theirSlots.end());
}

const Row::Slot& Row::slot(size_t i) const {
  if (i >= count_) throw std::out_of_range("no record " + std::to_string(i) + " in the row");
  return slots_[i];
}

// Writes through the span land in the row's current storage, which for a viewing row is the
// table's. The span cannot change the record's length; replace() does that.
std::span<uint8_t> Row::record(size_t i) {
  const Slot& s = slot(i);
  return std::span<uint8_t>(bytes_ + s.offset, s.size);
}

ByteView Row::record(size_t i) const {
  const Slot& s = slot(i);
  return ByteView(bytes_ + s.offset, s.size);
}

// Scans on after a match so that a repeated name throws instead of resolving to its first record;
// a missing name gives nullopt.
std::optional<size_t> Row::find(std::string_view name) const {
  std::optional<size_t> found;
  for (size_t i = 0; i < count_; ++i) {
    if (slots_[i].name != name) continue;
    require(!found, "the row holds property ", shownName(name), " more than once");
    found = i;
  }
  return found;
}

std::span<uint8_t> Row::at(std::string_view name) {
  const std::optional<size_t> i = find(name);
  require(i.has_value(), "the row has no property ", shownName(name));
  return record(*i);
}

ByteView Row::at(std::string_view name) const {
  const std::optional<size_t> i = find(name);
  require(i.has_value(), "the row has no property ", shownName(name));
  return record(*i);
}

// Builds new storage with record i swapped for the given bytes, so a viewing row becomes an owning
// one and its table's bytes stay untouched. The given bytes may come from this row, since the old
// storage is released last. Spans into storage the row owned dangle afterwards.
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
  // Signed, because a shorter record moves the later ones back. With records of 4, 4 and 8 bytes,
  // replacing the second by 6 bytes gives a total of 18 and grown = 2, so the third moves from
  // offset 8 to 10. This relies on slots standing in offset order.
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

// The first call builds a hash index with linear probing, even on a const table, and later calls
// reuse it while indexed_ is set. An index slot holds 0 when free, else the row's position plus 1,
// with the kRepeated bit added for a name met again.
const Row* Table::find(std::string_view name) const {
  const auto nameAt = [this](uint32_t slot) { return rows_[(slot & ~kRepeated) - 1].name; };
  if (!indexed_) {
    // A power of two lets the mask stand in for a modulo. At least half the slots stay free, which
    // ends the probe loops: 8 rows get 16 slots, 9 rows get 32.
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
        // A repeated row gets no slot of its own; the first row's slot is flagged, so building
        // succeeds and the error comes when that name is looked up.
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
    require((slot & kRepeated) == 0, "the table holds row ", shownName(name), " more than once");
    // The flag is known to be clear here, so subtracting 1 gives the row's position without
    // masking.
    return &rows_[slot - 1].row;
  }
}

Row* Table::find(std::string_view name) {
  return const_cast<Row*>(static_cast<const Table&>(*this).find(name));
}

const Row& Table::at(std::string_view name) const {
  const Row* row = find(name);
  require(row != nullptr, "the table has no row ", shownName(name));
  return *row;
}

Row& Table::at(std::string_view name) {
  return const_cast<Row&>(static_cast<const Table&>(*this).at(name));
}

}  // namespace orvanta
