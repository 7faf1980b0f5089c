#include "search_matrix/target_scan.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "search_matrix/diagonal_order.h"
#include "series/segment_stats.h"

namespace ardel {

int32_t batch_diagonals(int32_t longest) {
  static const long cache = sysconf(_SC_LEVEL1_DCACHE_SIZE);  // the machine's, read once
  const int64_t room = (cache > 0 ? cache : 48 << 10) - int64_t{longest} * kRowBytes;
  const int64_t fours = room / (4 * int64_t{longest} * static_cast<int64_t>(sizeof(double)));
  return fours < 1 ? kBatch : static_cast<int32_t>(std::min<int64_t>(4 * fours, kBatch));
}

void size_candidate_rows(size_t lengths, int32_t starts, CandidateRows& rows) {
  rows.length_times_mean.assign(lengths * starts + kScanPadding, 0.0);
  rows.length_times_deviation.assign(lengths * starts + kScanPadding, 0.0);
  rows.plain_range.assign(lengths, 0);
}

void fill_candidate_row(const CandidateGroup& group, const Series& candidate, int32_t starts, size_t g,
                        CandidateRows& rows) {
  const int32_t p = group.series;
  const int32_t La = candidate.length, windows = La - group.lengths[g] + 1;
  const auto length = static_cast<double>(group.lengths[g]);
  const WindowTable& table = (*group.windows)[g];
  for (int32_t i = 0; i < windows; ++i) {
    rows.length_times_mean[g * starts + i] = length * table.mean[table.offsets[p] + i];
    rows.length_times_deviation[g * starts + i] = length * table.deviation[table.offsets[p] + i];
  }
  rows.plain_range[g] = in_plain_range(rows.length_times_deviation.data() + g * starts, windows);
}

namespace {

// The span of diagonals a target's scan needs: those that hold a pair (i, i + diagonal) of a
// live start i and a target window of the shortest length; and the last row a live candidate
// reads, past which no diagonal is summed.
struct DiagonalSpan {
  int32_t lowest, highest, last_row;
};

// The trackers of the task's lengths, reset where they are merged or the scan reaches, and
// the lengths to scan into scratch.per_length.
DiagonalSpan set_up_lengths(const GroupScan& scan, int32_t j, const Series& target, const TaskPart& task,
                            TaskTrackers& trackers, ScanScratch& scratch) {
  const std::vector<int32_t>& lengths = scan.group->lengths;
  const int32_t La = scan.candidate->length, Lb = target.length, starts = scan.live->starts;
  const bool whole = task.parts == 1;
  const bool raw = (*scan.group->windows)[0].distance == ShapeletDistance::raw;
  scratch.per_length.clear();
  int32_t first_live = starts, last_live = -1, last_row = -1;
  for (size_t g = static_cast<size_t>(task.subset); g < lengths.size(); g += static_cast<size_t>(task.subsets)) {
    const std::vector<int32_t>& blocks = scan.live->blocks[g];
    const size_t base = g * scan.row, at = (g * scan.series_count + j) * scan.row;
    double* const best = whole ? scan.best + at : trackers.best.data() + base;
    int32_t* const position = whole ? scan.position + at : trackers.position.data() + base;
    // Only the starts that are merged or that the scan reaches: those of the blocks, and a
    // vector's width past each.
    for (const int32_t b : blocks) {
      const size_t from = static_cast<size_t>(b) * kStartBlock;
      const size_t to = std::min(scan.row, from + 2 * kStartBlock);
      std::fill(best + from, best + to, kNoMatchDistance);
      std::fill(position + from, position + to, -1);
      std::fill(trackers.best_squared.begin() + base + from, trackers.best_squared.begin() + base + to, INFINITY);
      std::fill(trackers.reject_scale.begin() + base + from, trackers.reject_scale.begin() + base + to,
                raw ? INFINITY : -INFINITY);
    }
    const int32_t target_windows = Lb - lengths[g] + 1;
    if (blocks.empty() || target_windows <= 0) continue;
    const WindowTable& table = (*scan.group->windows)[g];
    const CandidateRows& rows = *scan.rows;
    CandidateRow row{rows.length_times_mean.data() + g * starts, rows.length_times_deviation.data() + g * starts,
                     2.0 * lengths[g]};
    RawTargets targets;
    if (raw) {
      // The candidate's own windows serve as its row: a window's terms do not depend on L.
      const int64_t own = table.offsets[scan.group->series];
      row.sum = table.sum.data() + own;
      row.squares = table.squares.data() + own;
      targets = RawTargets{table.sum.data() + table.offsets[j], table.squares.data() + table.offsets[j],
                           scan.candidate->offset - target.offset};
    }
    scratch.per_length.push_back(DiagonalLength{
        lengths[g], La - lengths[g] + 1, target_windows, row,
        table.mean.data() + table.offsets[j], table.deviation.data() + table.offsets[j],
        MatchTrackers{best, trackers.best_squared.data() + base, position, trackers.reject_scale.data() + base},
        rows.plain_range[g] && in_plain_range(table.deviation.data() + table.offsets[j], target_windows),
        blocks.data(), static_cast<int32_t>(blocks.size()), scan.live->first_block[g].data(), table.distance,
        targets});
    // The last start a vector of the last block reads.
    const int32_t last = std::min(La - lengths[g], blocks.back() * kStartBlock + kStartBlock - 1);
    first_live = std::min(first_live, blocks.front() * kStartBlock);
    last_live = std::max(last_live, last);
    last_row = std::max(last_row, last + lengths[g] - 1);
  }
  const int32_t target_windows = Lb - lengths[0] + 1;
  return DiagonalSpan{std::max(-(starts - 1), -last_live), target_windows - 1 - first_live, last_row};
}

// Diagonals filled a batch at a time, then scanned in their order: the coarse ones four at a
// time, four chains of additions side by side; the runs of four between them two runs at a
// time, in vectors.
class DiagonalBatch {
 public:
  DiagonalBatch(const Series& candidate, const Series& target, int32_t last_row, ScanScratch& scratch)
      : A_(candidate.values.data()), La_(candidate.length), B_(target.values.data()), Lb_(target.length),
        last_row_(last_row), scratch_(scratch) {}
  void take(const DiagonalUnit& unit) {
    if (diagonals_ + unit.count > scratch_.batch) scan();
    batch_[units_++] = unit;
    diagonals_ += unit.count;
  }
  void scan() {
    CrossProductTable* const tables = scratch_.tables.data();
    int32_t singles[kBatch];
    int32_t single_count = 0, k = 0;
    for (int32_t u = 0; u < units_; ++u) {
      if (batch_[u].count == 0) continue;
      if (batch_[u].count == 1) {
        singles[single_count++] = batch_[u].first;
        continue;
      }
      int32_t firsts[2] = {batch_[u].first, 0}, directions[2] = {batch_[u].direction, 0};
      const int32_t runs = pair_run(u, firsts[1], directions[1]) ? 2 : 1;
      fill_runs_of_four(tables + k, runs, A_, La_, B_, Lb_, firsts, directions, last_row_);
      k += 4 * runs;
    }
    int32_t m = 0;
    for (; m + 4 <= single_count; m += 4, k += 4) fill_tables(tables + k, A_, La_, B_, Lb_, singles + m, last_row_);
    for (; m < single_count; ++m, ++k) fill_table(tables[k], A_, La_, B_, Lb_, singles[m], last_row_);
    scan_diagonal(tables, diagonals_, scratch_.per_length.data(), static_cast<int32_t>(scratch_.per_length.size()));
    units_ = 0;
    diagonals_ = 0;
  }

 private:
  // Takes the next run of four after unit u, to fill beside it; whether there was one.
  bool pair_run(int32_t u, int32_t& first, int32_t& direction) {
    for (int32_t v = u + 1; v < units_; ++v) {
      if (batch_[v].count != 4) continue;
      first = batch_[v].first;
      direction = batch_[v].direction;
      batch_[v].count = 0;  // taken
      return true;
    }
    return false;
  }

  const double* A_;
  int32_t La_;
  const double* B_;
  int32_t Lb_;
  int32_t last_row_;
  ScanScratch& scratch_;
  DiagonalUnit batch_[kBatch];
  int32_t units_ = 0, diagonals_ = 0;
};

}  // namespace

void scan_target(const GroupScan& scan, int32_t j, const Series& target, const TaskPart& task,
                 TaskTrackers& trackers, ScanScratch& scratch) {
  const size_t cells = scan.group->lengths.size() * scan.row;
  // A target's only part keeps its best matches where they are read; parts of one keep theirs
  // apart until they are merged.
  if (trackers.best_squared.size() < cells) {
    trackers.best_squared.resize(cells);
    trackers.reject_scale.resize(cells);
  }
  if (task.parts > 1 && trackers.best.size() < cells) {
    trackers.best.resize(cells);
    trackers.position.resize(cells);
  }
  const DiagonalSpan span = set_up_lengths(scan, j, target, task, trackers, scratch);
  if (scratch.per_length.empty() || span.highest < span.lowest) return;
  DiagonalBatch batch(*scan.candidate, target, span.last_row, scratch);
  int32_t seen = 0;
  for (const DiagonalUnit& unit : diagonal_order(span.lowest, span.highest, kCoarseStep)) {
    // Every part first takes the units seen first, nearest the centre, so that its trackers
    // start from close matches as a whole scan's would; then its part of the rest.
    const int32_t index = seen++;
    if (task.parts > 1 && index >= kSeedDiagonals && (index - kSeedDiagonals) % task.parts != task.part)
      continue;
    batch.take(unit);
  }
  batch.scan();
}

}  // namespace ardel
