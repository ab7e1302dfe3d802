// The pseudo-random generator: one per process (rng()), the same sequence for a seed on every
// compiler and platform. The engine is std::mt19937_64, whose output the C++ standard fixes;
// every operation below turns engine outputs into values by our own arithmetic (the standard
// distributions are not used: their results differ between library implementations).
//
// Draws, exactly. "One output" is one call of the engine, a 64-bit value x.
//  - uniformInt(a, b), the closed range [a, b]: let s = b - a (as an unsigned 64-bit value) and
//    m = 2^k - 1 the smallest such mask with m >= s (m = 0 when s = 0). Repeat: take one output
//    x, v = x & m (its k lowest bits), until v <= s. The result is a + v. Every attempt takes
//    one output, a one-value range too (it accepts the first); on average fewer than two.
//  - uniformRange(a, b), the half-open range [a, b): exactly uniformInt(a, b - 1).
//  - real(), in [0, 1): one output x; (x >> 11) * 2^-53 (the top 53 bits).
//  - uniform(a, b), in [a, b] with both ends reachable: one output x; k = x >> 11;
//    a + (b - a) * (k / (2^53 - 1)), held inside [a, b] against rounding.
//  - shuffle(list) of n elements, a forward Fisher-Yates walk: for i = 0 .. n-1, j =
//    uniformInt(i, n - 1) and list[i], list[j] are exchanged. That is n integer draws, the last
//    of them (i = n - 1) included; an empty list draws nothing.
//  - choice(list): list[uniformInt(0, n - 1)].
//  - weightedIndex(weights): one output, r = real() * total (total = the weights summed from the
//    first); the result is the first index i with weights[i] > 0 and r < weights[0] + ... +
//    weights[i]. A weight of 0 is never chosen.
//  - weightedChoice(items, weights): items[weightedIndex(weights)].
//  - sample(list, k), k distinct elements in draw order: the first k steps of the shuffle walk
//    over the positions 0 .. n-1 (j = uniformInt(i, n - 1), exchange, take position i).
//    sample(list, 1) draws exactly as choice(list).
//
// Errors (orvanta::Error, nothing drawn): an empty range (a > b for uniformInt and uniform,
// a >= b for uniformRange), non-finite bounds, choice or sample from an empty list, sample of
// more elements than the list holds, weights that are empty, negative, not finite, sum to
// infinity or are all zero, and a weight list whose length differs from the item list.
//
// Not thread-safe: the system draws from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <ranges>
#include <span>
#include <vector>

#include "support/error.h"

namespace orvanta {

class Random {
 public:
  static constexpr uint64_t kDefaultSeed = std::mt19937_64::default_seed;  // 5489

  explicit Random(uint64_t seed = kDefaultSeed) : engine_(seed) {}

  // Restarts the sequence; the same seed gives the same draws from here on. A negative
  // integer passed here seeds as its two's-complement 64-bit value.
  void seed(uint64_t value) { engine_.seed(value); }

  // One engine output.
  uint64_t next() { return engine_(); }

  int64_t uniformInt(int64_t a, int64_t b);
  int64_t uniformRange(int64_t a, int64_t b);
  double real();
  double uniform(double a, double b);
  size_t weightedIndex(std::span<const double> weights);

  template <std::ranges::random_access_range List>
  void shuffle(List&& list) {
    using Step = std::ranges::range_difference_t<List>;
    const auto n = static_cast<int64_t>(std::ranges::size(list));
    auto first = std::ranges::begin(list);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t j = uniformInt(i, n - 1);
      std::ranges::iter_swap(first + static_cast<Step>(i), first + static_cast<Step>(j));
    }
  }

  template <std::ranges::random_access_range List>
  decltype(auto) choice(List&& list) {
    const auto n = static_cast<int64_t>(std::ranges::size(list));
    require(n > 0, "cannot choose from an empty list");
    return std::ranges::begin(list)[static_cast<std::ranges::range_difference_t<List>>(
        uniformInt(0, n - 1))];
  }

  template <std::ranges::random_access_range List, std::ranges::sized_range Weights>
  decltype(auto) weightedChoice(List&& items, const Weights& weights) {
    require(std::ranges::size(items) == std::ranges::size(weights),
            "weighted choice: the number of weights differs from the number of items");
    std::vector<double> w;
    w.reserve(std::ranges::size(weights));
    for (const auto& x : weights) w.push_back(static_cast<double>(x));
    return std::ranges::begin(items)[static_cast<std::ptrdiff_t>(weightedIndex(w))];
  }

  template <std::ranges::random_access_range List>
  auto sample(const List& list, size_t k) {
    using T = std::ranges::range_value_t<List>;
    const size_t n = std::ranges::size(list);
    require(n > 0, "cannot sample from an empty list");
    require(k <= n, "cannot sample more elements than the list holds");
    std::vector<size_t> positions(n);
    for (size_t i = 0; i < n; ++i) positions[i] = i;
    std::vector<T> out;
    out.reserve(k);
    for (size_t i = 0; i < k; ++i) {
      const auto j =
          static_cast<size_t>(uniformInt(static_cast<int64_t>(i), static_cast<int64_t>(n - 1)));
      std::swap(positions[i], positions[j]);
      out.push_back(std::ranges::begin(list)[static_cast<std::ptrdiff_t>(positions[i])]);
    }
    return out;
  }

 private:
  std::mt19937_64 engine_;
};

// The process's one generator. Seeded unpredictably (std::random_device) on first use; a run
// reseeds it with its seed before each stage. Only the front ends call this: they pass the
// generator to what draws, which takes it as a parameter.
Random& rng();

}  // namespace orvanta
