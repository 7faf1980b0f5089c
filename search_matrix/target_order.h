#pragma once

#include <cstdint>
#include <vector>

#include "core/distance_line.h"

namespace ardel {

// The order in which a candidate series' candidates measure the node's series: those that lay
// nearest the split of the best line so far first (the last on the left, the first on the
// right, the one before that, ...), where such a line is given; else the node's order. A
// candidate unlike the best tends to betray itself on those first.
std::vector<int32_t> target_order(int32_t series_count, const DistanceLine* best);

// After how many measured series a candidate's reachable gain is checked: a fixed schedule of
// the node's size alone (so every thread and process count checks at the same points),
// close-spaced at first, then a third apart.
std::vector<int32_t> check_points(int32_t series_count);

}  // namespace ardel
