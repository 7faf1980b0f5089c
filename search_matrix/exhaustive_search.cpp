#include "search_matrix/exhaustive_search.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/worker_chains.h"
#include "search/candidate_loop.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/live_starts.h"
#include "search_matrix/reachable_check.h"
#include "search_matrix/reachable_gain.h"
#include "search_matrix/target_order.h"
#include "search_matrix/target_scan.h"
#include "search_matrix/wave_plan.h"
#include "series/series.h"

namespace ardel {
namespace {

// What a node's search keeps for all its candidate series.
struct NodeTerms {
  GainReach reach;
  std::vector<int32_t> class_of;
  std::vector<int32_t> check_points;  // none where candidates are not abandoned
  // A series given more than once (a bootstrap's draws) is measured once: first_copy[j] is
  // the first index of series j's copies.
  std::vector<int32_t> first_copy;
  bool has_copies = false;
};

// What one candidate series keeps for all its groups: the gain to reach, the order its
// candidates measure the node's series in, and per series the copy whose rows hold its matches.
struct SeriesTerms {
  double threshold = 0.0;
  std::vector<int32_t> order;
  std::vector<int32_t> holder;
};

// The order of series the candidates measure and, of the copies of one series, the first
// measured, which holds the best matches of all.
void start_series_terms(const NodeTerms& node, int32_t n, double best_gain, const DistanceLine* best,
                        SeriesTerms& terms) {
  terms.threshold = best_gain;
  terms.order = target_order(n, best);
  terms.holder.resize(static_cast<size_t>(n));
  if (!node.has_copies) {
    for (int32_t j = 0; j < n; ++j) terms.holder[j] = j;
    return;
  }
  std::vector<int32_t> first_measured(static_cast<size_t>(n), -1);
  for (const int32_t j : terms.order) {
    int32_t& holder = first_measured[node.first_copy[j]];
    if (holder < 0) holder = j;
    terms.holder[j] = holder;
  }
}

// Every window dot product from running sums along the diagonals of each pair of series.
//
// The candidates of a group measure the node's series in one order, in waves: after each wave
// that ends at a check point, every candidate still measuring asks whether its gain can still
// reach the best gain of the candidate series before its own; one that cannot is abandoned and
// measures nothing more. Within a wave each target series is a task, or, among threads,
// several: each with a subset of the group's lengths, and where there are too few lengths for
// the threads, with every K-th diagonal and trackers of its own, merged afterwards. A best
// match is the smallest distance and of equal distances the earliest window, whatever order
// or part its windows come in, so the matches, and what is abandoned, are the same for every
// number of threads.
class MatrixMatcher final : public GroupMatcher {
 public:
  explicit MatrixMatcher(const NodeSearchInput& input)
      : input_(input), workers_(static_cast<size_t>(input.workers.size())) {
    // Diagonals as long as the node's longest series.
    const int32_t longest = length_range(input.series, input.series_count).longest;
    for (Worker& worker : workers_) {
      worker.scan.batch = batch_diagonals(longest);
      for (CrossProductTable& table : worker.scan.tables) table = allocate_table(longest);
    }
  }
  ~MatrixMatcher() override {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.scan.tables) release_table(table);
  }
  MatrixMatcher(const MatrixMatcher&) = delete;
  MatrixMatcher& operator=(const MatrixMatcher&) = delete;

  void start_node(const DistanceLine& working) override {
    node_.reach = make_gain_reach(working);
    const int32_t n = input_.series_count;
    node_.class_of.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) node_.class_of[j] = input_.classes[j];
    if (input_.abandon_candidates) node_.check_points = check_points(n);
    node_.first_copy = first_copies(input_.series, n);
    node_.has_copies = false;
    for (int32_t j = 0; j < n; ++j) node_.has_copies |= node_.first_copy[j] != j;
  }
  void finish_node(NodeCounters& counters) override {
    counters.series_measured += plan_.series_measured;
    counters.series_to_measure += series_to_measure_;
  }
  void start_series(int32_t, double best_gain, const DistanceLine* best) override {
    start_series_terms(node_, input_.series_count, best_gain, best, series_);
  }
  bool abandons() const override { return input_.abandon_candidates; }
  int64_t bytes_per_length(int32_t c) const override {
    // Per candidate start: its L * mean, L * deviation and whether it still measures; per
    // target series its best match and its place in the measured order.
    const int64_t per_target = 2 * sizeof(double) + 2 * sizeof(int32_t);
    return int64_t{input_.series[c]->length} *
           (2 * int64_t{sizeof(double)} + 1 + int64_t{input_.series_count} * per_target);
  }
  void match_group(const CandidateGroup& group) override;
  bool abandoned(const CandidateGroup&, size_t g, int32_t start) const override {
    return !live_starts_.is_live(g, start);
  }
  void fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                    std::vector<DistanceLineEntry>& entries) const override {
    const int32_t n = input_.series_count;
    entries.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      const size_t cell = at(g, series_.holder[j], start);
      entries[j] = DistanceLineEntry{j, position_[cell], group.lengths[g], best_[cell], node_.class_of[j]};
    }
  }

 private:
  struct Worker {
    ScanScratch scan;
    CheckScratch check;
    TaskTrackers own;  // the trackers of a task that scans a target whole
  };

  // Tracker rows, one per length and target (or task), padded: a scan's last vector may read
  // past its row's last start, and the padding keeps it off the next row.
  size_t row() const { return static_cast<size_t>(live_starts_.starts + kScanPadding); }
  size_t at(size_t g, int32_t j, int32_t i) const {
    return (g * input_.series_count + j) * row() + i;
  }

  void prepare_group(const CandidateGroup& group);
  void run_task(Chain& chain, int64_t index, Worker& worker);
  void scan_task(Chain& chain, int64_t index, Worker& worker);
  // A target's parts into its best matches: the smallest distance, of equals the earliest.
  void merge_parts(const Chain& chain, int64_t index);
  // Every candidate of the task's length and blocks that still measures takes in the wave's
  // targets up to its first point and is abandoned when its gain can no longer reach the
  // threshold; one that is not takes in the targets up to the next point, and so on.
  void check(const Wave& wave, const CheckTask& task, Worker& worker);

  NodeSearchInput input_;
  std::vector<Worker> workers_;
  NodeTerms node_;
  SeriesTerms series_;
  // The group being measured: its candidate rows, the starts still measuring, the best
  // matches [length][series][start], the checks' lines and the plan of its measuring.
  const CandidateGroup* group_ = nullptr;
  CandidateRows rows_;
  LiveStarts live_starts_;
  std::vector<double> best_;
  std::vector<int32_t> position_;
  MeasuredLines measured_;
  WavePlan plan_;
  int64_t series_to_measure_ = 0;
};

void MatrixMatcher::prepare_group(const CandidateGroup& group) {
  const int32_t n = input_.series_count;
  const size_t count = group.lengths.size();
  const int32_t La = input_.series[group.series]->length;
  const int32_t starts = La - group.lengths[0] + 1;
  reset_live_starts(live_starts_, count, starts);
  best_.resize(count * n * row());
  position_.resize(count * n * row());
  measured_.series_count = n;
  if (!node_.check_points.empty()) {
    measured_.distance.resize(count * starts * static_cast<size_t>(n));
    measured_.series.resize(count * starts * static_cast<size_t>(n));
  }
  measured_.reaching_cut.assign(count * starts, -1);
  size_candidate_rows(count, starts, rows_);
  // Length by length, side by side.
  input_.workers.run(static_cast<int64_t>(count), [&](int64_t index, int32_t) {
    const auto g = static_cast<size_t>(index);
    fill_candidate_row(group, *input_.series[group.series], starts, g, rows_);
    for (int32_t i = 0; i + group.lengths[g] <= La; ++i) {
      // The candidate rule, and of a sample only its starts.
      const bool sampled = group.sample == 0 || i / kSampleBlock % group.sample == 0;
      live_starts_.live[g * starts + i] = group.flat(g, i) || !sampled ? 0 : 1;
    }
    build_blocks(live_starts_, g);
  });
}

void MatrixMatcher::scan_task(Chain& chain, int64_t index, Worker& worker) {
  const int32_t j = series_.order[chain.first + index / chain.parts];
  if (series_.holder[j] != j) return;  // its copy measures it
  const auto part = static_cast<int32_t>(index % chain.parts);
  TaskTrackers& trackers = chain.parts > 1 ? chain.trackers[index] : worker.own;
  const GroupScan scan{group_, input_.series[group_->series], &rows_, &live_starts_, input_.series_count, row(),
                       best_.data(), position_.data()};
  scan_target(scan, j, *input_.series[j], TaskPart{chain.subset, plan_.subsets, part, chain.parts}, trackers,
              worker.scan);
}

void MatrixMatcher::merge_parts(const Chain& chain, int64_t index) {
  const int32_t j = series_.order[chain.first + index];
  if (series_.holder[j] != j) return;
  const TaskTrackers* own = &chain.trackers[index * chain.parts];
  for (const size_t g : chain.lengths) {
    for (const int32_t b : live_starts_.blocks[g]) {
      for (int32_t i = b * kStartBlock; i < live_starts_.block_end(b); ++i) {
        const size_t cell = g * row() + i;
        double best = own[0].best[cell];
        int32_t position = own[0].position[cell];
        for (int32_t k = 1; k < chain.parts; ++k) {
          if (own[k].best[cell] < best || (own[k].best[cell] == best && own[k].position[cell] < position)) {
            best = own[k].best[cell];
            position = own[k].position[cell];
          }
        }
        best_[at(g, j, i)] = best;
        position_[at(g, j, i)] = position;
      }
    }
  }
}

void MatrixMatcher::run_task(Chain& chain, int64_t index, Worker& worker) {
  using Step = Chain::Step;
  switch (chain.step) {
    case Step::kScan:
      scan_task(chain, index, worker);
      return;
    case Step::kMerge:
      merge_parts(chain, index);
      return;
    case Step::kCheck:
      check(plan_.waves[chain.wave], chain.checks[static_cast<size_t>(index)], worker);
      return;
    case Step::kBlocks:
      build_blocks(live_starts_, chain.lengths[index]);
      return;
    case Step::kStart:
    case Step::kDone:
      return;
  }
}

void MatrixMatcher::check(const Wave& wave, const CheckTask& task, Worker& worker) {
  const int32_t C = node_.reach.class_count;
  const CheckTerms terms{&node_.reach, node_.class_of.data(), series_.order.data(), series_.threshold};
  const size_t g = task.g;
  const std::vector<int32_t>& blocks = live_starts_.blocks[g];
  for (int32_t k = task.first; k < task.last; ++k) {
    for (int32_t i = blocks[k] * kStartBlock; i < live_starts_.block_end(blocks[k]); ++i) {
      unsigned char& live = live_starts_.live[g * live_starts_.starts + i];
      const CandidateMatches matches{best_.data() + at(g, 0, i), row(), series_.holder.data()};
      const MeasuredLine line = measured_.of(g * live_starts_.starts + i);
      for (size_t q = 0; q < wave.points.size() && live != 0; ++q) {
        const int32_t before = q == 0 ? wave.from : wave.points[q - 1];
        if (!still_reaches(terms, matches, before, wave.points[q], wave.counts.data() + q * C, line, worker.check))
          live = 0;
      }
    }
  }
}

void MatrixMatcher::match_group(const CandidateGroup& group) {
  prepare_group(group);
  if (group.sample == 0)
    for (const int64_t live : live_starts_.live_count) series_to_measure_ += live * input_.series_count;
  group_ = &group;
  plan_.threads = input_.workers.share_now();
  // Below a threshold of 0 nothing can be abandoned: the gain of a split with every series on
  // one side is 0.
  const bool checks = !node_.check_points.empty() && series_.threshold > 0.0;
  plan_waves(plan_, checks ? std::span<const int32_t>(node_.check_points) : std::span<const int32_t>(),
             series_.order, node_.class_of.data(), node_.reach.class_count);
  plan_chains(plan_, group.lengths.size());
  run_chains(
      input_.workers, plan_.subsets, [&](int32_t c) { return next_step(plan_, plan_.chains[c], live_starts_); },
      [&](int32_t c, int64_t index, int32_t w) { run_task(plan_.chains[c], index, workers_[w]); });
  group_ = nullptr;
}

}  // namespace

std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input) {
  return std::make_unique<LoopSearch<MatrixMatcher>>(input);
}

}  // namespace ardel
