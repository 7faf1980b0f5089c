/*
 * Scores the ways of cutting a distance line into a left and a right part. A scan starts from
 * put_all_right, shifts one entry at a time with move_to_left, and rates each cut by gain and gap.
 * The side counts and sizes live in the line itself, so after find_best_split they describe the
 * last position scanned, not the best one, until recompute_at_split rebuilds them.
 */
#include "core/split_scoring.h"

#include <cmath>

namespace ardel {

void put_all_right(DistanceLine& line) {
  for (int32_t c = 0; c < line.class_count; ++c) {
    line.left_counts[c] = 0;
    line.right_counts[c] = line.class_totals[c];
  }
  line.left_size = 0.0;
  line.right_size = static_cast<double>(line.capacity);
}

double information_gain(DistanceLine& line) {
  // An empty side gives 0/0 for every class, fails p > 0 and so has entropy 0.
  line.left_entropy = class_entropy(line.left_counts.data(), line.class_count, line.left_size);
  line.right_entropy = class_entropy(line.right_counts.data(), line.class_count, line.right_size);
  const double capacity = static_cast<double>(line.capacity);
  // Each side's entropy weighs by its share of the entries: 1 of 4 on the left gives weights 0.25
  // and 0.75.
  return (line.entropy - (line.left_size / capacity) * line.left_entropy) -
         (line.right_size / capacity) * line.right_entropy;
}

double separation_gap(const DistanceLine& line, int32_t position) {
  const int32_t n = line.capacity;
  double left_sum = 0.0;
  for (int32_t k = 0; k <= position; ++k) left_sum += line.entries[k].distance;
  double right_sum = 0.0;
  for (int32_t k = position + 1; k < n; ++k) right_sum += line.entries[k].distance;
  const double left_mean = left_sum / (position + 1);
  const double right_mean = right_sum / (n - position);
  return (right_mean - left_mean) / std::sqrt(static_cast<double>(line.length));
}

double find_best_split(DistanceLine& line) {
  put_all_right(line);
  double best_gain = 0.0;
  double best_gap = 0.0;
  // Stays -1 when no position has a positive gain, or a zero gain with a positive gap.
  int32_t best_position = -1;
  for (int32_t i = 0; i < line.capacity; ++i) {
    move_to_left(line, line.entries[i].class_index);
    const double g = information_gain(line);
    const double s = separation_gap(line, i);
    // Strict: of equal gains and gaps the earliest position stays.
    if (g > best_gain || (g == best_gain && s > best_gap)) {
      best_gain = g;
      best_gap = s;
      best_position = i;
    }
  }
  line.gap = best_gap;
  line.split_position = best_position;
  const int32_t p = best_position;
  // The midpoint needs an entry on both sides of the cut: distances 1.0 and 3.0 give 2.0.
  // Otherwise the split distance is 0.0.
  if (0 <= p && p + 1 < line.count) {
    line.split_distance = (line.entries[p + 1].distance + line.entries[p].distance) * 0.5;
  } else {
    line.split_distance = 0.0;
  }
  line.gain = best_gain;
  return best_gain;
}

double recompute_at_split(DistanceLine& line) {
  put_all_right(line);
  // A stored position of -1 moves nothing and leaves every entry on the right.
  for (int32_t k = 0; k <= line.split_position; ++k) move_to_left(line, line.entries[k].class_index);
  line.gain = information_gain(line);
  return line.gain;
}

}  // namespace ardel
