#include "search_bound/bounded_search.h"

#include <algorithm>
#include <vector>

#include "core/entropy_terms.h"
#include "core/run_clock.h"
#include "core/split_scoring.h"
#include "core/window_table.h"
#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

// Memory for the best matches and window statistics of one group of candidate lengths.
constexpr int64_t kGroupBytes = int64_t{48} << 20;

class BoundedSearch final : public NodeSearch {
 public:
  explicit BoundedSearch(const NodeSearchInput& input);
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  // The candidates of series c at the lengths of one group, in the order length, start.
  void search_group(int32_t c, const std::vector<int32_t>& lengths, DistanceLine& working,
                    DistanceLine& best, NodeCounters& counters);
  // Best matches of every start of series c in every series, for the group's lengths.
  void match_group(int32_t c, const std::vector<int32_t>& lengths);

  NodeSearchInput input_;
  EntropyTerms terms_;
  ReferencePool pool_;
  std::vector<double> padded_;  // every series again, each followed by readable zeros
  std::vector<int64_t> padded_offsets_;
  std::vector<WindowTable> tables_;  // per length of the group
  std::vector<BestMatch> matches_;   // [length][start][series]
  std::vector<LengthPoint> points_;
  std::vector<BestMatch> scan_out_;
  std::vector<DistanceLineEntry> entries_;  // one candidate's entries in series order
};

BoundedSearch::BoundedSearch(const NodeSearchInput& input)
    : input_(input), terms_(input.series_count), entries_(static_cast<size_t>(input.series_count)) {
  for (int32_t j = 0; j < input.series_count; ++j) {
    const Series& s = *input.series[j];
    padded_offsets_.push_back(static_cast<int64_t>(padded_.size()));
    padded_.insert(padded_.end(), s.values.begin(), s.values.end());
    padded_.insert(padded_.end(), kWindowPadding, 0.0);
  }
}

void BoundedSearch::match_group(int32_t c, const std::vector<int32_t>& lengths) {
  const Series& series = *input_.series[c];
  const int32_t n = input_.series_count;
  const auto group = static_cast<int32_t>(lengths.size());
  const int32_t starts = series.length - lengths[0] + 1;
  matches_.resize(static_cast<size_t>(group) * starts * n);
  points_.resize(static_cast<size_t>(group));
  scan_out_.resize(static_cast<size_t>(group));
  for (int32_t s = 0; s < starts; ++s) {
    // The lengths that fit from s: a prefix of the ascending group.
    int32_t count = 0;
    while (count < group && s + lengths[count] <= series.length) ++count;
    for (int32_t g = 0; g < count; ++g) {
      const WindowTable& table = tables_[g];
      const int64_t own = table.offsets[c] + s;
      points_[g].length = lengths[g];
      points_[g].terms = candidate_terms(lengths[g], table.mean[own], table.deviation[own]);
    }
    for (int32_t j = 0; j < n; ++j) {
      for (int32_t g = 0; g < count; ++g) {
        const WindowTable& table = tables_[g];
        const int64_t base = table.offsets[j];
        points_[g].target = TargetWindows{padded_.data() + padded_offsets_[j], table.mean.data() + base,
                                          table.deviation.data() + base, table.windows[j]};
      }
      nearest_windows(series.values.data() + s, points_.data(), count, scan_out_.data());
      for (int32_t g = 0; g < count; ++g)
        matches_[(static_cast<size_t>(g) * starts + s) * n + j] = scan_out_[g];
    }
  }
}

void BoundedSearch::search_group(int32_t c, const std::vector<int32_t>& lengths,
                                 DistanceLine& working, DistanceLine& best,
                                 NodeCounters& counters) {
  const Series& series = *input_.series[c];
  const int32_t n = input_.series_count;
  const int32_t starts = series.length - lengths[0] + 1;
  tables_.resize(lengths.size());
  for (size_t g = 0; g < lengths.size(); ++g)
    fill_window_table(tables_[g], input_.series, n, lengths[g]);
  match_group(c, lengths);
  for (size_t g = 0; g < lengths.size(); ++g) {
    const int32_t length = lengths[g];
    const WindowTable& table = tables_[g];
    reset_pool(pool_);
    for (int32_t s = 0; s + length <= series.length; ++s) {
      counters.total_candidates += 1;
      const double start_clock = processor_milliseconds();
      const int64_t own = table.offsets[c] + s;
      if (table.flat[own] != 0) continue;  // the candidate rule
      const CandidateWindow candidate{&series, s, length, table.mean[own], table.deviation[own]};
      // The bound time covers the candidate's tests and, with a full pool, its bounds.
      counters.bound_time += (processor_milliseconds() - start_clock) / 1000;
      reset(working, c, s, length);
      const BestMatch* match = &matches_[(g * starts + s) * n];
      for (int32_t j = 0; j < n; ++j)
        entries_[j] = DistanceLineEntry{j, match[j].position, length, match[j].distance,
                                        input_.series[j]->class_index};
      insert_all(working, entries_.data());
      find_best_split(working, terms_);
      if (pool_is_full(pool_)) {
        const double bounds_clock = processor_milliseconds();
        check_bounds(pool_, candidate, working, terms_, counters);
        counters.bound_time += (processor_milliseconds() - bounds_clock) / 1000;
      }
      // Strict: of equally good candidates the first one found stays.
      if (working.gain > best.gain || (working.gain == best.gain && working.gap > best.gap))
        copy_from(best, working);
      offer_to_pool(pool_, working, best);
    }
  }
}

void BoundedSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  const int32_t n = input_.series_count;
  int64_t total_windows = 0;
  for (int32_t j = 0; j < n; ++j) total_windows += input_.series[j]->length;
  for (int32_t c = 0; c < n; ++c) {
    const Series& series = *input_.series[c];
    // Bytes one length adds to a group: its window statistics and its best matches.
    const int64_t per_length = total_windows * 17 + int64_t{series.length} * n * 16;
    const int64_t group_limit = std::max<int64_t>(1, kGroupBytes / per_length);
    std::vector<int32_t> lengths;
    // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping.
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length;
         wide += parameters.step) {
      const auto length = static_cast<int32_t>(wide);
      if (length > series.length) {
        // No start at this length or any longer one; the pool still restarts at each.
        if (!lengths.empty()) search_group(c, lengths, working, best, counters);
        lengths.clear();
        reset_pool(pool_);
        continue;
      }
      lengths.push_back(length);
      if (static_cast<int64_t>(lengths.size()) == group_limit) {
        search_group(c, lengths, working, best, counters);
        lengths.clear();
      }
    }
    if (!lengths.empty()) search_group(c, lengths, working, best, counters);
  }
}

}  // namespace

std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input) {
  return std::make_unique<BoundedSearch>(input);
}

}  // namespace ardel
