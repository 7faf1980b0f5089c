/*
 * Checks window means, variances, deviations and the normalised distance against values worked by
 * hand, and the dot product against a simple loop. A window is a start and a length within a
 * series built by make_series. distance_of chains the steps: the statistics of both windows, their
 * dot product, then the distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "series/segment_stats.h"

namespace ardel {
namespace {

Series series_of(std::vector<double> v) { return make_series(0, static_cast<int32_t>(v.size()), v.data()); }

double distance_of(const Series& a, int32_t ia, const Series& b, int32_t ib, int32_t length) {
  const WindowStats sa = segment_stats(a, ia, length);
  const WindowStats sb = segment_stats(b, ib, length);
  const double dot = dot_product(a.values.data(), ia, b.values.data(), ib, length);
  // Only b gets the flat-window rule; a's root is taken as it is, so a should be a window that
  // varies.
  return normalised_distance(dot, length, sa.mean, std::sqrt(sa.variance), sb.mean,
                             target_deviation(sb.variance));
}

TEST(SegmentStats, MeanAndVarianceFromTheRunningSums) {
  const Series s = series_of({9, 1, 3, 2, 5});
  // The window 1 3 2 5 has mean 11 / 4 and variance 39 / 4 - 2.75 * 2.75, both exact in binary,
  // hence EXPECT_EQ.
  const WindowStats w = segment_stats(s, 1, 4);
  EXPECT_EQ(w.mean, 2.75);
  EXPECT_EQ(w.variance, 2.1875);
  const WindowStats one = segment_stats(s, 3, 1);
  EXPECT_EQ(one.variance, 0.0);
  EXPECT_EQ(target_deviation(one.variance), 1.0);
  EXPECT_EQ(candidate_deviation(one.variance), 0.0);
}

TEST(SegmentStats, DeviationRules) {
  // Rounding can leave a flat window's variance just below zero, where a bare square root would
  // give NaN.
  EXPECT_EQ(candidate_deviation(-1e-17), 0.0);
  EXPECT_EQ(target_deviation(-1e-17), 1.0);
  EXPECT_EQ(reference_deviation(-1e-17), 0.0);
  EXPECT_EQ(candidate_deviation(4.0), 2.0);
  EXPECT_EQ(target_deviation(4.0), 2.0);
  EXPECT_EQ(reference_deviation(4.0), 2.0);
}

TEST(SegmentStats, DistanceExamples) {
  const Series a = series_of({1, 2, 3});
  const Series b = series_of({3, 2, 1});
  EXPECT_NEAR(distance_of(a, 0, b, 0, 3), std::sqrt(12.0), 1e-12);
  const Series c = series_of({1, 3, 2, 5});
  const Series d = series_of({2, 2, 7, 1});
  EXPECT_NEAR(distance_of(c, 0, d, 0, 4), 3.3852, 5e-5);
  const Series flat = series_of({5, 5, 5, 5});
  // The flat side's covariance is 55 - 4 * 2.75 * 5 = 0, which leaves the root of 2 * 4.
  EXPECT_NEAR(distance_of(c, 0, flat, 0, 4), std::sqrt(8.0), 1e-12);
  const Series scaled = series_of({12, 16, 14, 20});  // 2c + 10
  EXPECT_LT(distance_of(c, 0, scaled, 0, 4), 1e-6);
  const Series negated = series_of({-1, -3, -2, -5});
  EXPECT_NEAR(distance_of(c, 0, negated, 0, 4), std::sqrt(16.0), 1e-12);
}

TEST(SegmentStats, DotProductEqualsThePlainInOrderLoop) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  std::vector<double> a(64), b(64);
  for (double& x : a) x = value(random);
  for (double& x : b) x = value(random);
  // Compared exactly, because adding the products in another order may round differently.
  for (int32_t length = 1; length <= 40; ++length) {
    double plain = 0.0;
    for (int32_t k = 0; k < length; ++k) plain += a[3 + k] * b[5 + k];
    EXPECT_EQ(dot_product(a.data(), 3, b.data(), 5, length), plain) << length;
  }
}

}  // namespace
}  // namespace ardel
