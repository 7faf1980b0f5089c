/*
 * Checks which of the pool's five slots an offered candidate takes: empty ones in order, then the
 * one with the greatest stored gain. The slot choose_slot names is the one the next accepted offer
 * fills.
 */
#include <gtest/gtest.h>

#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

TEST(ReferencePool, FillsInOrderThenReplacesTheGreatestStoredGain) {
  ReferencePool pool;
  const double best = 0.9;
  const double gains[] = {0.1, 0.5, 0.3, 0.5, 0.2};
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(choose_slot(pool), b);
    offer_to_pool(pool, 100 + b, gains[b], best);
  }
  EXPECT_EQ(pool.pool_count, 5);
  EXPECT_EQ(pool.stored_gain[3], 0.5);
  // Slots 1 and 3 share the greatest stored gain: the lower index is replaced.
  EXPECT_EQ(choose_slot(pool), 1);
  offer_to_pool(pool, 107, 0.05, best);
  EXPECT_EQ(pool.candidate[1], 107);
  EXPECT_EQ(pool.stored_gain[1], 0.05);
  EXPECT_EQ(choose_slot(pool), 3);
}

// A stored gain of 0 never marks a slot for replacement, so the turn wraps: k = 5 lands in slot 0
// again.
TEST(ReferencePool, WithNoStoredGainAboveZeroSlotsGoRoundInOrder) {
  ReferencePool pool;
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(choose_slot(pool), k % 5);
    offer_to_pool(pool, k, 0.0, 0.5);
    EXPECT_EQ(pool.candidate[k % 5], k);
  }
}

TEST(ReferencePool, TheBestAndItsEqualsNeverEnter) {
  ReferencePool pool;
  // A gain must be strictly below the best to enter, so 0.4 and 0.6 against 0.4 are both turned
  // away.
  offer_to_pool(pool, 1, 0.4, 0.4);
  offer_to_pool(pool, 2, 0.6, 0.4);
  EXPECT_EQ(pool.pool_count, 0);
  offer_to_pool(pool, 3, 0.3, 0.4);
  EXPECT_EQ(pool.pool_count, 1);
  reset_pool(pool);
  EXPECT_EQ(pool.pool_count, 0);
  EXPECT_EQ(pool.candidate[0], 3);  // the slots keep their contents
}

}  // namespace
}  // namespace ardel
