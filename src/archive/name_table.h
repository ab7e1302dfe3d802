// A flat, open-addressing hash table from texts to entry positions, for the archive index:
// one allocation however many entries, no node per key. The table stores no texts; the
// caller names the key of a stored position through keyOf.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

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

}  // namespace orvanta
