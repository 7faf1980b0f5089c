#pragma once

#include <cstdint>

#include "split/distance_line.h"
#include "split/entropy_terms.h"

namespace ardel {

// A split's gain from the sums of count * ln(count) over each side's classes, in a few
// operations where the gain proper takes a term per class:
//   gain = entropy - ((s_l ln s_l - S_l) + (s_r ln s_r - S_r)) / capacity
// for side sizes s_l, s_r and sums S_l, S_r. It only points the way: every choice rests on the
// gain as information_gain and tabled_gain work it out, to the bit, and a scan works that out
// wherever the estimate, within its margin, leaves the choice open.
struct SideSums {
  double left = 0.0;
  double right = 0.0;
};

// The sums with every entry of the line's node on the right.
SideSums all_right_sums(const DistanceLine& line, const EntropyTerms& terms);

// The sums after `moved` entries of a class with `left` and `right` entries on the two sides go
// from the right to the left (a negative number: back to the right).
inline void shift_sums(SideSums& sums, const EntropyTerms& terms, int32_t left, int32_t right, int32_t moved) {
  sums.left += terms.x_log_x(left + moved) - terms.x_log_x(left);
  sums.right += terms.x_log_x(right - moved) - terms.x_log_x(right);
}

// The estimate for sides of these sizes (whole numbers) and sums in a line of the node.
inline double estimated_gain(const DistanceLine& line, const EntropyTerms& terms, const SideSums& sums,
                             double left_size, double right_size) {
  const double sizes =
      terms.x_log_x(static_cast<int32_t>(left_size)) + terms.x_log_x(static_cast<int32_t>(right_size));
  return line.entropy - (sizes - (sums.left + sums.right)) / static_cast<double>(line.capacity);
}

// How far an estimate may lie from the worked-out gain of the same sides in a line of
// `capacity` entries and `class_count` classes: the rounding of both (each term, each sum of
// up to `class_count` terms, and the sums' drift over up to `capacity` moves), eight times
// over.
double gain_estimate_margin(int32_t capacity, int32_t class_count);

// Below this many classes a scan weighs every cut in full: a term per class costs no more than
// the estimate does.
constexpr int32_t kEstimatedFromClasses = 16;

// Whether scans of `line` with `terms` go by the estimate: many classes, and a table that
// holds every size of the line.
inline bool goes_by_estimate(const DistanceLine& line, const EntropyTerms& terms) {
  return line.class_count >= kEstimatedFromClasses && line.capacity <= terms.largest();
}

}  // namespace ardel
