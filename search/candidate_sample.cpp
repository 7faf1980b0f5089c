// The sample that abandoning starts a node's search from.
#include <algorithm>

#include "search/candidate_loop.h"

namespace ardel {
namespace {

// The candidates of kSampledSeries series spread over the node, at every length, in one block
// of starts of every kSampleEvery; in nodes of at least kLeastSampledNode series.
constexpr int32_t kSampledSeries = 4;
constexpr int32_t kSampleEvery = 16;
constexpr int32_t kLeastSampledNode = 8;

// Spread over the node, or over the series whose candidates are searched when they are drawn:
// the sample's best must be a gain one of them reaches.
std::vector<int32_t> sampled_series(const NodeSearchInput& input) {
  const int32_t n = input.series_count;
  std::vector<int32_t> sampled;
  if (n < kLeastSampledNode) return sampled;
  if (input.candidate_series == nullptr) {
    for (int32_t k = 0; k < kSampledSeries; ++k)
      sampled.push_back(static_cast<int32_t>((int64_t{2 * k + 1} * n) / (2 * kSampledSeries)));
    return sampled;
  }
  const std::vector<int32_t> searched = searched_copies(input.series, n, input.candidate_series);
  std::vector<int32_t> drawn;
  for (int32_t j = 0; j < n; ++j)
    if (searched[j] == j) drawn.push_back(j);
  const auto m = static_cast<int64_t>(drawn.size());
  for (int32_t k = 0; k < kSampledSeries && m > 0; ++k)
    sampled.push_back(drawn[static_cast<size_t>((int64_t{2 * k + 1} * m) / (2 * kSampledSeries))]);
  sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
  return sampled;
}

}  // namespace

CandidateLoop::Sample CandidateLoop::sample_best(GroupMatcher& matcher) {
  Sample sample;
  CandidateRank best;
  for (const int32_t c : sampled_series(input_)) {
    matcher.start_series(c, best.gain, sample.line ? &*sample.line : nullptr);
    const size_t limit = group_limit(matcher, c);
    const std::vector<int32_t> lengths = series_lengths(c);
    for (size_t from = 0; from < lengths.size(); from += limit) {
      CandidateGroup group = contiguous_group(c, lengths, from, std::min(lengths.size(), from + limit));
      group.sample = kSampleEvery;
      if (input_.stop != nullptr) input_.stop->check();
      score_group(matcher, group);
      int64_t winner = -1;
      for (size_t g = 0; g < group.lengths.size(); ++g) best = length_best(matcher, group, g, best, winner);
      if (winner >= 0) take_line(matcher, group, winner, sample.line);
    }
  }
  sample.gain = best.gain;
  return sample;
}

}  // namespace ardel
