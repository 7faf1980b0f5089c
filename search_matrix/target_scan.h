#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "search/candidate_loop.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_scan.h"
#include "search_matrix/live_starts.h"

namespace ardel {

// Diagonals filled, then scanned together, length by length: a length's rows are then read
// once for all of them. Whole runs of four, at most kBatch: as many as leave their sums and what
// one length reads of each start (kRowBytes) in the first-level cache together, or, where not
// even four do, kBatch, to read the rows from the next level as seldom as may be. (Sixteen
// diagonals of Shapes6's 427 values filled the cache with sums alone, and on every core the
// scan ran a twentieth slower; series of 1,024 values do not fit with four.)
constexpr int32_t kBatch = 16;
constexpr int32_t kRowBytes = 7 * sizeof(double) + sizeof(int32_t);

// Diagonals of `longest` values in one batch (see kBatch).
int32_t batch_diagonals(int32_t longest);

// Coarse diagonals every part of a target series scans.
constexpr int32_t kSeedDiagonals = 4;

// What one task of a target series takes: the lengths g with g % subsets == subset, and of
// their diagonals every parts-th from `part` on (after the first few, which every part takes).
struct TaskPart {
  int32_t subset, subsets, part, parts;
};

// The best matches of one task's candidates in one target series, by length and start.
struct TaskTrackers {
  std::vector<double> best, best_squared, reject_scale;
  std::vector<int32_t> position;
};

// A group's candidate windows, [length][start] (padded: the last vector of a scan may read
// past the last start, masked off), and per length whether every L * deviation is in range.
struct CandidateRows {
  std::vector<double> length_times_mean, length_times_deviation;
  std::vector<char> plain_range;
};

// Rows for the group's lengths, `starts` starts at its shortest length, all 0; then length g's
// row of the group's candidate series `candidate`. The rows of different lengths may be filled
// side by side.
void size_candidate_rows(size_t lengths, int32_t starts, CandidateRows& rows);
void fill_candidate_row(const CandidateGroup& group, const Series& candidate, int32_t starts, size_t g,
                        CandidateRows& rows);

// What a scan of one target reads of its group, and where a target's only part keeps its best
// matches: rows of `row` cells, [length][series][start].
struct GroupScan {
  const CandidateGroup* group;
  const Series* candidate;
  const CandidateRows* rows;
  const LiveStarts* live;
  int32_t series_count;
  size_t row;
  double* best;
  int32_t* position;
};

// One worker's tables and lengths of a scan.
struct ScanScratch {
  std::array<CrossProductTable, kBatch> tables;  // diagonals filled four side by side
  std::vector<DiagonalLength> per_length;
  int32_t batch = kBatch;  // diagonals filled and scanned together
};

// The best matches of the task's part of the group's candidates still measuring in target
// series j: into the group's rows where the task scans j whole, else into `trackers`.
void scan_target(const GroupScan& scan, int32_t j, const Series& target, const TaskPart& task,
                 TaskTrackers& trackers, ScanScratch& scratch);

}  // namespace ardel
