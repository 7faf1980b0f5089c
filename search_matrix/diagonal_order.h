#pragma once

#include <cstdint>
#include <vector>

namespace ardel {

// Diagonals scanned together: `count` neighbours first, first + direction, ... (direction +1
// for diagonals from 0 up, -1 for those below 0).
struct DiagonalUnit {
  int32_t first, direction, count;
};

// The first pass of a scan visits every 5th diagonal.
constexpr int32_t kCoarseStep = 5;

// Every diagonal of [lowest, highest] once, in the order a scan takes them: the coarse ones
// (multiples of `step`) first, centre out (0, step, -step, 2 step, ...), one at a time; then
// the runs of step - 1 between them, centre out, the positive run before the negative one; a
// run that the range cuts, diagonal by diagonal. Series of one class tend to be aligned, and
// a coarse pass finds close matches early, so that most pairs are passed over before their
// division.
std::vector<DiagonalUnit> diagonal_order(int32_t lowest, int32_t highest, int32_t step);

}  // namespace ardel
