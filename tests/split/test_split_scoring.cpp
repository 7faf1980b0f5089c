#include <gtest/gtest.h>

#include <cmath>

#include "split/split_scoring.h"

namespace ardel {
namespace {

DistanceLine full_line(const std::vector<double>& distances, const std::vector<int>& classes,
                       int32_t class_count, int32_t length) {
  std::vector<int32_t> totals(class_count, 0);
  for (int c : classes) totals[c] += 1;
  DistanceLine line(static_cast<int32_t>(distances.size()), class_count, totals.data());
  reset(line, 0, 0, length);
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < static_cast<int32_t>(distances.size()); ++j)
    entries.push_back(DistanceLineEntry{j, 0, length, distances[j], classes[j]});
  insert_all(line, entries.data());
  return line;
}

TEST(SplitScoring, GainsAndGapsByPosition) {
  DistanceLine line = full_line({1, 2, 3, 4}, {0, 0, 1, 1}, 2, 4);
  const double gains[] = {0.215762, 0.693147, 0.215762, 0.0};
  const double gaps[] = {0.625, 0.416667, 0.0, -1.25};
  put_all_right(line);
  for (int32_t i = 0; i < 4; ++i) {
    move_to_left(line, line.entries[i].class_index);
    EXPECT_NEAR(information_gain(line), gains[i], 1e-6) << i;
    EXPECT_NEAR(separation_gap(line, i), gaps[i], 1e-6) << i;
  }
  EXPECT_EQ(find_best_split(line), line.split.gain);
  EXPECT_EQ(line.split.position, 1);
  EXPECT_EQ(line.split.gain, std::log(2.0));
  EXPECT_DOUBLE_EQ(line.split.gap, (7.0 / 3 - 1.5) / 2);
  EXPECT_EQ(line.split.distance, 2.5);
  // The scan ends with every entry on the left.
  EXPECT_EQ(line.left_counts, line.class_totals);
  EXPECT_EQ(line.right_size, 0.0);
}

TEST(SplitScoring, OneClassIsDecidedByTheGap) {
  DistanceLine line = full_line({0, 1, 2}, {0, 0, 0}, 1, 4);
  find_best_split(line);
  EXPECT_EQ(line.split.position, 0);
  EXPECT_EQ(line.split.gain, 0.0);
  EXPECT_EQ(line.split.gap, 0.5);
  EXPECT_EQ(line.split.distance, 0.5);
}

TEST(SplitScoring, NoQualifyingPositionLeavesNoSplit) {
  DistanceLine line = full_line({0.5, 0.5, 0.5}, {0, 0, 0}, 1, 4);
  find_best_split(line);
  EXPECT_EQ(line.split.position, -1);
  EXPECT_EQ(line.split.distance, 0.0);
  EXPECT_EQ(line.split.gain, 0.0);
  EXPECT_EQ(line.split.gap, 0.0);
}

TEST(SplitScoring, EqualGainsAreDecidedByAStrictlyGreaterGap) {
  // Classes 0,1,1,0: positions 0 and 2 have the same gain to the last bit.
  DistanceLine earlier = full_line({1, 2, 3, 4}, {0, 1, 1, 0}, 2, 1);  // gaps 1.25, 0
  find_best_split(earlier);
  EXPECT_EQ(earlier.split.position, 0);
  DistanceLine later = full_line({1, 1.5, 2, 10}, {0, 1, 1, 0}, 2, 1);  // gaps 2.375, 3.5
  find_best_split(later);
  EXPECT_EQ(later.split.position, 2);
  EXPECT_EQ(later.split.gap, 3.5);
}

// A cut lies only between two different distances, so the split distance sends every entry
// up to the split position to the left and none after it.
TEST(SplitScoring, NoCutFallsBetweenEqualDistances) {
  constexpr double kNoMatch = 9999999999999.99;
  struct Case {
    std::vector<double> distances;
    std::vector<int> classes;
    int32_t position;
    double distance;
  };
  const Case cases[] = {
      // Duplicates of two classes at 0: the purer cut inside them is not one.
      {{0, 0, 1}, {0, 1, 1}, 1, 0.5},
      // Series too short for the candidate share the no-match distance.
      {{0.5, 1, kNoMatch, kNoMatch, kNoMatch}, {0, 0, 1, 1, 0}, 1, (kNoMatch + 1) * 0.5},
      // Only ties, of two classes: no cut at all.
      {{3, 3, 3}, {0, 1, 0}, -1, 0.0},
      {{kNoMatch, kNoMatch}, {0, 1}, -1, 0.0},
      // A run of equal distances moves as one: 1,1 | 2 at gain 0, the gap deciding.
      {{1, 1, 2, 2}, {0, 1, 0, 1}, 1, 1.5},
  };
  for (const Case& c : cases) {
    DistanceLine line = full_line(c.distances, c.classes, 2, 4);
    find_best_split(line);
    EXPECT_EQ(line.split.position, c.position) << c.distances[0];
    EXPECT_EQ(line.split.distance, c.distance) << c.distances[0];
    for (int32_t k = 0; k < line.capacity; ++k)
      EXPECT_EQ(line.entries[k].distance <= line.split.distance, k <= line.split.position) << k;
  }
}

TEST(SplitScoring, RecomputeRebuildsTheSidesAtTheStoredSplit) {
  DistanceLine line = full_line({1, 2, 3, 4}, {0, 0, 1, 1}, 2, 4);
  find_best_split(line);
  EXPECT_EQ(recompute_at_split(line), std::log(2.0));
  EXPECT_EQ(line.left_entropy, 0.0);
  EXPECT_EQ(line.right_entropy, 0.0);
  EXPECT_EQ(line.left_size, 2.0);
  line.split.position = -1;
  EXPECT_EQ(recompute_at_split(line), 0.0);
  EXPECT_EQ(line.left_entropy, 0.0);
  EXPECT_EQ(line.right_entropy, line.entropy);
}

}  // namespace
}  // namespace ardel
