#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

// Distances and classes of a line of many classes, built from a seed: `pattern` 0 draws the
// classes, 1 gives each series its own class in turn (c = k mod classes), 2 a palindrome of
// classes (cuts k and n - k mirror each other); `levels` 0 draws distinct distances, more
// draws them from that many values (ties).
struct ManyClasses {
  int32_t n, classes, pattern, levels;
};

DistanceLine many_class_line(const ManyClasses& c, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> klass(0, c.classes - 1);
  std::uniform_int_distribution<int32_t> level(0, c.levels > 0 ? c.levels - 1 : 0);
  std::uniform_real_distribution<double> unit(0.0, 4.0);
  std::vector<double> distances(static_cast<size_t>(c.n));
  std::vector<int> classes(static_cast<size_t>(c.n));
  for (int32_t k = 0; k < c.n; ++k) {
    distances[k] = c.levels > 0 ? level(random) * 0.25 : unit(random);
    if (c.pattern == 0) classes[k] = klass(random);
    if (c.pattern == 1) classes[k] = k % c.classes;
    if (c.pattern == 2) classes[k] = std::min(k, c.n - 1 - k) % c.classes;
  }
  if (c.pattern != 0) std::sort(distances.begin(), distances.end());  // the classes in that order
  return full_line(distances, classes, c.classes, 8);
}

// The scan with the table against the direct one, which weighs every cut in full: the same
// split to the last bit over lines of many classes, ties in gain and distance included.
TEST(SplitScoring, ManyClassesGiveTheSplitOfTheDirectScan) {
  const ManyClasses cases[] = {
      {17, 16, 0, 0},   {17, 16, 1, 0},   {40, 20, 0, 3},   {40, 40, 1, 0},    {64, 16, 1, 0},
      {64, 32, 2, 0},   {120, 60, 2, 5},  {120, 120, 1, 0}, {300, 30, 0, 0},   {300, 150, 2, 0},
      {300, 300, 1, 12}, {301, 301, 1, 0}, {301, 100, 2, 0}, {1100, 1100, 1, 0}, {1100, 50, 0, 40},
  };
  for (const ManyClasses& c : cases) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      DistanceLine tabled = many_class_line(c, seed);
      DistanceLine direct = many_class_line(c, seed);
      const EntropyTerms terms(c.n);
      const double gain = find_best_split(tabled, terms);
      EXPECT_EQ(gain, find_best_split(direct)) << c.n << " " << c.classes << " " << c.pattern;
      EXPECT_EQ(tabled.split.gain, direct.split.gain) << c.n << " " << c.classes << " " << c.pattern;
      EXPECT_EQ(tabled.split.gap, direct.split.gap) << c.n << " " << c.classes << " " << c.pattern;
      EXPECT_EQ(tabled.split.position, direct.split.position) << c.n << " " << c.classes << " " << c.pattern;
      EXPECT_EQ(tabled.split.distance, direct.split.distance) << c.n << " " << c.classes << " " << c.pattern;
      EXPECT_EQ(tabled.left_counts, tabled.class_totals);
      EXPECT_EQ(tabled.right_size, 0.0);
    }
  }
}

// A line of n series, each of a class of its own, has n - 1 cuts; the gains of all but those
// next to the middle fall short by far more than any rounding, so only those are worked out
// class by class: the scan grows as n, not as n times the classes.
TEST(SplitScoring, ManyClassesWorkOutTheGainInFullAtAFewCuts) {
  for (const int32_t n : {200, 2000}) {
    DistanceLine line = many_class_line(ManyClasses{n, n, 1, 0}, 7);
    const EntropyTerms terms(n);
    ScanCounts counts;
    find_best_split(line, terms, &counts);
    EXPECT_EQ(line.split.position, n / 2 - 1) << n;
    EXPECT_LE(counts.full_gains, 4) << n;
  }
}

}  // namespace
}  // namespace ardel
