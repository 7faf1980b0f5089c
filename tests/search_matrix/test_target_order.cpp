#include <gtest/gtest.h>

#include <vector>

#include "search_matrix/target_order.h"

namespace ardel {
namespace {

// A line of seven series in line order 6 5 4 3 2 1 0, its split after the third.
TEST(TargetOrder, TwoNearTheSplitThenOneFarFromIt) {
  const int32_t totals[] = {7};
  DistanceLine best(7, 1, totals);
  best.entries.resize(7);
  for (int32_t k = 0; k < 7; ++k) best.entries[k].series_index = 6 - k;
  best.count = 7;
  best.split.position = 2;
  // By nearness: 4 3 5 2 6 1 0.
  EXPECT_EQ(target_order(7, &best), (std::vector<int32_t>{4, 3, 0, 5, 2, 1, 6}));
  // Without a usable line, the node's order.
  EXPECT_EQ(target_order(4, nullptr), (std::vector<int32_t>{0, 1, 2, 3}));
  best.split.position = -1;
  EXPECT_EQ(target_order(7, &best), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(TargetOrder, ChecksAfterThreeThenTwoApartThenAThirdFurther) {
  EXPECT_EQ(check_points(36), (std::vector<int32_t>{3, 5, 7, 9, 12, 16, 21, 28}));
  EXPECT_TRUE(check_points(3).empty());
}

}  // namespace
}  // namespace ardel
