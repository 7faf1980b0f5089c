#pragma once

#include <cstdint>

#include "search/instruction_set.h"
#include "series/segment_stats.h"
#include "series/shapelet_distance.h"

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
  // Of the raw distance: every window's sum and sum of squares (RawWindow), and the candidate
  // series' offset less the target's.
  const double* sum = nullptr;
  const double* squares = nullptr;
  double shift = 0.0;
};

// One candidate length of a scan: the candidate window's terms at that length and the
// target's windows of that length. Every point of one scan has the same distance.
struct LengthPoint {
  int32_t length;
  CandidateTerms terms;
  TargetWindows target;
  ShapeletDistance distance = ShapeletDistance::normalised;
  RawWindow raw = {};  // the candidate window's, of the raw distance
};

// For each of `count` lengths, ascending and none longer than the candidate's room from `a`,
// the window of the target closest to the candidate window of that length starting at `a`:
// the smallest normalised distance, the earliest window of equal distance. Every dot product
// is summed in index order, as dot_product sums it; a sum in index order passes through the
// sums of every shorter length, so one pass per window serves all the lengths. Several target
// windows are summed at a time, one per vector lane.
void nearest_windows(const double* a, const LengthPoint* points, int32_t count, BestMatch* out);

// nearest_windows of one instruction set's variant (see search/instruction_set.h).
using NearestWindows = void (*)(const double* a, const LengthPoint* points, int32_t count,
                                BestMatch* out);
NearestWindows nearest_windows_for(InstructionSet set);

// The dot products of window `a` of length L with the five windows of `b` at `starts`, each
// summed in index order, side by side.
void reference_dots(const double* a, int32_t L, const double* b, const int32_t* starts,
                    double* dots);

}  // namespace ardel
