/*
 * Checks the line of series sorted by distance that a split is sought on: its initial state,
 * filling, reset and copying. A working line is sized from the class totals, then reset for a
 * candidate and filled by insert_all, which puts the series on the right side and leaves the left
 * one empty. The later tests hold insert_all to a one-by-one insertion and to a single order
 * whatever hint it starts from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "split/distance_line.h"

namespace ardel {
namespace {

// The capacity is the sum of the totals, one entry per series: {3, 0, 1} gives room for 4 entries
// in 3 classes.
DistanceLine working_line(std::vector<int32_t> totals) {
  int32_t capacity = 0;
  for (int32_t t : totals) capacity += t;
  return DistanceLine(capacity, static_cast<int32_t>(totals.size()), totals.data());
}

TEST(DistanceLine, AWorkingLineHoldsTheNodeEntropy) {
  struct Case {
    std::vector<int32_t> totals;
    double entropy;
  };
  // Entropies use the natural logarithm, and a class without series adds nothing: {3, 0, 1} gives
  // -(0.75 ln 0.75 + 0.25 ln 0.25) = 0.562335.
  const Case cases[] = {{{2, 2}, 0.693147}, {{3, 0, 1}, 0.562335}, {{5}, 0.0}};
  for (const Case& c : cases) {
    const DistanceLine line = working_line(c.totals);
    EXPECT_NEAR(line.entropy, c.entropy, 1e-6);
    EXPECT_EQ(line.count, 0);
    EXPECT_EQ(line.split.position, -1);
    EXPECT_EQ(line.split.distance, -1.0);
  }
  EXPECT_EQ(working_line({2, 2}).entropy, std::log(2.0));
}

TEST(DistanceLine, FreshLineHasNoArrays) {
  const DistanceLine fresh;
  // A count of -1 tells a line that was never set up from a working line that is merely empty,
  // whose count is 0.
  EXPECT_EQ(fresh.count, -1);
  EXPECT_EQ(fresh.capacity, 0);
  EXPECT_EQ(fresh.split.gain, 0.0);
  EXPECT_EQ(fresh.split.gap, 0.0);
  EXPECT_EQ(fresh.split.distance, -1.0);
  EXPECT_TRUE(fresh.entries.empty() && fresh.class_totals.empty() && fresh.left_counts.empty());
}

// insert_all is given no count, so the caller must pass as many distances as the line has
// capacity, with classes that add up to its totals.
void fill(DistanceLine& line, const std::vector<double>& distances, const std::vector<int>& classes) {
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < static_cast<int32_t>(distances.size()); ++j)
    entries.push_back(DistanceLineEntry{j, j, 3, distances[j], classes[j]});
  insert_all(line, entries.data());
}

TEST(DistanceLine, EqualDistancesKeepSeriesOrder) {
  DistanceLine line = working_line({2, 2});
  reset(line, 1, 2, 3);
  fill(line, {0.5, 0.2, 0.5, 0.1}, {0, 1, 0, 1});
  // Series 0 and 2 tie at 0.5 and stay in index order behind 3 (0.1) and 1 (0.2).
  const int expected[] = {3, 1, 0, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(line.entries[k].series_index, expected[k]);
  EXPECT_EQ(line.count, 4);
  EXPECT_EQ(line.right_counts, line.class_totals);
  EXPECT_EQ(line.right_size, 4.0);
  EXPECT_EQ(line.left_size, 0.0);
}

TEST(DistanceLine, ResetEmptiesEveryEntry) {
  DistanceLine line = working_line({1, 2});
  reset(line, 0, 0, 3);
  fill(line, {0.3, 0.1, 0.2}, {0, 1, 1});
  // Set by hand so that the check below shows reset clearing the split's gain along with the
  // entries.
  line.split.gain = 0.5;
  reset(line, 2, 4, 5);
  EXPECT_EQ(line.count, 0);
  EXPECT_EQ(line.candidate.series_index, 2);
  EXPECT_EQ(line.candidate.start, 4);
  EXPECT_EQ(line.candidate.length, 5);
  EXPECT_EQ(line.split.gain, 0.0);
  EXPECT_EQ(line.right_size, 0.0);
  for (const DistanceLineEntry& e : line.entries) {
    EXPECT_EQ(e.series_index, -1);
    EXPECT_EQ(e.distance, 9999999.99);
    EXPECT_EQ(e.class_index, -1);
  }
}

TEST(DistanceLine, CopyIntoAFreshLineCopiesEveryEntryButNotTheSideSizes) {
  DistanceLine source = working_line({2, 1});
  reset(source, 2, 1, 3);
  fill(source, {0.25, 0.5, 0.75}, {0, 0, 1});
  source.split.gain = 0.4;
  source.split.gap = 0.1;
  source.split.position = 0;
  source.split.distance = 0.5;
  DistanceLine target;
  // A marker value: the source's left size is 0 here, so a copy of the side sizes would overwrite
  // the 7.
  target.left_size = 7.0;
  source.count = 1;  // entries beyond count are copied as well
  copy_from(target, source);
  EXPECT_EQ(target.count, 1);
  ASSERT_EQ(target.entries.size(), 3u);
  EXPECT_EQ(target.entries[0].distance, 0.25);
  EXPECT_EQ(target.entries[2].distance, 0.75);
  EXPECT_EQ(target.class_totals, source.class_totals);
  EXPECT_EQ(target.right_counts, source.right_counts);
  EXPECT_EQ(target.entropy, source.entropy);
  EXPECT_EQ(target.split.gain, 0.4);
  EXPECT_EQ(target.split.distance, 0.5);
  EXPECT_EQ(target.left_size, 7.0);
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

// The plain rule: each series in turn, after every entry of no greater distance.
void insert_one(DistanceLine& line, const DistanceLineEntry& entry) {
  // The scan stops at the first strictly greater distance, so a newcomer lands behind its equals
  // and ties keep the order of insertion.
  int32_t i = 0;
  while (i < line.count && !(line.entries[i].distance > entry.distance)) ++i;
  // Shifts from the back, so that no entry is overwritten before it has moved; the line must have
  // a free slot.
  for (int32_t k = line.count; k > i; --k) line.entries[k] = line.entries[k - 1];
  line.entries[i] = entry;
  line.right_counts[entry.class_index] += 1;
  line.right_size += 1.0;
  line.count += 1;
}

TEST(DistanceLine, InsertAllLeavesWhatInsertingOneByOneLeaves) {
  const int32_t totals[] = {3, 3};
  // Sorted with ties by index this gives 3 1 4 0 2 5, with one tie of two and one of three.
  const double distances[] = {0.5, 0.2, 0.5, 0.1, 0.2, 0.5};
  DistanceLine one_by_one(6, 2, totals), at_once(6, 2, totals);
  reset(one_by_one, 0, 0, 3);
  reset(at_once, 0, 0, 3);
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < 6; ++j) {
    entries.push_back(DistanceLineEntry{j, j, 3, distances[j], j % 2});
    insert_one(one_by_one, entries.back());
  }
  insert_all(at_once, entries.data());
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(at_once.entries[k].series_index, one_by_one.entries[k].series_index);
  EXPECT_EQ(at_once.right_counts, one_by_one.right_counts);
  EXPECT_EQ(at_once.right_size, one_by_one.right_size);
  EXPECT_EQ(at_once.count, one_by_one.count);
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

TEST(DistanceLine, InsertAllGivesOneOrderFromAnyHint) {
  const int32_t totals[] = {4, 4};
  // The one right order is 6 3 1 4 0 2 7 5; the ties at 0.2 and 0.7 are where a hint could leak
  // into the result.
  const double distances[] = {0.7, 0.2, 0.7, 0.1, 0.2, 0.9, 0.0, 0.7};
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < 8; ++j) entries.push_back(DistanceLineEntry{j, j, 3, distances[j], j % 2});
  DistanceLine plain(8, 2, totals), hinted(8, 2, totals);
  reset(plain, 0, 0, 3);
  insert_all(plain, entries.data());
  for (const std::vector<int32_t>& start :
       {std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 6, 1, 0, 7, 2, 5, 4}}) {
    // A copy, because insert_all writes the resulting order back through the pointer. The reversed
    // start lists tied series backwards, so keeping the hint's order among equals would fail.
    std::vector<int32_t> order = start;
    reset(hinted, 0, 0, 3);
    insert_all(hinted, entries.data(), &order);
    for (int32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(hinted.entries[k].series_index, plain.entries[k].series_index);
      EXPECT_EQ(order[k], plain.entries[k].series_index);
    }
    EXPECT_EQ(hinted.right_counts, plain.right_counts);
  }
}

}  // namespace
}  // namespace ardel
