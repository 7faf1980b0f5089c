#pragma once

#include <array>
#include <cstdint>

#include "core/distance_line.h"
#include "core/entropy_terms.h"
#include "core/series.h"
#include "core/segment_stats.h"
#include "search_bound/gain_bound.h"
#include "tree/search_step.h"

namespace ardel {

// Distance lines of up to five earlier candidates of the current candidate series and length.
struct ReferencePool {
  static constexpr int32_t kSlots = 5;
  std::array<DistanceLine, kSlots> slots;
  int32_t pool_count = 0;  // copied in since the last reset; consulted from 5 on
  BoundScratch scratch;
};

inline bool pool_is_full(const ReferencePool& pool) { return pool.pool_count >= ReferencePool::kSlots; }

// At every candidate length: the count restarts, the slots keep their contents.
inline void reset_pool(ReferencePool& pool) { pool.pool_count = 0; }

// The candidate window of one evaluation.
struct CandidateWindow {
  const Series* series;
  int32_t start;
  int32_t length;
  double mean;
  double deviation;
};

// Normalised distance between the candidate window and another window of the same series.
double reference_distance(const CandidateWindow& candidate, int32_t reference_start);

// With a full pool: whether the candidate's true gain (the working line, scored) exceeds its
// gain bound against any of the five references; if so, bound_violations grows by 1. A bound
// is only worked out as far as this answer needs.
void check_bounds(ReferencePool& pool, const CandidateWindow& candidate, const DistanceLine& working,
                  const EntropyTerms& terms, NodeCounters& counters);

// Takes in the candidate when its gain is below the best so far, in the slot of the greatest
// stored gain once the pool is full.
void offer_to_pool(ReferencePool& pool, const DistanceLine& working, const DistanceLine& best);

// The slot an offer goes to.
int32_t choose_slot(const ReferencePool& pool);

}  // namespace ardel
