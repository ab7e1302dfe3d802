// The reference data files beside the program (json/ability.json, json/chests.json, ...): what
// the game's tables do not say about treasure slots, skill sets, capture skills and weapons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// How runs and `check` word a slot of the skill set shuffle that is no job skill set: the
// set table lacks the row ("AbilitySetData: "<slot>": " + kSetRowMissing), or the ability
// file lacks the entry of the row's first ability ("<file>: "<ability>": " +
// firstAbilityMissing(slot)).
inline constexpr std::string_view kSetRowMissing = "expected this job skill set row, found none";
std::string firstAbilityMissing(std::string_view slot);

}  // namespace orvanta
