#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "search_matrix/diagonal_scan.h"

namespace ardel {

// The candidate starts of a group that still measure, by length, and the blocks of
// kStartBlock starts that hold one (see DiagonalLength::blocks).
struct LiveStarts {
  int32_t starts = 0;  // starts of the group's shortest length
  std::vector<unsigned char> live;  // [length][start]: still measuring
  // [length]: the blocks that hold a start still measuring, and for each start the first such
  // block at or after it
  std::vector<std::vector<int32_t>> blocks, first_block;
  std::vector<int64_t> live_count;  // [length]: starts still measuring
  bool is_live(size_t g, int32_t start) const {
    return live[g * static_cast<size_t>(starts) + static_cast<size_t>(start)] != 0;
  }
  // The end of block b's starts.
  int32_t block_end(int32_t b) const { return std::min(starts, (b + 1) * kStartBlock); }
  int64_t live_count_in(const std::vector<size_t>& lengths) const {
    int64_t total = 0;
    for (const size_t g : lengths) total += live_count[g];
    return total;
  }
};

// `lengths` lengths of `starts` starts each, none of them measuring yet and no blocks.
void reset_live_starts(LiveStarts& live, size_t lengths, int32_t starts);

// Length g's blocks and live count, from its starts that still measure.
void build_blocks(LiveStarts& live, size_t g);

}  // namespace ardel
