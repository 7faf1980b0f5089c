#pragma once

#include <cstdint>

#include "core/distance_line.h"

namespace ardel {

// Gain of the line's current side counts and sizes; sets left_entropy and right_entropy.
double information_gain(DistanceLine& line);

// (right mean - left mean) / sqrt(length) for a split after `position`; the right mean's
// divisor is capacity - position, one more than the entries it sums.
double separation_gap(const DistanceLine& line, int32_t position);

// Scans every split position of a full line: higher gain wins, then higher gap, both strict.
// Sets gain, gap, split_position and split_distance; returns the gain.
double find_best_split(DistanceLine& line);

// Rebuilds the side counts, sizes and entropies at the stored split_position; returns the gain.
double recompute_at_split(DistanceLine& line);

// Moves one entry of class `class_index` from the right side to the left, or back.
inline void move_to_left(DistanceLine& line, int32_t class_index) {
  line.left_counts[class_index] += 1;
  line.left_size += 1.0;
  line.right_counts[class_index] -= 1;
  line.right_size -= 1.0;
}
inline void move_to_right(DistanceLine& line, int32_t class_index) {
  line.left_counts[class_index] -= 1;
  line.left_size -= 1.0;
  line.right_counts[class_index] += 1;
  line.right_size += 1.0;
}

// Every entry on the right: the starting state of every scan.
void put_all_right(DistanceLine& line);

}  // namespace ardel
