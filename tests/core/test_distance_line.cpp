/*
 * Checks how a distance line is built, reset, filled, copied and refused further entries. Most
 * tests take a line from a helper that sizes it to its class totals, call reset to set the
 * candidate, then insert entries with the running count as their order number. They then read the
 * line's public fields, where entries stand by rising distance and equal distances keep their
 * insertion order. The last two tests hold the bulk insert to the same result as the single
 * inserts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/distance_line.h"
#include "core/fatal.h"

namespace ardel {
namespace {

// The capacity is the sum of the class totals, so a line given one entry for each counted series
// is exactly full. The constructor prints, so its output is captured here to keep the test log
// quiet. Only one capture of standard output can be open at a time, so a caller must not have one
// running.
DistanceLine working_line(std::vector<int32_t> totals, std::string* printed = nullptr) {
  int32_t capacity = 0;
  for (int32_t t : totals) capacity += t;
  testing::internal::CaptureStdout();
  DistanceLine line(capacity, static_cast<int32_t>(totals.size()), totals.data());
  const std::string out = testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = out;
  return line;
}

TEST(DistanceLine, ConstructorPrintsTheNodeEntropy) {
  struct Case {
    std::vector<int32_t> totals;
    std::string printed;
  };
  // Entropies in natural logarithms: {2, 2} gives ln 2 = 0.693147; {3, 0, 1} gives -(0.75 ln 0.75
  // + 0.25 ln 0.25) = 0.562335, the empty class adding nothing; a single class gives 0.
  const Case cases[] = {{{2, 2}, "entropy is : 0.693147\n\n"},
                        {{3, 0, 1}, "entropy is : 0.562335\n\n"},
                        {{5}, "entropy is : 0.000000\n\n"}};
  for (const Case& c : cases) {
    std::string printed;
    const DistanceLine line = working_line(c.totals, &printed);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(line.count, 0);
    EXPECT_EQ(line.split_position, -1);
    EXPECT_EQ(line.split_distance, -1.0);
  }
  // Compared exactly, as the printed text fixes only six decimals.
  EXPECT_EQ(working_line({2, 2}).entropy, std::log(2.0));
}

// A count of -1 tells a default-made line from one built with a capacity, which starts at 0.
TEST(DistanceLine, FreshLineHasNoArrays) {
  const DistanceLine fresh;
  EXPECT_EQ(fresh.count, -1);
  EXPECT_EQ(fresh.capacity, 0);
  EXPECT_EQ(fresh.gain, 0.0);
  EXPECT_EQ(fresh.gap, 0.0);
  EXPECT_EQ(fresh.split_distance, -1.0);
  EXPECT_TRUE(fresh.entries.empty() && fresh.class_totals.empty() && fresh.left_counts.empty());
}

// Passes j as the order number, which insert compares with the line's count, so the line must be
// freshly reset. Both vectors need the same length.
void fill(DistanceLine& line, const std::vector<double>& distances, const std::vector<int>& classes) {
  for (int32_t j = 0; j < static_cast<int32_t>(distances.size()); ++j)
    insert(line, j, DistanceLineEntry{j, j, 3, distances[j], classes[j]});
}

// Series 0 and 2 tie at 0.5 and stay in that order behind 0.1 and 0.2, giving 3, 1, 0, 2. Each
// insert also counts its entry on the right side, so a full line's right counts equal its class
// totals.
TEST(DistanceLine, EqualDistancesKeepTheirInsertionOrder) {
  DistanceLine line = working_line({2, 2});
  reset(line, 1, 2, 3);
  fill(line, {0.5, 0.2, 0.5, 0.1}, {0, 1, 0, 1});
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
  // Set by hand so that the reset has a gain to clear.
  line.gain = 0.5;
  reset(line, 2, 4, 5);
  EXPECT_EQ(line.count, 0);
  EXPECT_EQ(line.series_index, 2);
  EXPECT_EQ(line.start, 4);
  EXPECT_EQ(line.length, 5);
  EXPECT_EQ(line.gain, 0.0);
  EXPECT_EQ(line.right_size, 0.0);
  for (const DistanceLineEntry& e : line.entries) {
    EXPECT_EQ(e.series_index, -1);
    EXPECT_EQ(e.distance, 9999999.99);
    EXPECT_EQ(e.class_index, -1);
  }
}

TEST(DistanceLine, OrderMismatchIsReportedAndTheRunGoesOn) {
  DistanceLine line = working_line({1, 1});
  reset(line, 0, 0, 3);
  testing::internal::CaptureStdout();
  // Order number 1 on an empty line is a mismatch. The entry is still stored and counted on the
  // right, but count stays 0.
  insert(line, 1, DistanceLineEntry{1, 0, 3, 0.7, 1});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! insertion order missmatch\n");
  EXPECT_EQ(line.count, 0);
  EXPECT_EQ(line.entries[0].distance, 0.7);
  EXPECT_EQ(line.right_counts[1], 1);
}

TEST(DistanceLineDeathTest, InsertIntoAFullLineIsFatal) {
  DistanceLine line = working_line({1, 1});
  reset(line, 0, 0, 3);
  fill(line, {0.1, 0.2}, {0, 1});
  // Raised, so that a worker thread hands it to the caller; reported there as fatal reports it.
  const auto inserting = [&] { insert(line, 2, DistanceLineEntry{2, 0, 3, 0.3, 0}); };
  EXPECT_THROW(inserting(), FatalError);
  // The death test runs its statement in a child process, so the exit leaves this process and its
  // line alone. The empty pattern accepts whatever is written to standard error.
  EXPECT_EXIT(run_or_fail([&] { inserting(); return 0; }, "a test"), testing::ExitedWithCode(1),
              "");
  EXPECT_EQ(line.count, 2);
}

TEST(DistanceLine, CopyIntoAFreshLineCopiesEveryEntryButNotTheSideSizes) {
  DistanceLine source = working_line({2, 1});
  reset(source, 2, 1, 3);
  insert(source, 0, DistanceLineEntry{0, 4, 3, 0.25, 0});
  source.gain = 0.4;
  source.gap = 0.1;
  source.split_position = 0;
  source.split_distance = 0.5;
  DistanceLine target;
  // Values the source does not hold, so that finding them after the copy shows these two fields
  // were left alone.
  target.left_size = 7.0;
  target.stored_gain = 0.9;
  copy_from(target, source);
  EXPECT_EQ(target.count, 1);
  ASSERT_EQ(target.entries.size(), 3u);
  EXPECT_EQ(target.entries[0].distance, 0.25);
  EXPECT_EQ(target.entries[2].distance, 9999999.99);  // beyond count, copied as well
  EXPECT_EQ(target.class_totals, source.class_totals);
  EXPECT_EQ(target.right_counts, source.right_counts);
  EXPECT_EQ(target.entropy, source.entropy);
  EXPECT_EQ(target.gain, 0.4);
  EXPECT_EQ(target.split_distance, 0.5);
  EXPECT_EQ(target.left_size, 7.0);
  EXPECT_EQ(target.stored_gain, 0.9);
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

TEST(DistanceLine, InsertAllLeavesWhatTheInsertsLeave) {
  const int32_t totals[] = {3, 3};
  const double distances[] = {0.5, 0.2, 0.5, 0.1, 0.2, 0.5};
  testing::internal::CaptureStdout();
  DistanceLine one_by_one(6, 2, totals), at_once(6, 2, totals);
  testing::internal::GetCapturedStdout();
  reset(one_by_one, 0, 0, 3);
  reset(at_once, 0, 0, 3);
  // The distances hold ties at 0.2 and 0.5, so the order of equal entries is compared too: both
  // lines must read 3, 1, 4, 0, 2, 5.
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < 6; ++j) {
    entries.push_back(DistanceLineEntry{j, j, 3, distances[j], j % 2});
    insert(one_by_one, j, entries.back());
  }
  // Only a pointer is passed, with no length, so the array holds as many entries as the line's
  // capacity.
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

// The hint is read as a starting order and overwritten with the final one. Whichever permutation
// it starts from, ties must fall back to series order: here 6, 3, 1, 4, 0, 2, 7, 5, even though
// the reversed hint puts 7 before 2 and 0.
TEST(DistanceLine, InsertAllGivesOneOrderFromAnyHint) {
  const int32_t totals[] = {4, 4};
  const double distances[] = {0.7, 0.2, 0.7, 0.1, 0.2, 0.9, 0.0, 0.7};
  std::vector<DistanceLineEntry> entries;
  for (int32_t j = 0; j < 8; ++j) entries.push_back(DistanceLineEntry{j, j, 3, distances[j], j % 2});
  testing::internal::CaptureStdout();
  DistanceLine plain(8, 2, totals), hinted(8, 2, totals);
  testing::internal::GetCapturedStdout();
  reset(plain, 0, 0, 3);
  insert_all(plain, entries.data());
  for (const std::vector<int32_t>& start :
       {std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 6, 1, 0, 7, 2, 5, 4}}) {
    // A copy, because insert_all writes the sorted order back into it.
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
