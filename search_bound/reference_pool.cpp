#include "search_bound/reference_pool.h"

#include "core/fatal.h"
#include "core/run_clock.h"
#include "search_bound/gain_bound.h"
#include "search_bound/nearest_window.h"

namespace ardel {

namespace {

struct ReferenceWindow {
  double mean;
  double deviation;
};

ReferenceWindow reference_window(const CandidateWindow& candidate, int32_t reference_start) {
  const WindowStats stats = segment_stats(*candidate.series, reference_start, candidate.length);
  const double deviation = reference_deviation(stats.variance);
  // A reference window passed the candidate rule from the same values, so this cannot happen.
  if (deviation == 0) fatal_after_key("ERROR : Memory can't be allocated!!!\n\n");
  return {stats.mean, deviation};
}

}  // namespace

double reference_distance(const CandidateWindow& candidate, int32_t reference_start) {
  const Series& x = *candidate.series;
  const ReferenceWindow reference = reference_window(candidate, reference_start);
  const double dot = dot_product(x.values.data(), candidate.start, x.values.data(),
                                 reference_start, candidate.length);
  return normalised_distance(dot, candidate.length, candidate.mean, candidate.deviation,
                             reference.mean, reference.deviation);
}

void check_bounds(ReferencePool& pool, const CandidateWindow& candidate, const DistanceLine& working,
                  const EntropyTerms& terms, NodeCounters& counters) {
  if (!pool_is_full(pool)) return;
  // The five reference dot products are summed side by side, each in index order.
  int32_t starts[ReferencePool::kSlots];
  ReferenceWindow windows[ReferencePool::kSlots];
  for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
    starts[b] = pool.slots[b].start;
    windows[b] = reference_window(candidate, starts[b]);
  }
  // A bound is never below 0, so a gain of 0 or less exceeds none.
  if (!(working.gain > 0.0)) return;
  const double* values = candidate.series->values.data();
  double dots[ReferencePool::kSlots];
  reference_dots(values + candidate.start, candidate.length, values, starts, dots);
  const CandidateTerms own = candidate_terms(candidate.length, candidate.mean, candidate.deviation);
  for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
    const double R = normalised_distance(dots[b], own, windows[b].mean, windows[b].deviation);
    if (!gain_bound_reaches(pool.slots[b], R, working.gain, terms, pool.scratch)) {
      counters.bound_violations += 1;  // at most once per candidate
      return;
    }
  }
}

int32_t choose_slot(const ReferencePool& pool) {
  int32_t slot = pool.pool_count % ReferencePool::kSlots;
  if (pool.pool_count >= ReferencePool::kSlots) {
    // Strict: of equal stored gains the lowest slot is replaced.
    double greatest = 0.0;
    for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
      if (pool.slots[b].stored_gain > greatest) {
        slot = b;
        greatest = pool.slots[b].stored_gain;
      }
    }
  }
  return slot;
}

void offer_to_pool(ReferencePool& pool, const DistanceLine& working, const DistanceLine& best) {
  const int32_t slot = choose_slot(pool);
  if (best.gain > working.gain) {
    copy_from(pool.slots[slot], working);
    pool.slots[slot].stored_gain = working.gain;
    pool.pool_count += 1;
  }
}

}  // namespace ardel
