#include "formats/name_reference.h"

#include <charconv>

namespace orvanta {

std::string NameReference::text(std::string_view base, uint64_t number) {
  std::string out(base);
  if (number != 0) {
    char suffix[kMaxSuffixChars];
    out.append(suffix, writeSuffix(suffix, number));
  }
  return out;
}

size_t NameReference::writeSuffix(char* out, uint64_t number) {
  out[0] = kSeparator;
  const auto [end, error] = std::to_chars(out + 1, out + kMaxSuffixChars, number - 1);
  (void)error;  // the room holds every 64-bit number
  return static_cast<size_t>(end - out);
}

NameReference::Split NameReference::split(std::string_view name) {
  const size_t cut = name.rfind(kSeparator);
  if (cut == std::string_view::npos) return {std::string_view(), name};
  return {name.substr(0, cut), name.substr(cut + 1)};
}

std::optional<uint64_t> NameReference::numberOfSuffix(std::string_view suffix) {
  if (suffix.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : suffix) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kLargestSuffix) return std::nullopt;
  }
  return value + 1;
}

bool NameReference::looksNumbered(std::string_view name) {
  const size_t cut = name.rfind(kSeparator);
  if (cut == std::string_view::npos) return false;
  const std::string_view digits = name.substr(cut + 1);
  if (digits.size() > 1 && digits[0] == '0') return false;
  return numberOfSuffix(digits).has_value();
}

}  // namespace orvanta
