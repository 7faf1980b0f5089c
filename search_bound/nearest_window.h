#pragma once

#include <cstdint>

#include "core/segment_stats.h"

namespace ardel {

struct BestMatch {
  double distance;
  int32_t position;  // -1 when the target has no window of the candidate's length
};

// Doubles after a target's last value that the scan may read (and ignore the results of).
constexpr int32_t kWindowPadding = 32;

// Statistics of every window of one length of a target series: means and deviations by the
// target rule, window k at index k.
struct TargetWindows {
  const double* values;  // followed by at least kWindowPadding readable doubles

  const double* mean;
  const double* deviation;
  int32_t windows;  // length of the series - L + 1, at most 0 when it has none
};

// The window of the target closest to the candidate window `a` of length L: the smallest
// normalised distance, the earliest window of equal distance. Every dot product is summed in
// index order, as dot_product sums it, several target windows at a time.
BestMatch nearest_window(const double* a, int32_t L, const CandidateTerms& terms,
                         const TargetWindows& target);

// The dot products of window `a` of length L with the five windows of `b` at `starts`, each
// summed in index order, side by side.
void reference_dots(const double* a, int32_t L, const double* b, const int32_t* starts,
                    double* dots);

}  // namespace ardel
