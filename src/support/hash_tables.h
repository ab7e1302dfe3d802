// Flat, open-addressing hash tables from texts to entry positions: one allocation however
// many entries, no node per key. The tables store no texts; the caller names the key of a
// stored position through keyOf.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <ranges>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace orvanta {

class NameTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Slot {
    uint32_t hash = 0;
    uint32_t first = kNone;  // kNone marks an empty slot
    uint32_t last = kNone;   // free for the caller (the base-name table keeps its chain's end)
  };

  // The slot holding key, or nullptr. keyOf(first) gives the key of a stored slot.
  template <typename KeyOf>
  const Slot* find(std::string_view key, const KeyOf& keyOf) const {
    if (slots_.empty()) return nullptr;
    const auto h = hashOf(key);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.first == kNone) return nullptr;
      if (s.hash == h && keyOf(s.first) == key) return &s;
    }
  }

  // The slot holding key, inserting {first = value, last = value} when it is new.
  template <typename KeyOf>
  Slot& findOrInsert(std::string_view key, uint32_t value, const KeyOf& keyOf, bool& inserted) {
    return findOrInsert(key, hashOf(key), value, keyOf, inserted);
  }
  // The same with the key's hash computed beforehand (hashOf).
  template <typename KeyOf>
  Slot& findOrInsert(std::string_view key, uint32_t h, uint32_t value, const KeyOf& keyOf,
                     bool& inserted) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.first == kNone) {
        s = Slot{h, value, value};
        ++count_;
        inserted = true;
        return s;
      }
      if (s.hash == h && keyOf(s.first) == key) {
        inserted = false;
        return s;
      }
    }
  }

  // Starts loading the slot where a key of hash h begins its probe. Inserting many keys with
  // their slots requested a few keys ahead hides the memory latency of a table far larger
  // than the cache.
  void prefetch(uint32_t h) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[h & mask_], 1);
  }

  static uint32_t hashOf(std::string_view key) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(key));
  }

  void reserve(size_t keys) {
    if (slots_.size() >= keys * 2) return;
    size_t size = 64;
    while (size < keys * 2) size *= 2;
    rehash(size);
  }
  size_t size() const { return count_; }

 private:
  void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }
  void rehash(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.first == kNone) continue;
      size_t i = s.hash & mask_;
      while (slots_[i].first != kNone) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// The leaner table of the archive index: one position a key, eight bytes a slot, zeroed pages
// for an empty table, and a hash cheaper than the standard one on paths.
class PositionTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Slot {
    uint32_t hash = 0;
    uint32_t stored = 0;  // position + 1; 0 marks an empty slot, so zeroed memory is empty

    bool empty() const { return stored == 0; }
    uint32_t value() const { return stored - 1; }
    // The caller may move a slot to another position of the same key.
    void set(uint32_t position) { stored = position + 1; }
  };

  // The slot holding key, or nullptr. keyOf(position) gives the key stored at a position.
  template <typename KeyOf>
  const Slot* find(std::string_view key, const KeyOf& keyOf) const {
    if (mask_ == 0) return nullptr;
    const auto h = hashOf(key);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.empty()) return nullptr;
      if (s.hash == h && keyOf(s.value()) == key) return &s;
    }
  }

  struct Keyed {
    uint32_t hash;  // hashOf the key
    uint32_t position;
  };
  // Inserts many keys (positions below kNone). They are taken in groups by the part of the table
  // where their probes start, so that each group's probes stay within a few cached kilobytes
  // however large the table; within a group the keys keep the order of keyed. keyOf(position) gives
  // the key of a position, and is called only to tell apart keys of the same hash. After each key,
  // done(position, slot, inserted) is called with the key's slot and whether it was new.
  template <typename Range, typename KeyOf, typename Done>
  void insertGrouped(const Range& keyed, const KeyOf& keyOf, const Done& done) {
    const auto count = static_cast<size_t>(std::ranges::size(keyed));
    reserve(count_ + count);
    constexpr unsigned kGroupBits = 8;
    const auto tableBits = static_cast<unsigned>(std::countr_zero(mask_ + 1));
    if (tableBits < kGroupBits + 4) {  // a small table: no need to group
      for (const Keyed& k : keyed) insertOne(k, keyOf, done);
      return;
    }
    const unsigned shift = tableBits - kGroupBits;
    std::array<size_t, (1u << kGroupBits) + 1> next{};
    for (const Keyed& k : keyed) ++next[((k.hash & mask_) >> shift) + 1];
    for (size_t g = 1; g < next.size(); ++g) next[g] += next[g - 1];
    const std::unique_ptr<Keyed[]> grouped(new Keyed[count]);
    for (const Keyed& k : keyed) grouped[next[(k.hash & mask_) >> shift]++] = k;
    // Each slot is requested a few keys ahead of its probe, to hide the memory latency.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) __builtin_prefetch(&slots_[grouped[i + kAhead].hash & mask_], 1);
      insertOne(grouped[i], keyOf, done);
    }
  }

  // A hash of short texts such as paths: 16 bytes a step through a 64 x 64 -> 128-bit
  // multiply whose halves are folded together, so that every input bit reaches the low bits
  // the table indexes by.
  static uint32_t hashOf(std::string_view key) {
    constexpr uint64_t k0 = 0x9e3779b97f4a7c15ull, k1 = 0xd6e8feb86659fd93ull,
                       k2 = 0xa0761d6478bd642full;
    const auto* p = reinterpret_cast<const uint8_t*>(key.data());
    const size_t n = key.size();
    uint64_t seed = k0 ^ n;
    uint64_t a = 0, b = 0;
    if (n <= 16) {
      if (n >= 4) {
        const size_t q = (n >> 3) << 2;  // 0 or 4: the four words overlap as needed
        a = (le::load(p, 4) << 32) | le::load(p + q, 4);
        b = (le::load(p + n - 4, 4) << 32) | le::load(p + n - 4 - q, 4);
      } else if (n > 0) {
        a = (uint64_t{p[0]} << 16) | (uint64_t{p[n >> 1]} << 8) | p[n - 1];
      }
    } else {
      size_t left = n;
      const uint8_t* at = p;
      while (left > 16) {
        seed = fold(le::load(at, 8) ^ k1, le::load(at + 8, 8) ^ seed);
        at += 16, left -= 16;
      }
      // The last 16 bytes of the key, overlapping bytes already taken when it is shorter.
      a = le::load(at + left - 16, 8);
      b = le::load(at + left - 8, 8);
    }
    return static_cast<uint32_t>(fold(k2 ^ n, fold(a ^ k1, b ^ seed)));
  }

  // Sizes the table for keys keys without growing; a new table starts empty.
  void reserve(size_t keys) {
    if (mask_ != 0 && mask_ + 1 >= keys * 2) return;
    size_t size = 64;
    while (size < keys * 2) size *= 2;
    rehash(size);
  }
  size_t size() const { return count_; }

 private:
  __extension__ typedef unsigned __int128 Wide;
  static uint64_t fold(uint64_t x, uint64_t y) {
    const Wide product = static_cast<Wide>(x) * y;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
  }

  template <typename KeyOf, typename Done>
  void insertOne(const Keyed& k, const KeyOf& keyOf, const Done& done) {
    if ((count_ + 1) * 2 > mask_ + 1) grow();
    for (size_t i = k.hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.empty()) {
        s.hash = k.hash;
        s.set(k.position);
        ++count_;
        done(k.position, s, true);
        return;
      }
      if (s.hash == k.hash && keyOf(s.value()) == keyOf(k.position)) {
        done(k.position, s, false);
        return;
      }
    }
  }

  struct Free {
    void operator()(Slot* p) const { std::free(p); }
  };

  void grow() { rehash(mask_ == 0 ? 64 : (mask_ + 1) * 2); }
  // calloc: a large table comes as fresh zero pages, with no pass to clear it.
  void rehash(size_t size) {
    std::unique_ptr<Slot[], Free> slots(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!slots) throw std::bad_alloc();
    const size_t mask = size - 1;
    for (size_t j = 0; mask_ != 0 && j <= mask_; ++j) {
      const Slot& s = slots_[j];
      if (s.empty()) continue;
      size_t i = s.hash & mask;
      while (!slots[i].empty()) i = (i + 1) & mask;
      slots[i] = s;
    }
    slots_ = std::move(slots);
    mask_ = mask;
  }

  std::unique_ptr<Slot[], Free> slots_;
  size_t mask_ = 0;  // table size - 1; 0 while there is no table
  size_t count_ = 0;
};

}  // namespace orvanta
