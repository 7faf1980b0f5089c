#pragma once

#include <cstdint>

#include "search/instruction_set.h"
#include "search_matrix/cross_product_table.h"
#include "series/shapelet_distance.h"

namespace ardel {

// The best match so far of candidate windows in one target series, by candidate start: the
// smallest distance, and of equal distances the earliest window, which is what the plain rule
// (windows in order, a strictly smaller distance wins) gives, in whatever order the windows
// come.
struct MatchTrackers {
  double* best;          // distance
  double* best_squared;  // its squared distance (infinite before the first window)
  int32_t* position;
  // reject_scale = rejection_threshold(best_squared, 2L) * L * deviation of the candidate: a
  // pair whose numerator (dot - L*mean*mean) lies below reject_scale * target deviation is
  // passed over before its division (-infinity before the first window). Of the raw distance,
  // raw_rejection_limit(best_squared): a pair whose squared distance lies above it is passed
  // over before its root (+infinity before the first window).
  double* reject_scale;
};

// The largest squared raw distance that can still give a root equal to the root of
// best_squared: the square root is correctly rounded and monotone, so two squares whose roots
// are equal lie within a relative 2^-51 of each other, far inside the margin of 1e-12. Where
// best_squared is so small that the margin rounds away (below 1e-311), squares one step apart
// already have different roots.
inline double raw_rejection_limit(double best_squared) { return best_squared * (1 + 1e-12); }

// The correlation a squared distance stands for, lowered by a margin: squared = (1 - r) * 2L,
// so a window can only win with r above c = 1 - best_squared / 2L. Every step of the formula
// and of the test rounds by a relative 2^-53; a margin of 1e-9 (1 + |c|) is wider than all of
// them together, so a pair rejected below c minus the margin has a squared distance, and a
// root, above the best's.
inline double rejection_threshold(double best_squared, double twice_length) {
  if (!(best_squared < 1.0 / 0.0)) return -1.0 / 0.0;
  const double c = 1 - best_squared / twice_length;
  return c - 1e-9 * (1 + (c < 0 ? -c : c));
}

// Candidate windows of one length L, by start: L times the mean and L times the deviation; of
// the raw distance, their sums and sums of squares (RawWindow).
struct CandidateRow {
  const double* length_times_mean;
  const double* length_times_deviation;
  double twice_length;
  const double* sum = nullptr;
  const double* squares = nullptr;
};

// What a scan of the raw distance reads besides the dot products: the target windows' sums
// and sums of squares by start, and the candidate series' offset less the target's.
struct RawTargets {
  const double* sum = nullptr;
  const double* squares = nullptr;
  double shift = 0.0;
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
  // Every candidate's L * deviation and every target deviation lies in [1e-150, 1e150], so no
  // denominator of the length can overflow or fall below the normal range.
  bool plain_range;
  // The candidate starts to scan, in blocks of kStartBlock: block b holds starts
  // [b * kStartBlock, (b + 1) * kStartBlock), `blocks` lists block_count of them in ascending
  // order, and first_block[i] is the index in that list of the first block that begins at or
  // after start i, for i = 0..starts. Every start when null. The other starts of a listed block
  // may be scanned too, and so may a few starts before the first block that a diagonal meets:
  // their trackers must exist, and what they hold afterwards means nothing.
  const int32_t* blocks = nullptr;
  int32_t block_count = 0;
  const int32_t* first_block = nullptr;
  ShapeletDistance distance = ShapeletDistance::normalised;
  RawTargets raw = {};  // of the raw distance
};

// Candidate starts per block of DiagonalLength::blocks: one vector's lanes.
constexpr int32_t kStartBlock = 4;

// Whether every value lies in [1e-150, 1e150]: the plain_range test.
bool in_plain_range(const double* values, int64_t count);

// Arrays read by a scan (candidate rows, target statistics, trackers) must have this many
// readable doubles after their last element: the last vector of a run may reach past it,
// with those lanes masked off.
constexpr int32_t kScanPadding = 4;

// Offers every window pair (i, i + diagonal) on each of the filled diagonals, for every
// length, to the trackers of the candidate starts. Lanes run over candidate starts; the
// diagonals are taken length by length, so that a length's candidate rows and trackers are
// read once for all of them.
void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count);

// fill_table for `runs` (1 or 2) runs of four neighbouring diagonals of one sign, each in its
// own table: run q is firsts[q], firsts[q] + directions[q], ... (+1 for diagonals from 1 up, -1
// for diagonals from -1 down), in tables[4q..4q+3]. Each table's sums are fill_table's.
void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row);

// The kernel's entry points in one instruction set's variant (see search/instruction_set.h);
// the functions above call those of the run's chosen variant.
using DiagonalScan = void (*)(const CrossProductTable* tables, int32_t table_count,
                              const DiagonalLength* lengths, int32_t count);
using FillRuns = void (*)(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                          const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                          int32_t last_row);
struct MatrixKernel {
  DiagonalScan scan;
  FillRuns fill_runs;
};
MatrixKernel matrix_kernel_for(InstructionSet set);
DiagonalScan scan_diagonal_for(InstructionSet set);

}  // namespace ardel
