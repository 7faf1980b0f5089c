#include <gtest/gtest.h>

#include "series/series.h"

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

}  // namespace
}  // namespace ardel
