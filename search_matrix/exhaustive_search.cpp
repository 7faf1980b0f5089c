#include "search_matrix/exhaustive_search.h"

#include <vector>

#include "core/segment_stats.h"
#include "core/split_scoring.h"
#include "search_matrix/cross_product_table.h"

namespace ardel {
namespace {

constexpr double kNoMatch = 9999999999999.99;

class ExhaustiveSearch final : public NodeSearch {
 public:
  // One table per series of the node, as target; held until the node ends.
  explicit ExhaustiveSearch(const NodeSearchInput& input) : input_(input) {
    tables_.reserve(static_cast<size_t>(input.series_count));
    for (int32_t q = 0; q < input.series_count; ++q)
      tables_.push_back(allocate_table(input.parameters.longest_length));
  }
  ~ExhaustiveSearch() override {
    for (CrossProductTable& table : tables_) release_table(table);
  }
  void search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) override;

 private:
  NodeSearchInput input_;
  std::vector<CrossProductTable> tables_;
};

void ExhaustiveSearch::search(DistanceLine& working, DistanceLine& best, NodeCounters& counters) {
  const RunParameters& parameters = input_.parameters;
  const int32_t count = input_.series_count;
  for (int32_t p = 0; p < count; ++p) {
    const Series& series = *input_.series[p];
    for (int32_t q = 0; q < count; ++q) {
      const Series& target = *input_.series[q];
      fill_table(tables_[q], series.values.data(), series.length, target.values.data(),
                 target.length);
    }
    for (int64_t wide = parameters.min_length; wide <= parameters.max_length;
         wide += parameters.step) {
      const auto length = static_cast<int32_t>(wide);
      for (int32_t i = 0; i + length <= series.length; ++i) {
        counters.total_candidates += 1;
        const WindowStats stats = segment_stats(series, i, length);
        const double deviation = candidate_deviation(stats.variance);
        if (deviation == 0) continue;
        const CandidateTerms terms = candidate_terms(length, stats.mean, deviation);
        reset(working, p, i, length);
        for (int32_t j = 0; j < count; ++j) {
          const Series& target = *input_.series[j];
          double best_distance = kNoMatch;
          int32_t best_position = -1;
          for (int32_t k = 0; k + length <= target.length; ++k) {
            const WindowStats target_stats = segment_stats(target, k, length);
            const double dot = window_dot(tables_[j], i, k, length);
            const double d = normalised_distance(dot, terms, target_stats.mean,
                                                 target_deviation(target_stats.variance));
            if (d < best_distance) {  // strict: the earliest window wins a tie
              best_distance = d;
              best_position = k;
            }
          }
          insert(working, j,
                 DistanceLineEntry{j, best_position, length, best_distance, target.class_index});
        }
        find_best_split(working);
        if (best.gain < working.gain || (best.gain == working.gain && working.gap > best.gap))
          copy_from(best, working);
      }
    }
  }
}

}  // namespace

std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input) {
  return std::make_unique<ExhaustiveSearch>(input);
}

}  // namespace ardel
