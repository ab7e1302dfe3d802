// Rounding shared by every computed value of a run, and reading a whole number from a text.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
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

// A whole signed 64-bit number written in decimal, an optional "+" before it, and nothing else
// (no empty text, no value past the range clamped to its end). The seed on the command line
// and an option's number are read so.
inline std::optional<int64_t> parseWholeNumber(std::string_view text) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace orvanta
