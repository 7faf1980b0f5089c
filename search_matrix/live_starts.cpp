/*
 * Condenses one length's per-start flags into an ascending list of blocks, a lookup from start to
 * list index, and a live count, once reset_live_starts has sized the arrays.
 */
#include "search_matrix/live_starts.h"

namespace ardel {

void reset_live_starts(LiveStarts& live, size_t lengths, int32_t starts) {
  live.starts = starts;
  live.live.assign(lengths * starts, 0);
  live.blocks.resize(lengths);
  live.first_block.resize(lengths);
  live.live_count.assign(lengths, 0);
}

void build_blocks(LiveStarts& live, size_t g) {
  const int32_t starts = live.starts;
  std::vector<int32_t>& blocks = live.blocks[g];
  std::vector<int32_t>& first = live.first_block[g];
  blocks.clear();
  first.resize(static_cast<size_t>(starts) + 1);
  const unsigned char* flags = live.live.data() + g * starts;
  int64_t count = 0;
  for (int32_t b = 0; b * kStartBlock < starts; ++b) {
    const auto in_block = std::count(flags + b * kStartBlock, flags + live.block_end(b), 1);
    if (in_block > 0) blocks.push_back(b);
    count += in_block;
  }
  // With blocks {0, 2} of four starts and starts = 10, first is 0 at 0, 1 for 1 to 8, then 2, the
  // list's end.
  size_t k = 0;
  for (int32_t i = 0; i <= starts; ++i) {
    while (k < blocks.size() && blocks[k] * kStartBlock < i) ++k;
    first[i] = static_cast<int32_t>(k);
  }
  live.live_count[g] = count;
}

}  // namespace ardel
