// Rounding shared by every computed value of a run, and the one reading of a whole number
// that options and settings texts are given in.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The nearest whole number, halves to the even one (0.5 to 0, 1.5 and 2.5 to 2, -1.5 to -2).
// NaN stays NaN; callers check the range of what they convert.
inline double roundHalfToEven(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  if (rest < 0.5 || (rest == 0.5 && std::fmod(below, 2.0) == 0.0)) return below;
  return below + 1;
}

// A whole number written in decimal: an optional sign ("+" or "-") and one or more digits,
// nothing before or after them, lying from min to max. Nothing for any other text (an empty
// one, "0x2", " 2", "+-5", a value past the range).
inline std::optional<int64_t> parseWholeNumber(std::string_view text, int64_t min = INT64_MIN,
                                               int64_t max = INT64_MAX) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars takes a "-" but no "+"; one sign only, so "+-5" stays no number.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || end != last || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// Why text is refused as a whole number from min to max, in the wording every option shares.
// (Appended piece by piece: g++ 12 at -O3 takes a literal + std::string for an overlapping copy
// and warns, -Wrestrict, in the release builds.)
inline std::string notAWholeNumber(std::string_view text, int64_t min = INT64_MIN,
                                   int64_t max = INT64_MAX) {
  std::string message = "\"";
  message += text;
  message += "\" is no whole number from ";
  message += std::to_string(min);
  message += " to ";
  message += std::to_string(max);
  return message;
}

}  // namespace orvanta
