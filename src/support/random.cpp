/*
 * Turns raw 64-bit engine outputs into bounded integers, reals and weighted picks, checking
 * arguments before the engine advances. uniformRange draws through uniformInt and weightedIndex
 * through real, so changing how many outputs either takes shifts the later draws of a seeded run.
 * rng() holds the generator that its callers share.
 */
#include "support/random.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvanta {

int64_t Random::uniformInt(int64_t a, int64_t b) {
  require(a <= b, "empty integer range [" + std::to_string(a) + ", " + std::to_string(b) + "]");
  const uint64_t span = static_cast<uint64_t>(b) - static_cast<uint64_t>(a);
  // A span of 5 has 61 leading zeros, which gives mask 7, so 6 and 7 are drawn again; span 0 is
  // handled apart because a shift by 64 is undefined.
  const uint64_t mask = span == 0 ? 0 : ~uint64_t{0} >> std::countl_zero(span);
  uint64_t v;
  do {
    v = next() & mask;
  } while (v > span);
  // Modular arithmetic in 64 bits gives a + v for every a, v within the range.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + v);
}

int64_t Random::uniformRange(int64_t a, int64_t b) {
  require(a < b, "empty integer range [" + std::to_string(a) + ", " + std::to_string(b) + ")");
  return uniformInt(a, b - 1);
}

double Random::real() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Random::uniform(double a, double b) {
  // Finite ends can still lie too far apart: from -1e308 to 1e308 the difference overflows to
  // infinity.
  require(std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a),
          "real range bounds must be finite");
  require(a <= b, "empty real range");
  const double unit = static_cast<double>(next() >> 11) / 9007199254740991.0;  // 2^53 - 1
  return std::clamp(a + (b - a) * unit, a, b);
}

size_t Random::weightedIndex(std::span<const double> weights) {
  require(!weights.empty(), "weighted choice from an empty list");
  double total = 0;
  for (const double w : weights) {
    require(std::isfinite(w) && w >= 0, "weights must be finite and not negative");
    total += w;
  }
  require(std::isfinite(total), "weights sum to infinity");
  require(total > 0, "weighted choice with every weight zero");
  const double r = real() * total;
  double cumulative = 0;
  size_t lastPositive = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    // Skipping zeros keeps lastPositive, the fallback result, on an index that may be chosen.
    if (weights[i] <= 0) continue;
    cumulative += weights[i];
    lastPositive = i;
    if (r < cumulative) return i;
  }
  // r < total, and the running sum reaches total in the same order of additions; this is only a
  // guard against rounding.
  return lastPositive;
}

Random& rng() {
  static Random generator([] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }());
  return generator;
}

}  // namespace orvanta
