#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"
#include "split/entropy_terms.h"
#include "split/split_scoring.h"

namespace ardel {

// An estimate of the information gain of a candidate at normalised distance R from the
// reference's candidate: each series within R of a split point is put on the side its class
// favours. It is not an upper bound: the distances are not a metric, so a candidate's true gain
// can exceed it (the report's "Bhool Count" counts exactly those candidates). Returns the
// greatest gain over the split points; the reference is only read.
double gain_bound(const DistanceLine& reference, double R);

// Working space of the bound, kept between calls so that they allocate nothing. `sides` holds
// the side counts and sizes at the current split point (a line of the reference's node
// without entries); the window is the entries within R of the split point, in two ranges of
// the reference's entries, with their numbers per class and the classes they hold.
struct BoundScratch {
  DistanceLine sides;
  std::vector<int32_t> window_left, window_right;  // per class, entries in each range
  std::vector<int32_t> present;  // the classes with an entry in the window, in no order
  std::vector<int32_t> place;    // per class, its place in `present`; -1: none
  std::vector<int32_t> moved_class, moved;  // the classes whose entries move, and how many
};

// Whether gain_bound(reference, R) is at least `gain`. The scan stops at the first split point
// where the gain of the sides tried reaches `gain`. The logarithms come from the table; the
// answer is the same as the full bound's. `counts`, when given, adds up the work done.
bool gain_bound_reaches(const DistanceLine& reference, double R, double gain, const EntropyTerms& terms,
                        BoundScratch& scratch, ScanCounts* counts = nullptr);

}  // namespace ardel
