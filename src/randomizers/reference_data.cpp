/*
 * Turns reference JSON into typed values for two kinds of caller. The loading and field functions
 * go through require and throw at the first problem, while Lines appends a Finding and returns
 * null so that its caller can go on. Both sides judge a value's kind with the same valueAs
 * specializations, so a field that one reads the other accepts as well. Keys and the pointers that
 * Lines returns refer into the loaded JSON, which has to outlive them.
 */
#include "randomizers/reference_data.h"

#include "support/resources.h"
#include "support/utf8.h"

namespace orvanta {

ordered_json loadReference(std::string_view relativePath) {
  ordered_json data = readHjsonFile(get_filename(std::string(relativePath)));
  require(data.is_object(), relativePath, " does not hold an object");
  return data;
}

const ordered_json& referenceField(const ordered_json& data, std::string_view file,
                                   std::string_view key, std::string_view field) {
  const auto entry = data.find(key);
  require(entry != data.end(), file, " has no entry \"", key, "\" (for its field \"", field, "\")");
  return entryField(*entry, file, key, field);
}

const ordered_json& entryField(const ordered_json& entry, std::string_view file,
                               std::string_view key, std::string_view field) {
  require(entry.is_object(), file, ": entry \"", key, "\" is not an object");
  const auto value = entry.find(field);
  require(value != entry.end(), file, ": entry \"", key, "\" has no field \"", field, "\"");
  return *value;
}

template <>
std::optional<bool> valueAs<bool>(const ordered_json& value) {
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

template <>
std::optional<int64_t> valueAs<int64_t>(const ordered_json& value) {
  // True for signed and unsigned storage alike; a number written as 3.0 is stored as floating
  // point and gives nothing.
  if (!value.is_number_integer()) return std::nullopt;
  // Compared as unsigned, since the conversion below would turn a larger value negative:
  // 9223372036854775807 is read, 9223372036854775808 gives nothing.
  if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{INT64_MAX}) {
    return std::nullopt;
  }
  return value.get<int64_t>();
}

template <>
std::optional<std::string> valueAs<std::string>(const ordered_json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

template <>
std::string_view kindName<bool>() {
  return "a boolean";
}
template <>
std::string_view kindName<int64_t>() {
  return "an integer";
}
template <>
std::string_view kindName<std::string>() {
  return "a text";
}

std::string shown(const ordered_json& value) {
  std::string text = value.dump();
  constexpr size_t kLongest = 60;
  if (text.size() > kLongest) {
    // The limit counts bytes, so the cut goes through utf8CharacterStart to keep from splitting a
    // multi-byte character. The three dots come on top of the 60.
    text = text.substr(0, utf8CharacterStart(text, kLongest)) + "...";
  }
  return text;
}

Keys::Keys(const ordered_json* data) {
  // A file that could not be read leaves the map empty, so each lookup simply finds nothing.
  if (data == nullptr) return;
  map_.reserve(data->size());
  // The map holds views of the keys and pointers to the values, no copies: data must not gain or
  // lose members while this object is in use.
  for (const auto& [key, value] : data->items()) map_.emplace(key, &value);
}

void Lines::add(Finding::Level level, std::string_view key, std::string_view field,
                std::string_view problem) {
  std::string text(file_);
  if (!key.empty()) text.append(": \"").append(key).append("\"");
  if (!field.empty()) text.append(": ").append(field);
  text.append(": ").append(problem);
  out_.push_back({level, std::move(text)});
}

const ordered_json* Lines::field(const ordered_json& entry, std::string_view key,
                                 std::string_view name, std::string_view expected) {
  const auto it = entry.find(name);
  if (it == entry.end()) {
    error(key, name, "expected " + std::string(expected) + ", found nothing");
    return nullptr;
  }
  return &*it;
}

const ordered_json* Lines::entry(const Keys& keys, std::string_view key,
                                 std::string_view expected) {
  const ordered_json* found = keys.find(key);
  if (found == nullptr) {
    error(key, "", "expected an entry for " + std::string(expected) + ", found none");
    return nullptr;
  }
  // Null for a wrong kind as well as for a missing entry lets the caller skip both with one test,
  // the line being already written.
  if (!found->is_object()) {
    error(key, "", "expected an object, found " + shown(*found));
    return nullptr;
  }
  return found;
}

std::string firstAbilityMissing(std::string_view slot) {
  return message("expected an entry for the first ability of the job skill set ", slot,
                 ", found none");
}

}  // namespace orvanta
