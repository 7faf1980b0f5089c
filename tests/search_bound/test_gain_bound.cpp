#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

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

// The bound as it is defined, point by point: at split point i the leaning of each class from
// the true sides there, then the entries within R of entry i on the other side of it moved to
// the side their class leans to (those before it closer than R, those after it within R).
double plain_bound(const DistanceLine& reference, double R) {
  const int32_t n = reference.capacity;
  const int32_t classes = reference.class_count;
  double bound = 0.0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    DistanceLine sides(n, classes, reference.class_totals.data());
    put_all_right(sides);
    for (int32_t k = 0; k <= i; ++k) move_to_left(sides, reference.entries[k].class_index);
    std::vector<int32_t> moved(static_cast<size_t>(classes), 0);
    for (int32_t c = 0; c < classes; ++c) {
      const double l = sides.left_counts[c], r = sides.right_counts[c];
      const double left_size = sides.left_size, right_size = sides.right_size;
      const bool leans_left = r / right_size < l / left_size && (r - 1) / (right_size - 1) < (l + 1) / (left_size + 1);
      const bool leans_right = r / right_size > l / left_size && (r + 1) / (right_size + 1) > (l - 1) / (left_size - 1);
      for (int32_t k = 0; k < n; ++k) {
        if (reference.entries[k].class_index != c) continue;
        const double apart = std::fabs(reference.entries[k].distance - reference.entries[i].distance);
        if (leans_left && k > i && apart <= R) moved[c] += 1;
        if (!leans_left && leans_right && k <= i && apart < R) moved[c] -= 1;
      }
    }
    for (int32_t c = 0; c < classes; ++c) {
      sides.left_counts[c] += moved[c];
      sides.right_counts[c] -= moved[c];
      sides.left_size += moved[c];
      sides.right_size -= moved[c];
    }
    const double g = information_gain(sides);
    if (g > bound) bound = g;
  }
  return bound;
}

// A reference of many classes from a seed: `per_class` series of each of `classes` classes in
// a drawn order, their distances drawn (from `levels` values when above 0: ties).
DistanceLine many_class_reference(int32_t classes, int32_t per_class, int32_t levels, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 4.0);
  std::uniform_int_distribution<int32_t> level(0, levels > 0 ? levels - 1 : 0);
  std::vector<double> distances;
  std::vector<int> labels;
  for (int32_t c = 0; c < classes; ++c)
    for (int32_t k = 0; k < per_class; ++k) labels.push_back(c);
  std::shuffle(labels.begin(), labels.end(), random);
  for (size_t k = 0; k < labels.size(); ++k) distances.push_back(levels > 0 ? level(random) * 0.5 : unit(random));
  std::sort(distances.begin(), distances.end());
  return reference_of(distances, labels, classes);
}

// The bound against its definition over references of many classes and every kind of R, and
// the early answer against the full bound, at gains just below, at and just above it.
TEST(GainBound, ManyClassesGiveTheBoundOfItsDefinition) {
  const struct {
    int32_t classes, per_class, levels;
  } references[] = {{16, 1, 0}, {20, 3, 0}, {40, 2, 6}, {64, 1, 0}, {30, 5, 0}, {17, 4, 3}};
  const double Rs[] = {0.0, 0.05, 0.3, 1.0, 10.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
  BoundScratch scratch;
  for (const auto& r : references) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      const DistanceLine reference = many_class_reference(r.classes, r.per_class, r.levels, seed);
      const EntropyTerms terms(reference.capacity);
      for (const double R : Rs) {
        const double bound = plain_bound(reference, R);
        EXPECT_EQ(gain_bound(reference, R), bound) << r.classes << " " << seed << " " << R;
        for (double gain : {bound * 0.5, std::nextafter(bound, 0.0), bound, std::nextafter(bound, 2.0), bound + 0.1})
          EXPECT_EQ(gain_bound_reaches(reference, R, gain, terms, scratch), bound >= gain)
              << r.classes << " " << seed << " " << R << " " << gain;
      }
    }
  }
}

// With 500 classes of 4 series in 2000 and a small R, a few entries lie within R of a split
// point: the bound looks at the classes of those alone and works the gain out in full only
// where it may reach the gain asked about, so a check grows as the series, not as the series
// times the classes.
TEST(GainBound, ManyClassesLookAtTheClassesWithinRAlone) {
  const DistanceLine reference = many_class_reference(500, 4, 0, 11);
  const EntropyTerms terms(reference.capacity);
  BoundScratch scratch;
  const double R = 0.004;  // about two entries of 2000 spread over 4
  const double bound = gain_bound(reference, R);
  for (const double gain : {bound, std::nextafter(bound, 2.0)}) {
    ScanCounts counts;
    EXPECT_EQ(gain_bound_reaches(reference, R, gain, terms, scratch, &counts), bound >= gain);
    EXPECT_LE(counts.class_visits, 8 * reference.capacity) << gain;
    EXPECT_LE(counts.full_gains, 8) << gain;
  }
}

}  // namespace
}  // namespace ardel
