#pragma once

#include <cstdint>

#include "search_matrix/cross_product_table.h"

namespace ardel {

// The best match so far of candidate windows in one target series, by candidate start: the
// smallest distance, and of equal distances the earliest window, which is what the plain rule
// (windows in order, a strictly smaller distance wins) gives, in whatever order the windows
// come.
struct MatchTrackers {
  double* best;          // distance
  double* best_squared;  // its squared distance (infinite before the first window)
  int32_t* position;
};

// Candidate windows of one length L, by start: L times the mean and L times the deviation.
struct CandidateRow {
  const double* length_times_mean;
  const double* length_times_deviation;
  double twice_length;
};

// One candidate length of a diagonal scan.
struct DiagonalLength {
  int32_t length;
  int32_t starts;                // candidate starts at this length: La - L + 1
  int32_t target_windows;        // target windows at this length: Lb - L + 1
  CandidateRow candidate;
  const double* target_mean;     // by target window start
  const double* target_deviation;
  MatchTrackers trackers;        // by candidate start
};

// Arrays read by a scan (candidate rows, target statistics, trackers) must have this many
// readable doubles after their last element: the last vector of a run may reach past it,
// with those lanes masked off.
constexpr int32_t kScanPadding = 4;

// Offers every window pair (i, i + diagonal) on the filled diagonal, for every length, to the
// trackers of the candidate starts. Lanes run over candidate starts.
void scan_diagonal(const CrossProductTable& table, const DiagonalLength* lengths, int32_t count);

}  // namespace ardel
