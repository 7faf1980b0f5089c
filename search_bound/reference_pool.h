#pragma once

#include <array>
#include <cstdint>

#include "core/distance_line.h"
#include "core/series.h"
#include "core/segment_stats.h"
#include "tree/search_step.h"

namespace ardel {

// Distance lines of up to five earlier candidates of the current candidate series and length.
struct ReferencePool {
  static constexpr int32_t kSlots = 5;
  std::array<DistanceLine, kSlots> slots;
  int32_t pool_count = 0;  // copied in since the last reset; consulted from 5 on
};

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

// With a full pool, the gain bound against each of the five references (kept in their gain);
// then the candidate's time since `start_clock` (processor milliseconds) goes to bound_time.
void compute_bounds(ReferencePool& pool, const CandidateWindow& candidate, double start_clock,
                    NodeCounters& counters);

// Counts the candidate once when its true gain exceeds any of the five bounds.
void check_bounds(const ReferencePool& pool, const DistanceLine& working, NodeCounters& counters);

// Takes in the candidate when its gain is below the best so far, in the slot of the greatest
// stored gain once the pool is full.
void offer_to_pool(ReferencePool& pool, const DistanceLine& working, const DistanceLine& best);

// The slot an offer goes to.
int32_t choose_slot(const ReferencePool& pool);

}  // namespace ardel
