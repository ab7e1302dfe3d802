/*
 * Each getter finds its key through the one private lookup, checks the stored JSON type and only
 * then copies the value out, so a setting of the wrong type ends in an error that names its key.
 */
#include "support/settings.h"

namespace orvanta {
namespace {

const ordered_json& setting(const Settings& settings, std::string_view key) {
  require(settings.is_object(), "the settings are not a mapping");
  const auto it = settings.find(key);
  require(it != settings.end(), "the settings have no key \"", key, "\"");
  // The reference points into settings, so it holds only while that mapping lives unchanged.
  return *it;
}

}  // namespace

bool settingSwitch(const Settings& settings, std::string_view key) {
  const ordered_json& value = setting(settings, key);
  require(value.is_boolean(), "setting \"", key, "\" is not a switch");
  return value.get<bool>();
}

int64_t settingInt(const Settings& settings, std::string_view key) {
  const ordered_json& value = setting(settings, key);
  // A number stored as 3.0 is floating-point and is refused, not rounded.
  require(value.is_number_integer(), "setting \"", key, "\" is not a whole number");
  return value.get<int64_t>();
}

std::string settingText(const Settings& settings, std::string_view key) {
  const ordered_json& value = setting(settings, key);
  require(value.is_string(), "setting \"", key, "\" is not a text");
  return value.get<std::string>();
}

}  // namespace orvanta
