/*
 * Holds the bound on a reference line's gain to hand-worked values, to the line's own best gain
 * and to the answers of gain_bound_reaches. The bound lets entries within R of a split point
 * change sides, so it can exceed the gain the line has. One helper builds the lines and scores
 * each before copying it, so the split and its counts are filled before a bound is taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "search_bound/gain_bound.h"
#include "split/split_scoring.h"

namespace ardel {
namespace {

// A reference as the pool holds it: a full, scored working line copied into a slot.
DistanceLine reference_of(const std::vector<double>& distances, const std::vector<int>& classes,
                          int32_t class_count) {
  std::vector<int32_t> totals(class_count, 0);
  for (int c : classes) totals[c] += 1;
  DistanceLine line(static_cast<int32_t>(distances.size()), class_count, totals.data());
  reset(line, 0, 0, 4);
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < static_cast<int32_t>(distances.size()); ++j)
    entries.push_back(DistanceLineEntry{j, 0, 4, distances[j], classes[j]});
  // Distances already in order keep the given classes beside them.
  insert_all(line, entries.data());
  find_best_split(line);
  DistanceLine slot;
  copy_from(slot, line);
  return slot;
}

TEST(GainBound, EntriesWithinRMoveToTheSideTheirClassFavours) {
  // Splitting after the first entry leaves class counts {1, 0} and {1, 2}: ln 2 - 3/4 * 0.636514 =
  // 0.215762, the line's own best gain. An R of 0.5 adds nothing to that; 1.5 lets the two classes
  // part fully, for ln 2 = 0.693147.
  const struct {
    double R;
    double bound;
  } cases[] = {{1.5, 0.693147}, {0.0, 0.215762}, {0.5, 0.215762}};
  for (const auto& c : cases) {
    DistanceLine slot = reference_of({1, 2, 3, 4}, {0, 1, 0, 1}, 2);
    const double gain = slot.split.gain;
    const std::vector<int32_t> left = slot.left_counts;
    const double bound = gain_bound(slot, c.R);
    EXPECT_NEAR(bound, c.bound, 1e-6) << c.R;
    // The reference is only read.
    EXPECT_EQ(slot.split.gain, gain);
    EXPECT_EQ(slot.left_counts, left);
    EXPECT_EQ(slot.candidate.start, 0);
    EXPECT_EQ(slot.entries[1].distance, 2.0);
  }
  DistanceLine slot = reference_of({1, 2, 3, 4}, {0, 1, 0, 1}, 2);
  // No tolerance here: with both sides pure, nothing is subtracted from the entropy of two equal
  // classes.
  EXPECT_EQ(gain_bound(slot, 1.5), std::log(2.0));
}

TEST(GainBound, RZeroMovesOnlyEqualDistancesOnTheRight) {
  // Split point 0 with R = 0: the entry at the same distance (class 0, right side) joins
  // class 0 on the left, which leaves both sides pure.
  DistanceLine slot = reference_of({1, 1, 3, 4}, {0, 0, 1, 1}, 2);
  EXPECT_EQ(gain_bound(slot, 0.0), std::log(2.0));
}

TEST(GainBound, NoSplitPointGivesZero) {
  DistanceLine slot = reference_of({1}, {0}, 1);
  EXPECT_EQ(gain_bound(slot, 2.0), 0.0);
}

TEST(GainBound, BoundIsNeverBelowTheTrueBestGain) {
  const std::vector<double> distances = {0.1, 0.4, 0.45, 0.9, 1.3, 1.35, 2.0, 2.2};
  const std::vector<int> classes = {0, 2, 0, 1, 2, 1, 1, 2};
  for (double R : {0.0, 0.05, 0.3, 1.0, 5.0}) {
    DistanceLine slot = reference_of(distances, classes, 3);
    const double best = slot.split.gain;
    // The R of 5.0 exceeds the line's whole spread of 2.1. With R = 0 and no equal distances the
    // bound may equal the best gain, so equality has to pass.
    EXPECT_GE(gain_bound(slot, R), best) << R;
  }
}

TEST(GainBound, EarlyStopGivesTheSameAnswerAsTheFullBound) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 3.0);
  std::uniform_int_distribution<int> klass(0, 2);
  const EntropyTerms terms(12);
  // Shared by every trial and gain: what one call leaves in it must not change the next answer.
  BoundScratch scratch;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<double> distances(12);
    std::vector<int> classes(12);
    for (double& d : distances) d = unit(random);
    std::sort(distances.begin(), distances.end());
    for (int& c : classes) c = klass(random);
    const double R = unit(random) * 0.5;
    DistanceLine full = reference_of(distances, classes, 3);
    const double bound = gain_bound(full, R);
    // The bound and the next double above it pin the comparison: equality counts as reached, the
    // smallest excess does not.
    for (double gain : {0.0, bound * 0.5, bound, std::nextafter(bound, 2.0), bound + 0.1}) {
      DistanceLine slot = reference_of(distances, classes, 3);
      EXPECT_EQ(gain_bound_reaches(slot, R, gain, terms, scratch), bound >= gain);
    }
  }
}

}  // namespace
}  // namespace ardel
