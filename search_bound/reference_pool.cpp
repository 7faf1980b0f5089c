#include "search_bound/reference_pool.h"

#include "base/fatal.h"
#include "search_bound/nearest_window.h"

namespace ardel {

int32_t choose_slot(const ReferencePool& pool) {
  int32_t slot = pool.pool_count % ReferencePool::kSlots;
  if (pool_is_full(pool)) {
    // Strict: of equal stored gains the lowest slot is replaced.
    double greatest = 0.0;
    for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
      if (pool.stored_gain[b] > greatest) {
        slot = b;
        greatest = pool.stored_gain[b];
      }
    }
  }
  return slot;
}

void offer_to_pool(ReferencePool& pool, int64_t candidate, double gain, double best_gain) {
  const int32_t slot = choose_slot(pool);
  if (best_gain > gain) {
    pool.candidate[slot] = candidate;
    pool.stored_gain[slot] = gain;
    pool.pool_count += 1;
  }
}

bool exceeds_a_bound(const CandidateWindow& candidate, double gain,
                     std::array<const DistanceLine*, ReferencePool::kSlots> references,
                     const EntropyTerms& terms, BoundScratch& scratch) {
  constexpr int32_t kSlots = ReferencePool::kSlots;
  const Series& x = *candidate.series;
  int32_t starts[kSlots];
  double means[kSlots], deviations[kSlots];
  const bool raw = candidate.distance == ShapeletDistance::raw;
  for (int32_t b = 0; b < kSlots; ++b) {
    starts[b] = references[b]->candidate.start;
    if (raw) continue;  // every window of the raw distance is a candidate, flat ones too
    const WindowStats stats = segment_stats(x, starts[b], candidate.length);
    deviations[b] = reference_deviation(stats.variance);
    means[b] = stats.mean;
    // A reference window passed the candidate rule from the same values: this cannot happen.
    // The message is the one the program has always printed here, kept as scripts read it.
    if (deviations[b] == 0) raise_fatal("ERROR : Memory can't be allocated!!!\n\n", true);
  }
  // A bound is never below 0, so a gain of 0 or less exceeds none.
  if (!(gain > 0.0)) return false;
  // The five reference dot products are summed side by side, each in index order.
  double dots[kSlots];
  reference_dots(x.values.data() + candidate.start, candidate.length, x.values.data(), starts, dots);
  const CandidateTerms own = candidate_terms(candidate.length, candidate.mean, candidate.deviation);
  const RawWindow own_raw = raw ? raw_window(x, candidate.start, candidate.length) : RawWindow{};
  for (int32_t b = 0; b < kSlots; ++b) {
    // Windows of one series: no shift between them.
    const double R = raw ? raw_distance(dots[b], candidate.length, own_raw, raw_window(x, starts[b], candidate.length), 0.0)
                         : normalised_distance(dots[b], own, means[b], deviations[b]);
    if (!gain_bound_reaches(*references[b], R, gain, terms, scratch)) return true;
  }
  return false;
}

}  // namespace ardel
