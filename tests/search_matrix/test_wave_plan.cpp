// The waves of a group's measuring and the chains that share its lengths.
#include <gtest/gtest.h>

#include <set>
#include <utility>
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

TEST(WavePlan, ACheckTakesEveryLiveBlockOfItsLengthsOnceAndNothingElse) {
  // Three lengths of 200 starts: the first with every start live, the second with none, the
  // third with every seventh.
  LiveStarts live;
  reset_live_starts(live, 3, 200);
  for (int32_t i = 0; i < 200; ++i) {
    live.live[i] = 1;
    live.live[400 + i] = i % 7 == 0 ? 1 : 0;
  }
  for (size_t g = 0; g < 3; ++g) build_blocks(live, g);
  for (const int32_t threads : {1, 2, 8, 64}) {
    WavePlan plan;
    plan.threads = threads;
    plan.waves = {Wave{0, 4, {2, 4}, {1, 1, 2, 2}}, Wave{4, 8, {8}, {4, 4}}};
    plan.subsets = 1;
    plan.chains.resize(1);
    Chain& chain = plan.chains[0];
    chain.lengths = {0, 1, 2};
    int64_t tasks = next_step(plan, chain, live);
    while (chain.step != Chain::Step::kCheck && tasks > 0) tasks = next_step(plan, chain, live);
    ASSERT_EQ(chain.step, Chain::Step::kCheck) << threads << " threads";
    ASSERT_EQ(tasks, static_cast<int64_t>(chain.checks.size()));
    std::set<std::pair<size_t, int32_t>> seen;
    for (const CheckTask& task : chain.checks) {
      EXPECT_LT(task.first, task.last);
      for (int32_t k = task.first; k < task.last; ++k)
        EXPECT_TRUE(seen.emplace(task.g, live.blocks[task.g][k]).second) << "block taken twice";
    }
    EXPECT_EQ(seen.size(), live.blocks[0].size() + live.blocks[2].size()) << threads << " threads";
    EXPECT_TRUE(live.blocks[1].empty());
  }
}

}  // namespace
}  // namespace ardel
