// Rounding shared by every computed value of a run.
#pragma once

#include <cmath>

namespace orvanta {

// The nearest whole number, halves to the even one (0.5 to 0, 1.5 and 2.5 to 2, -1.5 to -2).
// NaN stays NaN; callers check the range of what they convert.
inline double roundHalfToEven(double x) {
  const double below = std::floor(x);
  const double rest = x - below;
  if (rest < 0.5 || (rest == 0.5 && std::fmod(below, 2.0) == 0.0)) return below;
  return below + 1;
}

}  // namespace orvanta
