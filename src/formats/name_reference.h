// The name reference: how both files of a package pair refer to a name, as one 64-bit
// little-endian value.
//
//   bits 0-31   index of a string in the .uasset's name table
//   bits 32-63  number: 0 for the string itself, n > 0 for the string followed by "_" and the
//               decimal form of n - 1
//
// The numbered-name rule works back from text: a name that is not in the table as a whole is
// split at its last "_"; the part before is the string, the part after the number - 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

struct NameReference {
  static constexpr size_t kEncodedSize = 8;
  static constexpr uint64_t kIndexMask = 0xFFFFFFFFu;
  static constexpr char kSeparator = '_';
  // The largest suffix: its number, suffix + 1, must fit in the upper 32 bits.
  static constexpr uint64_t kLargestSuffix = UINT32_MAX - 1;
  // Room that writeSuffix needs: the separator and the digits of any 64-bit number.
  static constexpr size_t kMaxSuffixChars = 21;

  static constexpr uint64_t indexOf(uint64_t reference) { return reference & kIndexMask; }
  static constexpr uint64_t numberOf(uint64_t reference) { return reference >> 32; }
  static constexpr uint64_t make(uint64_t index, uint64_t number) { return (number << 32) | index; }

  // The text of a reference to base with number: base itself for number 0.
  static std::string text(std::string_view base, uint64_t number);
  // Writes "_" and the digits of number - 1 (number > 0) to out; returns the characters
  // written, at most kMaxSuffixChars.
  static size_t writeSuffix(char* out, uint64_t number);

  struct Split {
    std::string_view base;    // before the last "_"; empty when the name holds none
    std::string_view suffix;  // after it; the whole name when it holds none
  };
  static constexpr Split split(std::string_view name) {
    const size_t cut = name.rfind(kSeparator);
    if (cut == std::string_view::npos) return {std::string_view(), name};
    return {name.substr(0, cut), name.substr(cut + 1)};
  }
  // The number a suffix stands for (the suffix + 1), or nothing when the suffix is not a
  // decimal integer of at most kLargestSuffix. Leading zeros are accepted.
  static constexpr std::optional<uint64_t> numberOfSuffix(std::string_view suffix) {
    if (suffix.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : suffix) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > kLargestSuffix) return std::nullopt;
    }
    return value + 1;
  }
  // Whether the name ends in "_" and a number exactly as text() writes one: digits without a
  // leading zero (but "0" itself), at most kLargestSuffix.
  static constexpr bool looksNumbered(std::string_view name) {
    const size_t cut = name.rfind(kSeparator);
    if (cut == std::string_view::npos) return false;
    const std::string_view digits = name.substr(cut + 1);
    if (digits.size() > 1 && digits[0] == '0') return false;
    return numberOfSuffix(digits).has_value();
  }
};

}  // namespace orvanta
