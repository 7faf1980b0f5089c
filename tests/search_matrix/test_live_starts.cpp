// The blocks of a length's starts that still measure.
#include <gtest/gtest.h>

#include <vector>

#include "search_matrix/live_starts.h"

namespace ardel {
namespace {

TEST(LiveStarts, BlocksHoldingALiveStartAndTheFirstAtOrAfterEachStart) {
  LiveStarts live;
  reset_live_starts(live, 2, 10);
  live.live[1] = live.live[9] = 1;  // length 0: blocks 0 and 2 of [0,4) [4,8) [8,10)
  build_blocks(live, 0);
  build_blocks(live, 1);
  EXPECT_EQ(live.blocks[0], (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(live.first_block[0], (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(live.live_count, (std::vector<int64_t>{2, 0}));
  EXPECT_TRUE(live.blocks[1].empty());
  EXPECT_EQ(live.first_block[1], std::vector<int32_t>(11, 0));
  EXPECT_TRUE(live.is_live(0, 9));
  EXPECT_FALSE(live.is_live(1, 9));
  EXPECT_EQ(live.block_end(2), 10);
}

}  // namespace
}  // namespace ardel
