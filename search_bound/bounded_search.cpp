#include "search_bound/bounded_search.h"

#include "core/entropy_terms.h"
#include "core/run_clock.h"
#include "core/split_scoring.h"
#include "core/window_table.h"
#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

class BoundedSearch final : public NodeSearch {
 public:
  explicit BoundedSearch(const NodeSearchInput& input)
      : input_(input), terms_(input.series_count) {
    // Every series of the node once more, each followed by zeros the scan may read past its end.
    for (int32_t j = 0; j < input.series_count; ++j) {
      const Series& s = *input.series[j];
      padded_offsets_.push_back(static_cast<int64_t>(padded_.size()));
      padded_.insert(padded_.end(), s.values.begin(), s.values.end());
      padded_.insert(padded_.end(), kWindowPadding, 0.0);
    }
  }
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  // Fills the working line with the candidate's best match in every series of the node.
  void evaluate(DistanceLine& working, const CandidateWindow& candidate, int32_t c);

  NodeSearchInput input_;
  EntropyTerms terms_;
  ReferencePool pool_;
  WindowTable windows_;
  std::vector<double> padded_;
  std::vector<int64_t> padded_offsets_;
};

void BoundedSearch::evaluate(DistanceLine& working, const CandidateWindow& candidate, int32_t c) {
  const int32_t length = candidate.length;
  const CandidateTerms terms = candidate_terms(length, candidate.mean, candidate.deviation);
  const double* a = candidate.series->values.data() + candidate.start;
  reset(working, c, candidate.start, length);
  for (int32_t j = 0; j < input_.series_count; ++j) {
    const Series& target = *input_.series[j];
    const int64_t base = windows_.offsets[j];
    const TargetWindows windows{padded_.data() + padded_offsets_[j], windows_.mean.data() + base,
                                windows_.deviation.data() + base, windows_.windows[j]};
    const BestMatch match = nearest_window(a, length, terms, windows);
    insert(working, j,
           DistanceLineEntry{j, match.position, length, match.distance, target.class_index});
  }
}

void BoundedSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  for (int32_t c = 0; c < input_.series_count; ++c) {
    const Series& series = *input_.series[c];
    // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping.
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length;
         wide += parameters.step) {
      const auto length = static_cast<int32_t>(wide);
      reset_pool(pool_);
      if (series.length < length) continue;
      fill_window_table(windows_, input_.series, input_.series_count, length);
      const int64_t own = windows_.offsets[c];
      for (int32_t s = 0; s + length <= series.length; ++s) {
        counters.total_candidates += 1;
        const double start_clock = processor_milliseconds();
        if (windows_.flat[own + s] != 0) continue;  // the candidate rule
        const CandidateWindow candidate{&series, s, length, windows_.mean[own + s],
                                        windows_.deviation[own + s]};
        // The bound time covers the candidate's tests and, with a full pool, its bounds.
        counters.bound_time += (processor_milliseconds() - start_clock) / 1000;
        evaluate(working, candidate, c);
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
}

}  // namespace

std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input) {
  return std::make_unique<BoundedSearch>(input);
}

}  // namespace ardel
