#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"

namespace ardel {

// The order in which a candidate series' candidates measure the node's series, where the best
// line so far is given (else the node's order): two of those that lay nearest its split, then
// one of those that lay farthest from it, and so on. A candidate unlike the best tends to
// betray itself on the near ones, and the far ones, which the best places plainly, soon show
// how far a candidate is from placing them as plainly.
std::vector<int32_t> target_order(int32_t series_count, const DistanceLine* best);

// After how many measured series a candidate's reachable gain is checked: a fixed schedule of
// the node's size alone (so every thread and process count checks at the same points),
// two apart at first, then a third apart.
std::vector<int32_t> check_points(int32_t series_count);

}  // namespace ardel
