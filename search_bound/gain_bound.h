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
// greatest gain over the split points and stores it in reference.gain; only the side fields
// change besides.
double gain_bound(DistanceLine& reference, double R);

// Working space of the bound, kept between calls so that they allocate nothing.
struct BoundScratch {
  std::vector<int32_t> true_left, true_right, before;
  std::vector<int> direction;
};

// Whether gain_bound(reference, R) is at least `gain`. The scan stops at the first split point
// where its running maximum reaches `gain`, and reference.gain then holds that partial maximum.
// The logarithms come from the table; the result is the same as the full bound's.
bool gain_bound_reaches(DistanceLine& reference, double R, double gain, const EntropyTerms& terms,
                        BoundScratch& scratch);

}  // namespace ardel
