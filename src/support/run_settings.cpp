#include "support/run_settings.h"

#include "support/numbers.h"

namespace orvanta {
namespace {

// The value of key as field kind K reads it; throws what a lookup of the key throws.
template <SettingKind K>
auto readSettingAs(const Settings& settings, std::string_view key) {
  if constexpr (K == SettingKind::kSwitch) {
    return settingSwitch(settings, key);
  } else if constexpr (K == SettingKind::kWholeNumber) {
    return settingInt(settings, key);
  } else if constexpr (K == SettingKind::kText) {
    return settingText(settings, key);
  } else {
    const std::string text = settingText(settings, key);
    const std::optional<int64_t> value = parseWholeNumber(text);
    require(value.has_value(), "setting \"", key, "\": \"", text, "\" is not a whole number");
    return *value;
  }
}

}  // namespace

RunSettings::RunSettings(const Settings& settings) {
  forEachField(*this, [&settings]<typename Field>(std::string_view key, Field& field) {
    try {
      field = Field(readSettingAs<Field::kKind>(settings, key));
    } catch (const Error& e) {
      field = Field::unreadable(e.what());
    }
  });
}

}  // namespace orvanta
