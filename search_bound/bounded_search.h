#pragma once

#include <memory>

#include "core/segment_stats.h"
#include "tree/search_step.h"

namespace ardel {

struct BestMatch {
  double distance;
  int32_t position;  // -1 when the target has no window of the candidate's length
};

// The window of `target` closest to the candidate; the earliest of equal distances.
BestMatch best_match(const Series& candidate_series, int32_t start, int32_t length,
                     const CandidateTerms& terms, const Series& target);

// Search step of ardel_shapelet: direct dot products, with a reference pool per node.
std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input);

}  // namespace ardel
