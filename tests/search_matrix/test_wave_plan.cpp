// The waves of a group's measuring and the chains that share its lengths.
#include <gtest/gtest.h>

#include <vector>

#include "search_matrix/wave_plan.h"

namespace ardel {
namespace {

TEST(WavePlan, AmongThreadsAWaveRunsOverCheckPointsUntilItHoldsEnoughSeries) {
  const std::vector<int32_t> points = {3, 5, 7}, order = {7, 6, 5, 4, 3, 2, 1, 0};
  const int32_t class_of[] = {0, 1, 0, 1, 0, 1, 0, 1};
  const struct {
    int32_t threads;
    std::vector<std::vector<int32_t>> waves;  // from, to, then the points
  } cases[] = {{1, {{0, 3, 3}, {3, 5, 5}, {5, 7, 7}, {7, 8}}},
               {8, {{0, 5, 3, 5}, {5, 8, 7}}},
               {20, {{0, 8, 3, 5, 7}}}};
  for (const auto& c : cases) {
    WavePlan plan;
    plan.threads = c.threads;
    plan_waves(plan, points, order, class_of, 2);
    ASSERT_EQ(plan.waves.size(), c.waves.size()) << c.threads << " threads";
    for (size_t w = 0; w < plan.waves.size(); ++w) {
      std::vector<int32_t> got = {plan.waves[w].from, plan.waves[w].to};
      got.insert(got.end(), plan.waves[w].points.begin(), plan.waves[w].points.end());
      EXPECT_EQ(got, c.waves[w]) << c.threads << " threads, wave " << w;
    }
  }
  // The series of each class measured by each point: 7 6 5 are of classes 1 0 1.
  WavePlan plan;
  plan_waves(plan, points, order, class_of, 2);
  EXPECT_EQ(plan.waves[0].counts, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(plan.waves[2].counts, (std::vector<int32_t>{3, 4}));
  // Without points, one wave of every series.
  plan_waves(plan, {}, order, class_of, 2);
  ASSERT_EQ(plan.waves.size(), 1u);
  EXPECT_EQ(plan.waves[0].to, 8);
}

TEST(WavePlan, OneThreadTakesEveryLengthInOneChainThreadsShareThemOut) {
  WavePlan plan;
  plan.waves = {Wave{0, 4, {}, {}}};
  plan_chains(plan, 10);
  ASSERT_EQ(plan.subsets, 1);
  EXPECT_EQ(plan.chains[0].lengths.size(), 10u);
  plan.threads = 8;
  plan_chains(plan, 10);
  ASSERT_EQ(plan.subsets, 2);  // at least 4 lengths a share
  EXPECT_EQ(plan.chains[1].lengths, (std::vector<size_t>{1, 3, 5, 7, 9}));
}

}  // namespace
}  // namespace ardel
