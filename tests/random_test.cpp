#include "support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Golden values below were computed once by an independent implementation of mt19937_64 and
// of the draws described in random.h, and agree with the standard's guarantee for the 10000th
// output of a default-seeded engine.
TEST(Random, EngineMatchesTheStandardSequence) {
  Random r;
  EXPECT_EQ(r.next(), 14514284786278117030ull);
  for (int i = 2; i < 10000; ++i) r.next();
  EXPECT_EQ(r.next(), 9981545732273789042ull);
}

TEST(Random, ReseedRestartsTheSequence) {
  Random r(42);
  const uint64_t first[3] = {r.next(), r.next(), r.next()};
  EXPECT_EQ(first[0], 13930160852258120406ull);
  EXPECT_EQ(first[1], 11788048577503494824ull);
  EXPECT_EQ(first[2], 13874630024467741450ull);
  for (int i = 0; i < 500; ++i) r.uniformInt(0, 9);
  r.seed(42);
  EXPECT_EQ(r.next(), first[0]);
  EXPECT_EQ(r.next(), first[1]);
}

TEST(Random, GoldenDraws) {
  Random r(42);
  std::vector<int64_t> dice;
  for (int i = 0; i < 10; ++i) dice.push_back(r.uniformInt(1, 6));
  EXPECT_EQ(dice, (std::vector<int64_t>{1, 3, 6, 5, 1, 1, 2, 4, 1, 6}));

  r.seed(20260101);
  EXPECT_EQ(r.uniformInt(0, 100000000), 59913642);
  EXPECT_EQ(r.uniformInt(0, 100000000), 59914612);
  EXPECT_EQ(r.uniformInt(0, 100000000), 89025023);

  r.seed(7);
  std::vector<int> list{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  r.shuffle(list);
  EXPECT_EQ(list, (std::vector<int>{7, 3, 8, 9, 1, 4, 0, 5, 6, 2}));

  r.seed(7);
  EXPECT_EQ(r.real(), 0.754385304152858);
  EXPECT_EQ(r.real(), 0.9493012028926442);
  r.seed(7);
  EXPECT_EQ(r.uniform(0.5, 1.1), 0.95263118249171486);
}

// The documented rejection rule, checked against a second engine with the same seed: each
// attempt takes one output and keeps its lowest bits, so every accepted value is one of
// equally many raw patterns (no modulo bias), and the draw count is exactly as documented.
TEST(Random, UniformIntConsumesOutputsAsDocumented) {
  struct Range {
    int64_t a, b;
  };
  const Range ranges[] = {
      {0, 0},
      {0, 1},
      {1, 6},
      {-5, 5},
      {0, 2},
      {10, 12},
      {0, 1000},
      {-(1LL << 40), 1LL << 40},
      {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}};
  for (const Range range : ranges) {
    Random r(99);
    std::mt19937_64 model(99);
    const uint64_t span = static_cast<uint64_t>(range.b) - static_cast<uint64_t>(range.a);
    uint64_t mask = 0;
    while (mask < span) mask = mask * 2 + 1;
    int rejected = 0;
    for (int i = 0; i < 300; ++i) {
      uint64_t v;
      do {
        v = model() & mask;
        if (v > span) ++rejected;
      } while (v > span);
      const int64_t got = r.uniformInt(range.a, range.b);
      ASSERT_EQ(got, static_cast<int64_t>(static_cast<uint64_t>(range.a) + v))
          << "range [" << range.a << ", " << range.b << "], draw " << i;
    }
    EXPECT_EQ(r.next(), model()) << "range [" << range.a << ", " << range.b << "]";
    // Ranges whose size is no power of two must have met rejections over 300 draws.
    if (range.a == 0 && range.b == 2) {
      EXPECT_GT(rejected, 0);
    }
  }
}

TEST(Random, RangesStayInBoundsAndReachBothEnds) {
  Random r(1);
  std::set<int64_t> closed, halfOpen;
  for (int i = 0; i < 2000; ++i) {
    const int64_t c = r.uniformInt(-3, 3);
    ASSERT_GE(c, -3);
    ASSERT_LE(c, 3);
    closed.insert(c);
    const int64_t h = r.uniformRange(5, 9);
    ASSERT_GE(h, 5);
    ASSERT_LT(h, 9);
    halfOpen.insert(h);
  }
  EXPECT_EQ(closed, (std::set<int64_t>{-3, -2, -1, 0, 1, 2, 3}));
  EXPECT_EQ(halfOpen, (std::set<int64_t>{5, 6, 7, 8}));

  const int64_t top = std::numeric_limits<int64_t>::max();
  const int64_t bottom = std::numeric_limits<int64_t>::min();
  std::set<int64_t> extremes;
  for (int i = 0; i < 100; ++i) {
    extremes.insert(r.uniformInt(top - 1, top));
    extremes.insert(r.uniformInt(bottom, bottom + 1));
  }
  EXPECT_EQ(extremes, (std::set<int64_t>{bottom, bottom + 1, top - 1, top}));
  EXPECT_EQ(r.uniformInt(17, 17), 17);
  EXPECT_EQ(r.uniformRange(17, 18), 17);
}

TEST(Random, RealsStayInBounds) {
  Random r(3);
  for (int i = 0; i < 5000; ++i) {
    const double u = r.real();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    // 53 random bits: an exact multiple of 2^-53.
    const double scaled = u * 0x1.0p53;
    ASSERT_EQ(scaled, std::floor(scaled));
    const double f = r.uniform(0.5, 1.1);
    ASSERT_GE(f, 0.5);
    ASSERT_LE(f, 1.1);
  }
  EXPECT_EQ(r.uniform(2.5, 2.5), 2.5);
}

TEST(Random, ShuffleIsAPermutationDrawingOncePerPosition) {
  for (const size_t n : {0u, 1u, 2u, 7u, 100u}) {
    Random r(11);
    std::vector<int> list(n);
    for (size_t i = 0; i < n; ++i) list[i] = static_cast<int>(i);
    r.shuffle(list);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], static_cast<int>(i));
    // n integer draws: the generator has moved on by the same draws as n uniformInt calls.
    Random replay(11);
    for (size_t i = 0; i < n; ++i)
      replay.uniformInt(static_cast<int64_t>(i), static_cast<int64_t>(n) - 1);
    EXPECT_EQ(r.next(), replay.next()) << "n = " << n;
  }
  // Shuffles lists of any element type in place, strings and bools included.
  Random r(5);
  std::vector<std::string> names{"a", "b", "c", "d"};
  r.shuffle(names);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"a", "b", "c", "d"}));
  std::vector<bool> flags{true, false, false, false};
  r.shuffle(flags);
  EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 1);
}

TEST(Random, ChoiceAndSample) {
  const std::vector<std::string> jobs{"eFENCER", "eMERCHANT", "ePROFESSOR", "eDANCER"};
  Random a(8), b(8);
  for (int i = 0; i < 50; ++i) {
    const std::string& chosen = a.choice(jobs);
    const std::vector<std::string> sampled = b.sample(jobs, 1);
    ASSERT_EQ(sampled.size(), 1u);
    ASSERT_EQ(chosen, sampled[0]);  // the same single draw
  }
  Random r(9);
  const std::vector<std::string> all = r.sample(jobs, 4);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
            std::set<std::string>(jobs.begin(), jobs.end()));
  EXPECT_TRUE(r.sample(jobs, 0).empty());
}

TEST(Random, WeightedChoiceNeverPicksZeroWeight) {
  Random r(12);
  const std::vector<double> weights{0, 1, 0, 3, 0};
  std::vector<int> hits(weights.size());
  for (int i = 0; i < 4000; ++i) ++hits[r.weightedIndex(weights)];
  EXPECT_EQ(hits[0], 0);
  EXPECT_EQ(hits[2], 0);
  EXPECT_EQ(hits[4], 0);
  EXPECT_GT(hits[1], 0);
  EXPECT_GT(hits[3], hits[1]);

  // The weight list of the capture pick: one compatible candidate among many.
  const std::vector<std::string> names{"x", "y", "z"};
  const std::vector<int> only{0, 0, 1};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.weightedChoice(names, only), "z");

  // One output per pick: r = real() * total against the running sums.
  Random w(13);
  std::mt19937_64 model(13);
  const std::vector<double> skewed{2, 0, 5, 1};
  for (int i = 0; i < 200; ++i) {
    const double x = static_cast<double>(model() >> 11) * 0x1.0p-53 * 8;
    const size_t expected = x < 2 ? 0 : x < 7 ? 2 : 3;
    ASSERT_EQ(w.weightedIndex(skewed), expected);
  }
}

TEST(Random, EmptyInputsAreErrors) {
  Random r(1);
  const std::vector<int> empty;
  const std::vector<double> noWeights;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = std::numeric_limits<double>::max();
  EXPECT_THROW(r.uniformInt(5, 4), Error);
  EXPECT_THROW(r.uniformRange(5, 5), Error);
  EXPECT_THROW(
      r.uniformRange(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()),
      Error);
  EXPECT_THROW(r.uniform(1.0, 0.5), Error);
  EXPECT_THROW(r.uniform(0.0, inf), Error);
  EXPECT_THROW(r.uniform(nan, 1.0), Error);
  EXPECT_THROW(r.uniform(-huge, huge), Error);
  EXPECT_THROW(r.choice(empty), Error);
  EXPECT_THROW(r.sample(empty, 1), Error);
  EXPECT_THROW(r.sample(std::vector<int>{1, 2}, 3), Error);
  EXPECT_THROW(r.weightedIndex(noWeights), Error);
  EXPECT_THROW(r.weightedIndex(std::vector<double>{0, 0, 0}), Error);
  EXPECT_THROW(r.weightedIndex(std::vector<double>{1, -1}), Error);
  EXPECT_THROW(r.weightedIndex(std::vector<double>{1, nan}), Error);
  EXPECT_THROW(r.weightedIndex(std::vector<double>{huge, huge}), Error);
  EXPECT_THROW(r.weightedChoice(std::vector<int>{1, 2}, std::vector<double>{1}), Error);

  // Nothing was drawn by the failed calls.
  Random fresh(1);
  EXPECT_EQ(r.next(), fresh.next());
}

TEST(Random, OneProcessWideGenerator) {
  Random& g = rng();
  EXPECT_EQ(&g, &rng());
  g.seed(42);
  EXPECT_EQ(rng().next(), 13930160852258120406ull);
}

}  // namespace
}  // namespace orvanta
