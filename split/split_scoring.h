#pragma once

#include <cstdint>

#include "split/distance_line.h"
#include "split/entropy_terms.h"

namespace ardel {

// Work a scan did, for tests of how it grows: gains worked out in full, a term per class each,
// and classes looked at one by one besides (the gain bound's leanings).
struct ScanCounts {
  int64_t full_gains = 0;
  int64_t class_visits = 0;
};

// Gain of the line's current side counts and sizes; sets left_entropy and right_entropy.
double information_gain(DistanceLine& line);
// The same, to the last bit, with the logarithms taken from a table.
double information_gain(DistanceLine& line, const EntropyTerms& terms);

// (right mean - left mean) / sqrt(length) for a split after `position`; the right mean's
// divisor is capacity - position, one more than the entries it sums.
double separation_gap(const DistanceLine& line, int32_t position);

// Scans every cut of a full line, a position whose distance differs from the next one's: higher
// gain wins, then higher gap, both strict.
// Sets gain, gap, split_position and split_distance; returns the gain.
double find_best_split(DistanceLine& line);
// The same, to the last bit, with the logarithms taken from a table.
double find_best_split(DistanceLine& line, const EntropyTerms& terms, ScanCounts* counts = nullptr);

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

// Entropy of one side from tabled terms, class by class in order: the same bits as
// class_entropy. An empty side has entropy 0.
inline double tabled_entropy(const EntropyTerms& terms, const int32_t* counts,
                             int32_t class_count, double size) {
  double entropy = 0.0;
  if (!(size > 0)) return entropy;
  for (int32_t c = 0; c < class_count; ++c)
    if (counts[c] > 0) entropy = entropy - terms.term(counts[c], size);
  return entropy;
}

inline double tabled_gain(DistanceLine& line, const EntropyTerms& terms) {
  line.left_entropy = tabled_entropy(terms, line.left_counts.data(), line.class_count, line.left_size);
  line.right_entropy =
      tabled_entropy(terms, line.right_counts.data(), line.class_count, line.right_size);
  return (line.entropy - terms.fraction(line.left_size, line.capacity) * line.left_entropy) -
         terms.fraction(line.right_size, line.capacity) * line.right_entropy;
}

}  // namespace ardel
