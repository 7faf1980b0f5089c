#include <gtest/gtest.h>

#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

DistanceLine line_with_gain(double gain) {
  const int32_t totals[] = {1, 1};
  testing::internal::CaptureStdout();
  DistanceLine line(2, 2, totals);
  testing::internal::GetCapturedStdout();
  reset(line, 0, 0, 3);
  line.gain = gain;
  return line;
}

TEST(ReferencePool, FillsInOrderThenReplacesTheGreatestStoredGain) {
  ReferencePool pool;
  DistanceLine best = line_with_gain(0.9);
  const double gains[] = {0.1, 0.5, 0.3, 0.5, 0.2};
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(choose_slot(pool), b);
    DistanceLine working = line_with_gain(gains[b]);
    working.start = b;
    offer_to_pool(pool, working, best);
  }
  EXPECT_EQ(pool.pool_count, 5);
  EXPECT_EQ(pool.slots[3].stored_gain, 0.5);
  // Slots 1 and 3 share the greatest stored gain: the lower index is replaced.
  EXPECT_EQ(choose_slot(pool), 1);
  DistanceLine working = line_with_gain(0.05);
  working.start = 7;
  offer_to_pool(pool, working, best);
  EXPECT_EQ(pool.slots[1].start, 7);
  EXPECT_EQ(pool.slots[1].stored_gain, 0.05);
  EXPECT_EQ(choose_slot(pool), 3);
}

TEST(ReferencePool, WithNoStoredGainAboveZeroSlotsGoRoundInOrder) {
  ReferencePool pool;
  DistanceLine best = line_with_gain(0.5);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(choose_slot(pool), k % 5);
    offer_to_pool(pool, line_with_gain(0.0), best);
  }
}

TEST(ReferencePool, TheBestAndItsEqualsNeverEnter) {
  ReferencePool pool;
  DistanceLine best = line_with_gain(0.4);
  offer_to_pool(pool, line_with_gain(0.4), best);
  offer_to_pool(pool, line_with_gain(0.6), best);
  EXPECT_EQ(pool.pool_count, 0);
  reset_pool(pool);
  EXPECT_EQ(pool.pool_count, 0);
}

}  // namespace
}  // namespace ardel
