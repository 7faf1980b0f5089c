// A node's searches by distance: which candidate series each distance takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tree/distance_passes.h"

namespace ardel {
namespace {

int64_t marked(const std::vector<bool>& series) { return std::count(series.begin(), series.end(), true); }

TEST(DistancePasses, FixedAndBothSearchEverySeriesTheNodeSearches) {
  const std::vector<bool> drawn = {true, false, true, false};
  DistanceChoice choice;
  // Every series: no marks, as a node of one distance searches.
  std::vector<DistancePass> passes = distance_passes(choice, 4, nullptr, 1);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].distance, ShapeletDistance::normalised);
  EXPECT_TRUE(passes[0].series.empty());
  choice.distance = ShapeletDistance::raw;
  passes = distance_passes(choice, 4, &drawn, 1);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].distance, ShapeletDistance::raw);
  EXPECT_EQ(passes[0].series, drawn);
  choice.mix = DistanceMix::both;
  passes = distance_passes(choice, 4, &drawn, 1);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].distance, ShapeletDistance::normalised);
  EXPECT_EQ(passes[1].distance, ShapeletDistance::raw);
  EXPECT_EQ(passes[0].series, drawn);
  EXPECT_EQ(passes[1].series, drawn);
}

// A share of the candidate series: that share of them, rounded up with the chance of its
// fraction; each series in one pass, the normalised first; the same for the same seed and node.
TEST(DistancePasses, ACandidateShareSplitsTheSearchedSeries) {
  const struct {
    int32_t series, drawn;
    double share;
  } cases[] = {{10, 10, 0.5}, {100, 2, 0.5}, {100, 1, 0.5}, {7, 7, 0.3}, {40, 5, 0.9}};
  for (const auto& c : cases) {
    std::vector<bool> searched(static_cast<size_t>(c.series), false);
    for (int32_t j = 0; j < c.drawn; ++j) searched[static_cast<size_t>(j * c.series / c.drawn)] = true;
    const DistanceChoice choice{DistanceMix::candidate, ShapeletDistance::normalised, c.share, 99};
    double raw_total = 0.0;
    const int64_t nodes = 2000;
    for (int64_t node = 1; node <= nodes; ++node) {
      const std::vector<DistancePass> passes = distance_passes(choice, c.series, &searched, node);
      ASSERT_FALSE(passes.empty());
      std::vector<bool> seen(static_cast<size_t>(c.series), false);
      int64_t raw = 0;
      for (size_t p = 0; p < passes.size(); ++p) {
        if (p > 0) {
          EXPECT_EQ(passes[p].distance, ShapeletDistance::raw);
        }
        for (int32_t j = 0; j < c.series; ++j) {
          if (!passes[p].series[static_cast<size_t>(j)]) continue;
          EXPECT_TRUE(searched[static_cast<size_t>(j)]);
          EXPECT_FALSE(seen[static_cast<size_t>(j)]) << "a series in two passes";
          seen[static_cast<size_t>(j)] = true;
        }
        if (passes[p].distance == ShapeletDistance::raw) raw = marked(passes[p].series);
      }
      EXPECT_EQ(seen, searched);
      const double wanted = c.share * c.drawn;
      EXPECT_GE(static_cast<double>(raw), std::floor(wanted));
      EXPECT_LE(static_cast<double>(raw), std::ceil(wanted));
      raw_total += static_cast<double>(raw);
      EXPECT_EQ(passes.size(), distance_passes(choice, c.series, &searched, node).size());
    }
    EXPECT_NEAR(raw_total / nodes, c.share * c.drawn, 0.05 * c.drawn + 0.05);
  }
}

// A share of the nodes: each node all of one distance, about that share raw.
TEST(DistancePasses, ANodeShareGivesWholeNodesOneDistance) {
  const DistanceChoice choice{DistanceMix::node, ShapeletDistance::normalised, 0.25, 7};
  int64_t raw = 0;
  for (int64_t node = 1; node <= 4000; ++node) {
    const std::vector<DistancePass> passes = distance_passes(choice, 30, nullptr, node);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_TRUE(passes[0].series.empty());
    raw += passes[0].distance == ShapeletDistance::raw;
  }
  EXPECT_NEAR(static_cast<double>(raw) / 4000, 0.25, 0.03);
}

}  // namespace
}  // namespace ardel
