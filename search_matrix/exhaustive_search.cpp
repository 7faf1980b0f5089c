#include "search_matrix/exhaustive_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/entropy_terms.h"
#include "core/scored_candidates.h"
#include "core/split_scoring.h"
#include "core/window_table.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_scan.h"

namespace ardel {
namespace {

constexpr double kNoMatch = 9999999999999.99;
constexpr int32_t kCoarseStep = 4;  // the first pass visits every 4th diagonal
// Memory for the best matches and window statistics of one group of candidate lengths.
constexpr int64_t kGroupBytes = int64_t{32} << 20;

class ExhaustiveSearch final : public NodeSearch {
 public:
  // Diagonal tables and a scratch line per worker thread.
  explicit ExhaustiveSearch(const NodeSearchInput& input)
      : input_(input), terms_(input.series_count), workers_(static_cast<size_t>(input.workers.size())) {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) table = allocate_table(input.parameters.longest_length);
  }
  ~ExhaustiveSearch() override {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) release_table(table);
  }
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  // Best matches of every start of series p in every series, for the group's lengths: the
  // window pairs of each pair of series are visited diagonal by diagonal.
  void match_group(int32_t p, const std::vector<int32_t>& lengths);
  // The candidates of series p at the group's lengths, in the order length, start.
  void score_group(int32_t p, const std::vector<int32_t>& lengths, DistanceLine& best,
                   NodeCounters& counters);
  // Rows of trackers, one per length and target, padded: a scan's last vector may read past
  // its row's last start, and the padding keeps it off the next row, which another thread may
  // be writing.
  // The entries of candidate (length g, start i) in series order, from the trackers.
  void fill_entries(size_t g, int32_t i, int32_t length, std::vector<DistanceLineEntry>& entries) const {
    const int32_t n = input_.series_count;
    entries.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      const size_t cell = at(g, j, i);
      entries[j] = DistanceLineEntry{j, position_[cell], length, best_[cell], input_.series[j]->class_index};
    }
  }
  size_t at(size_t g, int32_t j, int32_t i) const {
    return (g * input_.series_count + j) * static_cast<size_t>(starts_ + kScanPadding) + i;
  }

  struct Worker {
    std::array<CrossProductTable, 4> tables;  // four diagonals filled side by side
    DistanceLine line;
    std::vector<DistanceLineEntry> entries;
    std::vector<DiagonalLength> per_length;
    std::vector<int32_t> order;  // the last line's order: where the next sort starts
  };

  NodeSearchInput input_;
  EntropyTerms terms_;
  std::vector<Worker> workers_;
  ScoredCandidates scored_;
  double best_gain_ = 0.0, best_gap_ = 0.0;
  std::vector<WindowTable> windows_;  // per length of the group
  std::vector<int32_t> windows_lengths_;  // the lengths windows_ holds
  std::vector<double> length_times_mean_, length_times_deviation_;  // [length][start]
  std::vector<char> plain_range_;  // [length]: every L * deviation of the candidate in range
  std::vector<double> best_, best_squared_;                          // [length][series][start]
  std::vector<int32_t> position_;
  std::vector<double> reject_scale_;
  int32_t starts_ = 0;  // starts of the group's shortest length
};

void ExhaustiveSearch::match_group(int32_t p, const std::vector<int32_t>& lengths) {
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
    const WindowTable& table = windows_[g];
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
      const WindowTable& table = windows_[g];
      const size_t base = at(g, j, 0);
      const size_t row = static_cast<size_t>(starts_ + kScanPadding);
      std::fill_n(best_.begin() + base, row, kNoMatch);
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

void ExhaustiveSearch::score_group(int32_t p, const std::vector<int32_t>& lengths,
                                   DistanceLine& best, NodeCounters& counters) {
  const Series& candidate = *input_.series[p];
  const int32_t n = input_.series_count;
  fill_window_tables(windows_, windows_lengths_, lengths, input_.series, n, input_.workers);
  match_group(p, lengths);

  // Every candidate of the group, length by length: its line filled and scored side by side.
  const auto group = static_cast<int64_t>(lengths.size());
  const std::vector<int64_t> first = first_candidates(candidate.length, lengths);
  // Only the winner's line is needed afterwards, and scoring it again gives it: no entries kept.
  resize_candidates(scored_, first[group], n, false);
  input_.workers.run(first[group], [&](int64_t index, int32_t w) {
    const size_t g = length_of(first, index);
    const auto i = static_cast<int32_t>(index - first[g]);
    const WindowTable& table = windows_[g];
    if (table.flat[table.offsets[p] + i] != 0) return;  // the candidate rule
    Worker& worker = workers_[w];
    fill_entries(g, i, lengths[g], worker.entries);
    score_candidate(scored_, index, worker.entries.data(), p, i, lengths[g], worker.line, terms_, &worker.order);
  });

  // In candidate order, the best so far.
  int64_t winner = -1;
  for (int64_t g = 0; g < group; ++g) {
    const WindowTable& table = windows_[g];
    for (int64_t index = first[g]; index < first[g + 1]; ++index) {
      counters.total_candidates += 1;
      if (table.flat[table.offsets[p] + (index - first[g])] != 0) continue;
      const double gain = scored_.gain[index], gap = scored_.gap[index];
      if (best_gain_ < gain || (best_gain_ == gain && gap > best_gap_)) {
        best_gain_ = gain;
        best_gap_ = gap;
        winner = index;
      }
    }
  }
  if (winner >= 0) {
    const size_t g = length_of(first, winner);
    const auto i = static_cast<int32_t>(winner - first[g]);
    Worker& worker = workers_[0];
    fill_entries(g, i, lengths[g], worker.entries);
    score_candidate(scored_, winner, worker.entries.data(), p, i, lengths[g], worker.line, terms_, &worker.order);
    copy_from(best, worker.line);
  }
}

void ExhaustiveSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  for (Worker& worker : workers_) copy_from(worker.line, working);
  best_gain_ = best.gain;
  best_gap_ = best.gap;
  const int32_t n = input_.series_count;
  int64_t total_windows = 0;
  for (int32_t j = 0; j < n; ++j) total_windows += input_.series[j]->length;
  for (int32_t p = 0; p < n; ++p) {
    const int32_t La = input_.series[p]->length;
    // Bytes one length adds to a group: its window statistics and its best matches.
    const int64_t per_length = total_windows * 17 + int64_t{La} * n * (20 + 24) + int64_t{La} * 16;
    const int64_t group_limit = std::max<int64_t>(1, kGroupBytes / per_length);
    std::vector<int32_t> lengths;
    // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping.
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length && wide <= La;
         wide += parameters.step) {
      lengths.push_back(static_cast<int32_t>(wide));
      if (static_cast<int64_t>(lengths.size()) == group_limit) {
        score_group(p, lengths, best, counters);
        lengths.clear();
      }
    }
    if (!lengths.empty()) score_group(p, lengths, best, counters);
    input_.progress.candidate_series_done(p + 1, n);
  }
}

}  // namespace

std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input) {
  return std::make_unique<ExhaustiveSearch>(input);
}

}  // namespace ardel
