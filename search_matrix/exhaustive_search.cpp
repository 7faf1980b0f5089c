#include "search_matrix/exhaustive_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/segment_stats.h"
#include "search/candidate_loop.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_scan.h"

namespace ardel {
namespace {

constexpr int32_t kCoarseStep = 4;  // the first pass visits every 4th diagonal

// Every window dot product from running sums along the diagonals of each pair of series: the
// window pairs of a pair of series are visited diagonal by diagonal, each target series by a
// task of its own with trackers of its own.
class MatrixMatcher final : public GroupMatcher {
 public:
  // Diagonal tables per worker thread.
  explicit MatrixMatcher(const NodeSearchInput& input)
      : input_(input), workers_(static_cast<size_t>(input.workers.size())) {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) table = allocate_table(input.parameters.longest_length);
  }
  ~MatrixMatcher() override {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) release_table(table);
  }
  MatrixMatcher(const MatrixMatcher&) = delete;
  MatrixMatcher& operator=(const MatrixMatcher&) = delete;

  int64_t bytes_per_length(int32_t c) const override {
    // Per candidate start: its L * mean and L * deviation, and per target series its trackers.
    const int64_t per_tracker = 3 * sizeof(double) + sizeof(int32_t);
    return int64_t{input_.series[c]->length} *
           (2 * int64_t{sizeof(double)} + int64_t{input_.series_count} * per_tracker);
  }
  void match_group(const CandidateGroup& group) override;
  void fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                    std::vector<DistanceLineEntry>& entries) const override {
    const int32_t n = input_.series_count;
    entries.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      const size_t cell = at(g, j, start);
      entries[j] = DistanceLineEntry{j, position_[cell], group.lengths[g], best_[cell],
                                     input_.series[j]->class_index};
    }
  }

 private:
  // Rows of trackers, one per length and target, padded: a scan's last vector may read past
  // its row's last start, and the padding keeps it off the next row, which another thread may
  // be writing.
  size_t at(size_t g, int32_t j, int32_t i) const {
    return (g * input_.series_count + j) * static_cast<size_t>(starts_ + kScanPadding) + i;
  }

  struct Worker {
    std::array<CrossProductTable, 4> tables;  // four diagonals filled side by side
    std::vector<DiagonalLength> per_length;
  };

  NodeSearchInput input_;
  std::vector<Worker> workers_;
  std::vector<double> length_times_mean_, length_times_deviation_;  // [length][start]
  std::vector<char> plain_range_;  // [length]: every L * deviation of the candidate in range
  std::vector<double> best_, best_squared_;                          // [length][series][start]
  std::vector<int32_t> position_;
  std::vector<double> reject_scale_;
  int32_t starts_ = 0;  // starts of the group's shortest length
};

void MatrixMatcher::match_group(const CandidateGroup& candidates) {
  const int32_t p = candidates.series;
  const std::vector<int32_t>& lengths = candidates.lengths;
  const std::vector<WindowTable>& windows = *candidates.windows;
  const Series& candidate = *input_.series[p];
  const int32_t n = input_.series_count;
  const size_t group = lengths.size();
  const int32_t La = candidate.length;
  starts_ = La - lengths[0] + 1;
  // Padded: the last vector of a scan may read past the last start, masked off.
  // Each target's task sets its own rows up (below), so this only sizes them.
  const size_t cells = group * n * static_cast<size_t>(starts_ + kScanPadding);
  best_.resize(cells);
  best_squared_.resize(cells);
  position_.resize(cells);
  reject_scale_.resize(cells);
  length_times_mean_.assign(group * starts_ + kScanPadding, 0.0);
  length_times_deviation_.assign(group * starts_ + kScanPadding, 0.0);
  plain_range_.assign(group, 0);
  for (size_t g = 0; g < group; ++g) {
    const WindowTable& table = windows[g];
    const double length = static_cast<double>(lengths[g]);
    for (int32_t i = 0; i + lengths[g] <= La; ++i) {
      length_times_mean_[g * starts_ + i] = length * table.mean[table.offsets[p] + i];
      length_times_deviation_[g * starts_ + i] = length * table.deviation[table.offsets[p] + i];
    }
    plain_range_[g] = in_plain_range(length_times_deviation_.data() + g * starts_, La - lengths[g] + 1);
  }
  // Each target series has trackers of its own: the targets are matched side by side.
  input_.workers.run(n, [&](int64_t target_index, int32_t w) {
    const auto j = static_cast<int32_t>(target_index);
    Worker& worker = workers_[w];
    const Series& target = *input_.series[j];
    const int32_t Lb = target.length;
    worker.per_length.resize(group);
    for (size_t g = 0; g < group; ++g) {
      const WindowTable& table = windows[g];
      const size_t base = at(g, j, 0);
      const size_t row = static_cast<size_t>(starts_ + kScanPadding);
      std::fill_n(best_.begin() + base, row, kNoMatchDistance);
      std::fill_n(best_squared_.begin() + base, row, INFINITY);
      std::fill_n(position_.begin() + base, row, -1);
      std::fill_n(reject_scale_.begin() + base, row, -INFINITY);
      worker.per_length[g] = DiagonalLength{
          lengths[g], La - lengths[g] + 1, Lb - lengths[g] + 1,
          CandidateRow{length_times_mean_.data() + g * starts_,
                       length_times_deviation_.data() + g * starts_, 2.0 * lengths[g]},
          table.mean.data() + table.offsets[j], table.deviation.data() + table.offsets[j],
          MatchTrackers{best_.data() + base, best_squared_.data() + base, position_.data() + base,
                        reject_scale_.data() + base},
          plain_range_[g] &&
              in_plain_range(table.deviation.data() + table.offsets[j], std::max(0, Lb - lengths[g] + 1))};
    }
    // Only diagonals that hold a window pair of the shortest length.
    const int32_t target_windows = Lb - lengths[0] + 1;
    if (target_windows <= 0) return;
    const int32_t lowest = -(starts_ - 1), highest = target_windows - 1;
    // Every 4th diagonal first, then the others, each pass centre out (0, 1, -1, 2, -2, ...):
    // series of one task tend to be aligned, and a coarse pass finds close matches early, so
    // that most pairs are passed over before their division. The trackers' rule does not
    // depend on the order.
    const int32_t reach = std::max(-lowest, highest);
    // Four diagonals are filled at a time, four chains of additions side by side, then scanned
    // in their order.
    int32_t batch[4];
    int32_t batched = 0;
    const auto scan_batch = [&] {
      if (batched == 4) {
        fill_tables(worker.tables.data(), candidate.values.data(), La, target.values.data(), Lb, batch);
      } else {
        for (int32_t k = 0; k < batched; ++k)
          fill_table(worker.tables[k], candidate.values.data(), La, target.values.data(), Lb, batch[k]);
      }
      for (int32_t k = 0; k < batched; ++k)
        scan_diagonal(worker.tables[k], worker.per_length.data(), static_cast<int32_t>(group));
      batched = 0;
    };
    for (const bool coarse : {true, false}) {
      for (int32_t step = 0; step <= 2 * reach; ++step) {
        const int32_t diagonal = step % 2 == 0 ? step / 2 : -(step + 1) / 2;
        if (diagonal < lowest || diagonal > highest) continue;
        if ((diagonal % kCoarseStep == 0) != coarse) continue;
        batch[batched++] = diagonal;
        if (batched == 4) scan_batch();
      }
    }
    scan_batch();
  });
}

}  // namespace

std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input) {
  return std::make_unique<LoopSearch<MatrixMatcher>>(input);
}

}  // namespace ardel
