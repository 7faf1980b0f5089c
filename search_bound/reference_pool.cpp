#include "search_bound/reference_pool.h"

#include "core/fatal.h"
#include "core/run_clock.h"
#include "search_bound/gain_bound.h"

namespace ardel {

double reference_distance(const CandidateWindow& candidate, int32_t reference_start) {
  const Series& x = *candidate.series;
  const WindowStats stats = segment_stats(x, reference_start, candidate.length);
  const double deviation = reference_deviation(stats.variance);
  // A reference window passed the candidate rule from the same values, so this cannot happen.
  if (deviation == 0) fatal_after_key("ERROR : Memory can't be allocated!!!\n\n");
  const double dot = dot_product(x.values.data(), candidate.start, x.values.data(),
                                 reference_start, candidate.length);
  return normalised_distance(dot, candidate.length, candidate.mean, candidate.deviation,
                             stats.mean, deviation);
}

void compute_bounds(ReferencePool& pool, const CandidateWindow& candidate, double start_clock,
                    NodeCounters& counters) {
  if (pool.pool_count >= ReferencePool::kSlots) {
    for (DistanceLine& slot : pool.slots) gain_bound(slot, reference_distance(candidate, slot.start));
  }
  counters.bound_time += (processor_milliseconds() - start_clock) / 1000;
}

void check_bounds(const ReferencePool& pool, const DistanceLine& working, NodeCounters& counters) {
  if (pool.pool_count < ReferencePool::kSlots) return;
  for (const DistanceLine& slot : pool.slots) {
    if (working.gain > slot.gain) {
      counters.bound_violations += 1;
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
