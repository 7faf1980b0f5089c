#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"
#include "split/entropy_terms.h"

namespace ardel {

// An estimate of the information gain of a candidate at normalised distance R from the
// reference's candidate: each series within R of a split point is put on the side its class
// favours. It is not an upper bound: the distances are not a metric, so a candidate's true gain
// can exceed it (the report's "Bhool Count" counts exactly those candidates). Returns the
// greatest gain over the split points; the reference is only read.
double gain_bound(const DistanceLine& reference, double R);

// Working space of the bound, kept between calls so that they allocate nothing: `sides` holds
// the side counts and sizes the bound tries (a line of the reference's node without entries).
struct BoundScratch {
  std::vector<int32_t> true_left, true_right, before;
  std::vector<int> direction;
  DistanceLine sides;
};

// Whether gain_bound(reference, R) is at least `gain`. The scan stops at the first split point
// where its running maximum reaches `gain`. The logarithms come from the table; the result is
// the same as the full bound's.
bool gain_bound_reaches(const DistanceLine& reference, double R, double gain, const EntropyTerms& terms,
                        BoundScratch& scratch);

}  // namespace ardel
