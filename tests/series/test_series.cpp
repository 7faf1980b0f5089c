#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "series/series.h"
#include "series/shapelet_distance.h"

namespace ardel {
namespace {

TEST(Series, RunningSumsAreInclusiveFromIndexZero) {
  const double values[] = {0.5, 1.5, 2.5};
  const Series s = make_series(1, 3, values, 4);
  EXPECT_EQ(s.length, 3);
  EXPECT_EQ(s.index, 4);
  EXPECT_EQ(s.label_class, 1);
  EXPECT_EQ(s.sums, (std::vector<double>{0.5, 2.0, 4.5}));
  EXPECT_EQ(s.square_sums, (std::vector<double>{0.25, 2.5, 8.75}));
}

TEST(Series, LengthOne) {
  const double values[] = {-3.0};
  const Series s = make_series(0, 1, values);
  EXPECT_EQ(s.sums, std::vector<double>{-3.0});
  EXPECT_EQ(s.square_sums, std::vector<double>{9.0});
}

TEST(Series, SumsAreThePlainLeftToRightDoubleSums) {
  const double values[] = {0.1, 0.2, 0.3, 1e16, -1e16, 0.7};
  const Series s = make_series(0, 6, values);
  double sum = 0.0, square = 0.0;
  for (int k = 0; k < 6; ++k) {
    sum = k == 0 ? values[0] : values[k] + sum;
    square = k == 0 ? values[0] * values[0] : values[k] * values[k] + square;
    EXPECT_EQ(s.sums[k], sum);
    EXPECT_EQ(s.square_sums[k], square);
  }
}

// A series far from zero against its spread is held less one of its values, exactly; others,
// flat ones and ones flat but for the rounding of their values are held as read.
TEST(Series, OnlySeriesFarFromZeroAreHeldShifted) {
  struct Case {
    std::vector<double> values;
    bool shifted;
  };
  const Case cases[] = {
      {{0.5, -1.25, 2.0, 0.75}, false},
      {{5.0, 5.0, 5.0}, false},
      {{-0.2, -0.2, -0.20000000000000001, -0.19999999999999998}, false},  // flat as written
      {{100.5, 101.0, 100.0}, false},      // the mean 246 deviations from zero
      {{1000.5, 1001.0, 1000.0}, true},    // 2449
      {{1700000000.25, 1700000001.5, 1699999999.75, 1700000000.5}, true},
      {{-3e12, -3e12 + 1.0, -3e12 - 2.0}, true},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<int32_t>(c.values.size());
    const Series s = make_series(0, n, c.values.data());
    EXPECT_EQ(s.offset != 0.0, c.shifted) << c.values[0];
    if (c.shifted) {
      EXPECT_NE(std::find(c.values.begin(), c.values.end(), s.offset), c.values.end());
      EXPECT_EQ(s.sums.back(), [&] {
        double sum = 0.0;
        for (const double v : c.values) sum += v - s.offset;
        return sum;
      }());
    }
    for (int32_t t = 0; t < n; ++t) EXPECT_EQ(read_value(s, t), c.values[t]);  // exact both ways
    EXPECT_EQ(series_values_problem(c.values.data(), c.values.size()), "");
  }
}

TEST(Series, ValuesThatNoShiftKeepsExactAreRefused) {
  // A million values near 1.7e9 and one near zero: the mean is still 1000 deviations from
  // zero, and 0.3 less a value near 1.7e9 is not exact.
  std::vector<double> values(1100000);
  for (size_t k = 0; k < values.size(); ++k) values[k] = 1.7e9 + static_cast<double>(k % 7);
  values[5] = 0.3;
  EXPECT_EQ(series_values_problem(values.data(), values.size()),
            "the values lie so far from zero against their spread that their windows' statistics "
            "cannot be computed exactly enough");
}

TEST(Series, LabelsBecomeClasses) {
  struct Case {
    double label;
    int32_t classes;
    int32_t expected;
  };
  const Case cases[] = {{1, 2, 1},   {2, 2, 0},   {3, 2, 1}, {-1, 2, 0}, {2.9, 5, 2},
                        {-0.5, 3, 0}, {2.7, 3, 2}, {0, 1, 0}, {7, 1, 0},  {1e9, 7, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(class_of_label(c.label, c.classes), c.expected) << c.label << " mod " << c.classes;
}

// One mean and one deviation for every series, to a thousandth of the largest deviation: as
// z-normalising (by either deviation) leaves a set; a series far from zero is judged by its
// values as read, not as held.
TEST(Series, LevelsAreEqualisedWhenEverySeriesHasOneMeanAndOneDeviation) {
  const auto set_of = [](const std::vector<std::vector<double>>& values) {
    std::vector<Series> set;
    for (const std::vector<double>& v : values) set.push_back(make_series(0, static_cast<int32_t>(v.size()), v.data()));
    return set;
  };
  const std::vector<Series> even = set_of({{1, -1, 1, -1}, {-1, -1, 1, 1}, {1.0004, -0.9996, 0.9996, -1.0004}});
  const std::vector<Series> lifted = set_of({{1, -1, 1, -1}, {4, 2, 4, 2}});
  const std::vector<Series> louder = set_of({{1, -1, 1, -1}, {2, -2, 2, -2}});
  const std::vector<Series> far = set_of({{1.7e9 + 1, 1.7e9 - 1}, {1.7e9 - 1, 1.7e9 + 1}});
  const std::vector<Series> far_apart = set_of({{1.7e9 + 1, 1.7e9 - 1}, {1, -1}});
  EXPECT_TRUE(levels_equalised({&even}));
  EXPECT_FALSE(levels_equalised({&lifted}));
  EXPECT_FALSE(levels_equalised({&louder}));
  EXPECT_TRUE(levels_equalised({&far}));
  EXPECT_FALSE(levels_equalised({&far_apart}));
  // Every channel of a set of several: each channel's series against all the others.
  EXPECT_TRUE(levels_equalised({&even, &even}));
  EXPECT_FALSE(levels_equalised({&even, &lifted}));
  EXPECT_FALSE(levels_equalised({}));
}

}  // namespace
}  // namespace ardel
