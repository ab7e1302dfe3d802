// The reference data files beside the program (json/ability.json, json/chests.json, ...): what
// the game's tables do not say about treasure slots, skill sets, capture skills and weapons.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/error.h"
#include "support/hjson.h"

namespace orvanta {

// Reads the file that relativePath names ("json/chests.json"), found through get_filename,
// whole into an ordered mapping with its keys in file order. Throws an Error naming the file
// when it cannot be opened or parsed, or does not hold an object.
ordered_json loadReference(std::string_view relativePath);

// The field of a reference entry; throws an Error naming the file, the key and the field
// when the entry or the field is missing.
const ordered_json& referenceField(const ordered_json& data, std::string_view file,
                                   std::string_view key, std::string_view field);

// The field of an entry already found (the value of key in file); throws an Error naming the
// file, the key and the field when the entry is no object or the field is missing.
const ordered_json& entryField(const ordered_json& entry, std::string_view file,
                               std::string_view key, std::string_view field);

// How a field of each kind is read, by runs and by `check` alike: the value, or nothing when
// the field holds another kind. A whole number is an integer only when it fits 64 signed bits.
template <class T>
std::optional<T> valueAs(const ordered_json& value);
template <>
std::optional<bool> valueAs<bool>(const ordered_json& value);
template <>
std::optional<int64_t> valueAs<int64_t>(const ordered_json& value);
template <>
std::optional<std::string> valueAs<std::string>(const ordered_json& value);

// How messages name each kind: "a boolean", "an integer", "a text".
template <class T>
std::string_view kindName();
template <>
std::string_view kindName<bool>();
template <>
std::string_view kindName<int64_t>();
template <>
std::string_view kindName<std::string>();

// The field of an entry already found (the value of key in file), read as T; throws an Error
// naming the file, the key and the field when the field is missing or of another kind.
template <class T>
T entryValue(const ordered_json& entry, std::string_view file, std::string_view key,
             std::string_view field) {
  const std::optional<T> value = valueAs<T>(entryField(entry, file, key, field));
  require(value.has_value(), file, ": field \"", field, "\" of \"", key, "\" is not ",
          kindName<T>());
  return *value;
}

// The field of the entry key of data, read as T; throws like referenceField and entryValue.
template <class T>
T referenceValue(const ordered_json& data, std::string_view file, std::string_view key,
                 std::string_view field) {
  const auto entry = data.find(key);
  require(entry != data.end(), file, " has no entry \"", key, "\" (for its field \"", field, "\")");
  return entryValue<T>(*entry, file, key, field);
}

// ---------------------------------------------------------------- check lines

// What `check` finds in the reference data: one line each.
struct Finding {
  // An error makes a run fail or misbehave; a warning only makes the logs poorer, or names
  // data that no run will use.
  enum class Level { error, warning };
  Level level;
  std::string text;
  bool operator==(const Finding&) const = default;
};

// A JSON value as a check line shows what it found: its text, cut to a readable length.
std::string shown(const ordered_json& value);

// Words as a check line lists them: "a, b, c".
template <typename Words>
std::string listed(const Words& words) {
  std::string out;
  for (const std::string_view w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

template <size_t N>
bool oneOf(const std::array<std::string_view, N>& words, std::string_view word) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

// The entries of a file by key. (An ordered mapping finds a key by walking its members.)
class Keys {
 public:
  explicit Keys(const ordered_json* data);
  const ordered_json* find(std::string_view key) const {
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
  }
  bool contains(std::string_view key) const { return map_.contains(key); }

 private:
  std::unordered_map<std::string_view, const ordered_json*> map_;
};

// Collects the check lines of one file.
class Lines {
 public:
  Lines(std::vector<Finding>& out, std::string_view file) : out_(out), file_(file) {}

  std::string_view file() const { return file_; }

  // "<file>: "<key>": <field>: <problem>", the key and the field left out when empty.
  void add(Finding::Level level, std::string_view key, std::string_view field,
           std::string_view problem);
  void error(std::string_view key, std::string_view field, std::string_view problem) {
    add(Finding::Level::error, key, field, problem);
  }
  void warning(std::string_view key, std::string_view field, std::string_view problem) {
    add(Finding::Level::warning, key, field, problem);
  }

  // The field of an object entry, or nothing (reported as expected, found nothing).
  const ordered_json* field(const ordered_json& entry, std::string_view key, std::string_view name,
                            std::string_view expected);
  // The field read as T, or nothing (reported as expected that kind, found nothing or what
  // it holds).
  template <class T>
  std::optional<T> typed(const ordered_json& entry, std::string_view key, std::string_view name) {
    const ordered_json* value = field(entry, key, name, kindName<T>());
    if (value == nullptr) return std::nullopt;
    std::optional<T> read = valueAs<T>(*value);
    if (!read) {
      error(key, name, "expected " + std::string(kindName<T>()) + ", found " + shown(*value));
    }
    return read;
  }
  // The entry of key as an object, or null (reported) when it is missing or no object.
  const ordered_json* entry(const Keys& keys, std::string_view key, std::string_view expected);

 private:
  std::vector<Finding>& out_;
  std::string_view file_;
};

// How runs and `check` word a slot of the skill set shuffle that is no job skill set: the
// set table lacks the row ("AbilitySetData: "<slot>": " + kSetRowMissing), or the ability
// file lacks the entry of the row's first ability ("<file>: "<ability>": " +
// firstAbilityMissing(slot)).
inline constexpr std::string_view kSetRowMissing = "expected this job skill set row, found none";
std::string firstAbilityMissing(std::string_view slot);

}  // namespace orvanta
