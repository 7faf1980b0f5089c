#include "search_bound/bounded_search.h"

#include "core/run_clock.h"
#include "core/split_scoring.h"
#include "search_bound/reference_pool.h"

namespace ardel {
namespace {

constexpr double kNoMatch = 9999999999999.99;

class BoundedSearch final : public NodeSearch {
 public:
  explicit BoundedSearch(const NodeSearchInput& input) : input_(input) {}
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  NodeSearchInput input_;
  ReferencePool pool_;
};

void BoundedSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  for (int32_t c = 0; c < input_.series_count; ++c) {
    const Series& series = *input_.series[c];
    // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping.
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length;
         wide += parameters.step) {
      const auto length = static_cast<int32_t>(wide);
      reset_pool(pool_);
      for (int32_t s = 0; s + length <= series.length; ++s) {
        counters.total_candidates += 1;
        const double start_clock = processor_milliseconds();
        const WindowStats stats = segment_stats(series, s, length);
        const double deviation = candidate_deviation(stats.variance);
        if (deviation == 0) continue;
        const CandidateWindow candidate{&series, s, length, stats.mean, deviation};
        compute_bounds(pool_, candidate, start_clock, counters);

        const CandidateTerms terms = candidate_terms(length, stats.mean, deviation);
        reset(working, c, s, length);
        for (int32_t j = 0; j < input_.series_count; ++j) {
          const Series& target = *input_.series[j];
          const BestMatch match = best_match(series, s, length, terms, target);
          insert(working, j, DistanceLineEntry{j, match.position, length, match.distance,
                                               target.class_index});
        }
        find_best_split(working);
        check_bounds(pool_, working, counters);
        // Strict: of equally good candidates the first one found stays.
        if (working.gain > best.gain || (working.gain == best.gain && working.gap > best.gap))
          copy_from(best, working);
        offer_to_pool(pool_, working, best);
      }
    }
  }
}

}  // namespace

BestMatch best_match(const Series& candidate_series, int32_t start, int32_t length,
                     const CandidateTerms& terms, const Series& target) {
  BestMatch best{kNoMatch, -1};
  const int32_t windows = target.length - length + 1;
  const double* a = candidate_series.values.data();
  const double* b = target.values.data();
  for (int32_t k = 0; k < windows; ++k) {
    const WindowStats stats = segment_stats(target, k, length);
    const double deviation = target_deviation(stats.variance);
    const double dot = dot_product(a, start, b, k, length);
    const double d = normalised_distance(dot, terms, stats.mean, deviation);
    if (d < best.distance) best = {d, k};  // strict: the earliest window wins a tie
  }
  return best;
}

std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input) {
  return std::make_unique<BoundedSearch>(input);
}

}  // namespace ardel
