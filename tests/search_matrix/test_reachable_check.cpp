// A check's line of measured series and the cut it tries first.
#include <gtest/gtest.h>

#include <vector>

#include "search_matrix/reachable_check.h"

namespace ardel {
namespace {

TEST(ReachableCheck, WavesMergeIntoLineOrderAndTheWitnessNamesTheCutToTryFirst) {
  // Series 3 is a copy of series 1 and shares its match.
  const std::vector<double> best = {0.5, 0.1, 0.5, 9.0};
  const std::vector<int32_t> holder = {0, 1, 2, 1}, order = {2, 0, 3, 1};
  const CandidateMatches matches{best.data(), 1, holder.data()};
  std::vector<double> distance(4);
  std::vector<int32_t> series(4), reaching_cut = {-1};
  const MeasuredLine line{distance.data(), series.data(), reaching_cut.data()};
  std::vector<std::pair<double, int32_t>> arrivals;
  merge_measured(matches, order.data(), 0, 2, line, arrivals);
  EXPECT_EQ(std::vector<int32_t>(series.begin(), series.begin() + 2), (std::vector<int32_t>{0, 2}));
  merge_measured(matches, order.data(), 2, 4, line, arrivals);
  EXPECT_EQ(series, (std::vector<int32_t>{1, 3, 0, 2}));
  EXPECT_EQ(distance, (std::vector<double>{0.1, 0.1, 0.5, 0.5}));
  // The reaching cut, named by the series before it, and its place among the measured series.
  const struct {
    int32_t before, place;
  } cases[] = {{-1, -1}, {kBeforeAll, 0}, {1, 1}, {3, 2}, {0, 3}, {2, 4}};
  for (const auto& c : cases) {
    reaching_cut[0] = c.before;
    EXPECT_EQ(reaching_cut_place(matches, line, 4), c.place) << "cut after series " << c.before;
  }
}

}  // namespace
}  // namespace ardel
