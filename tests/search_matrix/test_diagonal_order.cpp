// The scan order of a range of diagonals: each once, the coarse ones first, centre out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "search_matrix/diagonal_order.h"

namespace ardel {
namespace {

struct Range {
  int32_t lowest, highest, step;
};

TEST(DiagonalOrder, EveryDiagonalOfTheRangeOnceTheCoarseOnesFirstCentreOut) {
  // Ranges about 0, cut inside a run, all of one sign (a target shorter than the live starts
  // reach), a single diagonal, and other steps.
  const Range ranges[] = {{-12, 17, 5}, {-3, 3, 5}, {0, 0, 5}, {-20, -7, 5}, {-9, -1, 5},
                          {-40, 2, 5},  {-6, 31, 3}, {-1, 1, 2}, {-13, 13, 4}};
  for (const Range& range : ranges) {
    SCOPED_TRACE(::testing::Message() << range.lowest << ".." << range.highest << " by " << range.step);
    std::map<int32_t, int32_t> seen;
    bool fine_yet = false;
    int32_t last_coarse = -1;
    for (const DiagonalUnit& unit : diagonal_order(range.lowest, range.highest, range.step)) {
      ASSERT_TRUE(unit.count == 1 || unit.count == range.step - 1);
      ASSERT_EQ(unit.direction, unit.first > 0 || (unit.first == 0 && unit.count == 1) ? 1 : -1);
      for (int32_t k = 0; k < unit.count; ++k) ++seen[unit.first + unit.direction * k];
      const bool coarse = unit.first % range.step == 0;
      if (!coarse) {
        fine_yet = true;
        continue;
      }
      EXPECT_FALSE(fine_yet) << "coarse " << unit.first << " after a fine one";
      // Centre out: by distance from 0, the positive one of a pair first.
      const int32_t place = 2 * std::abs(unit.first) + (unit.first < 0 ? 1 : 0);
      EXPECT_GT(place, last_coarse);
      last_coarse = place;
    }
    for (int32_t d = range.lowest; d <= range.highest; ++d) EXPECT_EQ(seen[d], 1) << "diagonal " << d;
    EXPECT_EQ(seen.size(), static_cast<size_t>(range.highest - range.lowest + 1)) << "one out of range";
  }
}

TEST(DiagonalOrder, RunsBetweenTheCoarseOnesWholeWhereTheRangeHoldsThem) {
  const std::vector<DiagonalUnit> order = diagonal_order(-7, 12, 5);
  const std::vector<std::vector<int32_t>> expected = {
      {0, 1, 1},  {5, 1, 1},  {-5, -1, 1}, {10, 1, 1}, {1, 1, 4},  {-1, -1, 4},
      {6, 1, 4},  {-6, -1, 1}, {-7, -1, 1}, {11, 1, 1}, {12, 1, 1}};
  ASSERT_EQ(order.size(), expected.size());
  for (size_t u = 0; u < order.size(); ++u)
    EXPECT_EQ((std::vector<int32_t>{order[u].first, order[u].direction, order[u].count}), expected[u]) << u;
}

}  // namespace
}  // namespace ardel
