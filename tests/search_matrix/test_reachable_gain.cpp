// The reachable gain against every placement of the unmeasured series, tried one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "search_matrix/reachable_gain.h"
#include "split/distance_line.h"

namespace ardel {
namespace {

// The split scan's gain of a left side with `left` series per class.
double gain_of(const std::vector<int32_t>& left, const std::vector<int32_t>& totals, double entropy) {
  const auto classes = static_cast<int32_t>(totals.size());
  std::vector<int32_t> right(totals.size());
  int32_t l = 0, n = 0;
  for (int32_t c = 0; c < classes; ++c) {
    right[c] = totals[c] - left[c];
    l += left[c];
    n += totals[c];
  }
  const double left_entropy = class_entropy(left.data(), classes, l);
  const double right_entropy = class_entropy(right.data(), classes, n - l);
  return (entropy - (static_cast<double>(l) / n) * left_entropy) -
         (static_cast<double>(n - l) / n) * right_entropy;
}

// n series' classes, every class at least once (the first `classes` series), the rest drawn;
// with each class's total.
struct NodeClasses {
  std::vector<int32_t> class_of, totals;
};
NodeClasses draw_classes(int32_t n, int32_t classes, std::mt19937& random) {
  NodeClasses node{std::vector<int32_t>(static_cast<size_t>(n)), std::vector<int32_t>(static_cast<size_t>(classes), 0)};
  for (int32_t j = 0; j < n; ++j) {
    node.class_of[j] = j < classes ? j : std::uniform_int_distribution<int32_t>(0, classes - 1)(random);
    node.totals[node.class_of[j]] += 1;
  }
  return node;
}

TEST(ReachableGain, IsTheBestGainOfEveryPlacement) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 400; ++trial) {
    const int32_t classes = 2 + trial % 4 + (trial % 50 == 0 ? 7 : 0);  // some past the corners
    const int32_t n = std::uniform_int_distribution<int32_t>(classes, 11)(random);
    const auto [class_of, totals] = draw_classes(n, classes, random);
    DistanceLine line(n, classes, totals.data());
    const GainReach reach = make_gain_reach(line);
    // The first `measured` series of a shuffled order are measured, in that line order.
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) order[j] = j;
    std::shuffle(order.begin(), order.end(), random);
    const int32_t measured = std::uniform_int_distribution<int32_t>(0, n)(random);
    std::vector<int32_t> counts(static_cast<size_t>(classes), 0);
    for (int32_t k = 0; k < measured; ++k) counts[class_of[order[k]]] += 1;
    // Every cut of the measured series with every subset of the others on the left.
    double best = 0.0;
    const int32_t others = n - measured;
    for (int32_t cut = 0; cut <= measured; ++cut) {
      for (uint32_t subset = 0; subset < (1u << others); ++subset) {
        std::vector<int32_t> left(static_cast<size_t>(classes), 0);
        for (int32_t k = 0; k < cut; ++k) left[class_of[order[k]]] += 1;
        for (int32_t b = 0; b < others; ++b)
          if ((subset >> b & 1) != 0) left[class_of[order[measured + b]]] += 1;
        best = std::max(best, gain_of(left, totals, line.entropy));
      }
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    ReachScratch scratch;
    int32_t reached = -1;  // the cut of the last call
    const auto reaches = [&](double gain, int32_t first) {
      reached = first;
      return can_reach(reach, order.data(), class_of.data(), measured, counts.data(), gain, reached, scratch);
    };
    EXPECT_TRUE(reaches(best, -1));
    EXPECT_TRUE(reaches(best - 1e-6, measured / 2));
    if (classes <= kCornerClasses) {
      EXPECT_FALSE(reaches(best + 1e-6, -1));
      EXPECT_FALSE(reaches(best + 1e-6, measured));
    }
    // The cut it names reaches on its own.
    ASSERT_TRUE(reaches(best, -1));
    const int32_t cut = reached;
    EXPECT_TRUE(reaches(best, cut));
    EXPECT_EQ(reached, cut);
  }
}

// The margin covers the rounding of both ways of computing a gain 1000 times over, however
// many classes a node has: the split scan's gain against entropy - W / n, on lines of many
// series and up to thousands of classes.
TEST(ReachableGain, TheMarginCoversTheRoundingForEveryClassCount) {
  EXPECT_EQ(reach_margin(2), kReachMargin);
  EXPECT_EQ(reach_margin(99), kReachMargin);
  EXPECT_EQ(reach_margin(4000), 4000 * kReachMarginPerClass);
  std::mt19937 random(11);
  for (const int32_t classes : {2, 10, 100, 1000, 4000}) {
    const int32_t n = 5 * classes + 7;
    const auto [class_of, totals] = draw_classes(n, classes, random);
    DistanceLine line(n, classes, totals.data());
    const GainReach reach = make_gain_reach(line);
    double worst = 0.0;
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<int32_t> left(static_cast<size_t>(classes), 0);
      int32_t l = 0;
      for (int32_t j = 0; j < n; ++j)
        if (std::uniform_int_distribution<int32_t>(0, 2)(random) == 0) {
          left[class_of[j]] += 1;
          l += 1;
        }
      double w = reach.size_terms[l];
      for (int32_t c = 0; c < classes; ++c) w -= reach.x_log_x[left[c]] + reach.x_log_x[totals[c] - left[c]];
      const double from_w = reach.entropy - w / n;
      worst = std::max(worst, std::fabs(from_w - gain_of(left, totals, line.entropy)));
    }
    EXPECT_LT(worst * 1000, reach.margin) << classes << " classes";
  }
}

}  // namespace
}  // namespace ardel
