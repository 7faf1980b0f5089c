#pragma once

#include <array>
#include <cstdint>

#include "search_bound/gain_bound.h"
#include "series/segment_stats.h"
#include "series/series.h"
#include "series/shapelet_distance.h"
#include "split/distance_line.h"
#include "split/entropy_terms.h"

namespace ardel {

// Up to five earlier candidates of the current candidate series and length, as references:
// each slot names a scored candidate of the search and keeps the gain it had when it came in.
struct ReferencePool {
  static constexpr int32_t kSlots = 5;
  std::array<int64_t, kSlots> candidate{-1, -1, -1, -1, -1};
  std::array<double, kSlots> stored_gain{};
  int32_t pool_count = 0;  // taken in since the last reset; consulted from 5 on
};

// At every candidate length: the count restarts, the slots keep their contents.
inline void reset_pool(ReferencePool& pool) { pool.pool_count = 0; }

inline bool pool_is_full(const ReferencePool& pool) { return pool.pool_count >= ReferencePool::kSlots; }

// The slot an offer goes to: pool count mod 5 while filling; once full, the slot of the
// greatest stored gain (the lowest of equals), or pool count mod 5 when none is above 0.
int32_t choose_slot(const ReferencePool& pool);

// Takes in the candidate when its gain is below the best so far.
void offer_to_pool(ReferencePool& pool, int64_t candidate, double gain, double best_gain);

// The candidate window of one evaluation.
struct CandidateWindow {
  const Series* series;
  int32_t start;
  int32_t length;
  double mean;
  double deviation;
  ShapeletDistance distance = ShapeletDistance::normalised;
};

// Whether the candidate's true gain (of the working line, scored) exceeds its gain bound
// against any of the five references (lines of earlier candidates of the same series and
// length). A bound is only worked out as far as this answer needs. The bound rests on the
// triangle inequality alone, which both distances keep: each is a Euclidean distance (of the
// z-normalised windows, or of the windows as they are), and so is a best match's.
bool exceeds_a_bound(const CandidateWindow& candidate, double gain,
                     std::array<const DistanceLine*, ReferencePool::kSlots> references,
                     const EntropyTerms& terms, BoundScratch& scratch);

}  // namespace ardel
