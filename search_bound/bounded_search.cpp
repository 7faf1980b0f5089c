#include "search_bound/bounded_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "core/entropy_terms.h"
#include "core/run_clock.h"
#include "core/scored_candidates.h"
#include "core/split_scoring.h"
#include "core/window_table.h"
#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

// Memory for the best matches, scored lines and window statistics of one group of lengths.
constexpr int64_t kGroupBytes = int64_t{48} << 20;

// What one worker thread works in.
struct Worker {
  std::vector<LengthPoint> points;
  std::vector<BestMatch> out;
  std::vector<DistanceLineEntry> entries;
  DistanceLine line;
  std::array<DistanceLine, ReferencePool::kSlots> references;
  BoundScratch bound;
  std::vector<int32_t> order;  // the last line's order: where the next sort starts
  double bound_time = 0.0;  // seconds
};

// A candidate whose gain is checked against its references, with the pool as it stood.
struct BoundCheck {
  int64_t candidate;
  std::array<int64_t, ReferencePool::kSlots> references;
};

class BoundedSearch final : public NodeSearch {
 public:
  explicit BoundedSearch(const NodeSearchInput& input);
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  // The candidates of series c at the lengths of one group, in the order length, start.
  void search_group(int32_t c, const std::vector<int32_t>& lengths, DistanceLine& best,
                    NodeCounters& counters);
  // Best matches of start s of series c in every series, for the group's lengths.
  void match_start(int32_t c, int32_t s, const std::vector<int32_t>& lengths, Worker& worker);

  NodeSearchInput input_;
  EntropyTerms terms_;
  ReferencePool pool_;
  std::vector<Worker> workers_;
  std::vector<double> padded_;  // every series again, each followed by readable zeros
  std::vector<int64_t> padded_offsets_;
  std::vector<WindowTable> tables_;  // per length of the group
  std::vector<int32_t> tables_lengths_;  // the lengths tables_ holds
  std::vector<BestMatch> matches_;   // [length][start][series]
  int32_t starts_ = 0;               // starts of the group's shortest length
  ScoredCandidates scored_;          // the group's candidates, length by length
  std::vector<BoundCheck> checks_;
  double best_gain_ = 0.0, best_gap_ = 0.0;
};

BoundedSearch::BoundedSearch(const NodeSearchInput& input)
    : input_(input), terms_(input.series_count), workers_(static_cast<size_t>(input.workers.size())) {
  for (int32_t j = 0; j < input.series_count; ++j) {
    const Series& s = *input.series[j];
    padded_offsets_.push_back(static_cast<int64_t>(padded_.size()));
    padded_.insert(padded_.end(), s.values.begin(), s.values.end());
    padded_.insert(padded_.end(), kWindowPadding, 0.0);
  }
}

void BoundedSearch::match_start(int32_t c, int32_t s, const std::vector<int32_t>& lengths,
                                Worker& worker) {
  const Series& series = *input_.series[c];
  const int32_t n = input_.series_count;
  const auto group = static_cast<int32_t>(lengths.size());
  // The lengths that fit from s: a prefix of the ascending group.
  int32_t count = 0;
  while (count < group && s + lengths[count] <= series.length) ++count;
  worker.points.resize(static_cast<size_t>(group));
  worker.out.resize(static_cast<size_t>(group));
  for (int32_t g = 0; g < count; ++g) {
    const WindowTable& table = tables_[g];
    const int64_t own = table.offsets[c] + s;
    worker.points[g].length = lengths[g];
    worker.points[g].terms = candidate_terms(lengths[g], table.mean[own], table.deviation[own]);
  }
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t g = 0; g < count; ++g) {
      const WindowTable& table = tables_[g];
      const int64_t base = table.offsets[j];
      worker.points[g].target =
          TargetWindows{padded_.data() + padded_offsets_[j], table.mean.data() + base,
                        table.deviation.data() + base, table.windows[j]};
    }
    nearest_windows(series.values.data() + s, worker.points.data(), count, worker.out.data());
    for (int32_t g = 0; g < count; ++g)
      matches_[(static_cast<size_t>(g) * starts_ + s) * n + j] = worker.out[g];
  }
}

void BoundedSearch::search_group(int32_t c, const std::vector<int32_t>& lengths,
                                 DistanceLine& best, NodeCounters& counters) {
  const Series& series = *input_.series[c];
  const int32_t n = input_.series_count;
  const auto group = static_cast<int64_t>(lengths.size());
  WorkerPool& workers = input_.workers;
  starts_ = series.length - lengths[0] + 1;
  fill_window_tables(tables_, tables_lengths_, lengths, input_.series, n, workers);
  matches_.resize(static_cast<size_t>(group) * starts_ * n);
  workers.run(starts_, [&](int64_t s, int32_t w) {
    match_start(c, static_cast<int32_t>(s), lengths, workers_[w]);
  });

  // Every candidate of the group, length by length: its line filled and scored.
  const std::vector<int64_t> first = first_candidates(series.length, lengths);
  resize_candidates(scored_, first[group], n);
  workers.run(first[group], [&](int64_t index, int32_t w) {
    const auto g = static_cast<int64_t>(length_of(first, index));
    const auto s = static_cast<int32_t>(index - first[g]);
    const WindowTable& table = tables_[g];
    if (table.flat[table.offsets[c] + s] != 0) return;  // the candidate rule
    Worker& worker = workers_[w];
    worker.entries.resize(static_cast<size_t>(n));
    const BestMatch* match = &matches_[(static_cast<size_t>(g) * starts_ + s) * n];
    for (int32_t j = 0; j < n; ++j)
      worker.entries[j] = DistanceLineEntry{j, match[j].position, lengths[g], match[j].distance,
                                            input_.series[j]->class_index};
    score_candidate(scored_, index, worker.entries.data(), c, s, lengths[g], worker.line, terms_, &worker.order);
  });

  // In candidate order: the best so far and the reference pool, which depend on the order,
  // and the pool each candidate's bound check is to see.
  int64_t winner = -1;
  checks_.clear();
  for (int64_t g = 0; g < group; ++g) {
    const WindowTable& table = tables_[g];
    reset_pool(pool_);
    for (int64_t index = first[g]; index < first[g + 1]; ++index) {
      counters.total_candidates += 1;
      if (table.flat[table.offsets[c] + (index - first[g])] != 0) continue;
      if (pool_is_full(pool_)) checks_.push_back(BoundCheck{index, pool_.candidate});
      const double gain = scored_.gain[index], gap = scored_.gap[index];
      // Strict: of equally good candidates the first one found stays.
      if (gain > best_gain_ || (gain == best_gain_ && gap > best_gap_)) {
        best_gain_ = gain;
        best_gap_ = gap;
        winner = index;
      }
      offer_to_pool(pool_, index, gain, best_gain_);
    }
  }

  // The bound checks, side by side: each sees the references its pool held.
  std::atomic<int64_t> violations{0};
  workers.run(static_cast<int64_t>(checks_.size()), [&](int64_t k, int32_t w) {
    Worker& worker = workers_[w];
    const double started = thread_processor_milliseconds();
    const BoundCheck& check = checks_[k];
    std::array<DistanceLine*, ReferencePool::kSlots> references;
    for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
      load_candidate(scored_, check.references[b], worker.references[b]);
      references[b] = &worker.references[b];
    }
    const int32_t s = scored_.start[check.candidate];
    const WindowTable& table = tables_[length_of(first, check.candidate)];
    const int64_t own = table.offsets[c] + s;
    const CandidateWindow candidate{&series, s, scored_.length[check.candidate], table.mean[own],
                                    table.deviation[own]};
    if (exceeds_a_bound(candidate, scored_.gain[check.candidate], references, terms_, worker.bound))
      violations.fetch_add(1, std::memory_order_relaxed);
    worker.bound_time += (thread_processor_milliseconds() - started) / 1000;
  });
  counters.bound_violations += violations.load();

  if (winner >= 0) {
    load_candidate(scored_, winner, workers_[0].line);
    copy_from(best, workers_[0].line);
  }
}

void BoundedSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  const int32_t n = input_.series_count;
  for (Worker& worker : workers_) {
    copy_from(worker.line, working);
    for (DistanceLine& reference : worker.references) copy_from(reference, working);
  }
  best_gain_ = best.gain;
  best_gap_ = best.gap;
  int64_t total_windows = 0;
  for (int32_t j = 0; j < n; ++j) total_windows += input_.series[j]->length;
  for (int32_t c = 0; c < n; ++c) {
    const Series& series = *input_.series[c];
    // Bytes one length adds to a group: its window statistics, best matches and scored lines.
    const int64_t per_length = total_windows * 17 + int64_t{series.length} * n * (16 + 24);
    const int64_t group_limit = std::max<int64_t>(1, kGroupBytes / per_length);
    std::vector<int32_t> lengths;
    // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping.
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length;
         wide += parameters.step) {
      const auto length = static_cast<int32_t>(wide);
      if (length > series.length) {
        // No start at this length or any longer one; the pool still restarts at each.
        if (!lengths.empty()) search_group(c, lengths, best, counters);
        lengths.clear();
        reset_pool(pool_);
        continue;
      }
      lengths.push_back(length);
      if (static_cast<int64_t>(lengths.size()) == group_limit) {
        search_group(c, lengths, best, counters);
        lengths.clear();
      }
    }
    if (!lengths.empty()) search_group(c, lengths, best, counters);
    input_.progress.candidate_series_done(c + 1, n);
  }
  for (const Worker& worker : workers_) counters.bound_time += worker.bound_time;
}

}  // namespace

std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input) {
  return std::make_unique<BoundedSearch>(input);
}

}  // namespace ardel
