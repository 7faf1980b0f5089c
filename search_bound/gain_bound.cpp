#include "search_bound/gain_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "split/gain_estimate.h"
#include "split/split_scoring.h"

namespace ardel {
namespace {

// -1: the class favours the left side and keeps doing so with one more entry there;
// +1: the same for the right side; 0 otherwise. Divisions by a zero size follow IEEE rules:
// an infinity, or a not-a-number that fails every comparison.
int direction_of(double l, double r, double left_size, double right_size) {
  if (r / right_size < l / left_size && (r - 1) / (right_size - 1) < (l + 1) / (left_size + 1))
    return -1;
  if (r / right_size > l / left_size && (r + 1) / (right_size + 1) > (l - 1) / (left_size - 1))
    return 1;
  return 0;
}

// The scratch for a new reference: the sides of a line of its node with every entry on the
// right, an empty window.
void start_bound(BoundScratch& scratch, const DistanceLine& reference) {
  const auto classes = static_cast<size_t>(reference.class_count);
  DistanceLine& sides = scratch.sides;
  sides.capacity = reference.capacity;
  sides.class_count = reference.class_count;
  sides.entropy = reference.entropy;
  sides.class_totals.assign(reference.class_totals.begin(), reference.class_totals.begin() + static_cast<std::ptrdiff_t>(classes));
  sides.left_counts.resize(classes);
  sides.right_counts.resize(classes);
  put_all_right(sides);
  scratch.window_left.assign(classes, 0);
  scratch.window_right.assign(classes, 0);
  scratch.place.assign(classes, -1);
  scratch.present.clear();
}

// An entry of class c comes into one range of the window (its counts `in`), or goes out.
void enter(BoundScratch& scratch, std::vector<int32_t>& in, int32_t c) {
  if (scratch.window_left[c] + scratch.window_right[c] == 0) {
    scratch.place[c] = static_cast<int32_t>(scratch.present.size());
    scratch.present.push_back(c);
  }
  in[c] += 1;
}

void leave(BoundScratch& scratch, std::vector<int32_t>& in, int32_t c) {
  in[c] -= 1;
  if (scratch.window_left[c] + scratch.window_right[c] > 0) return;
  const int32_t last = scratch.present.back();
  scratch.present[static_cast<size_t>(scratch.place[c])] = last;
  scratch.place[last] = scratch.place[c];
  scratch.present.pop_back();
  scratch.place[c] = -1;
}

// Entries [from, to) of the reference, a range whose ends only move up.
struct Range {
  int32_t from = 0;
  int32_t to = 0;
};

// Moves `range` to [from, to), neither end below where it was, counting its entries in `in`:
// each entry comes in once and goes once over a whole scan.
void slide(Range& range, int32_t from, int32_t to, const DistanceLineEntry* d, BoundScratch& scratch,
           std::vector<int32_t>& in) {
  for (; range.from < from && range.from < range.to; ++range.from) leave(scratch, in, d[range.from].class_index);
  range.from = std::max(range.from, from);
  range.to = std::max(range.to, range.from);
  for (; range.to < to; ++range.to) enter(scratch, in, d[range.to].class_index);
}

// The entries within R of split point i's entry: from `lo` those before it closer than R, up
// to `up` those after it within R. Both ends only move up as i does.
struct Window {
  int32_t lo = 0;
  int32_t up = 0;
  Range left;   // lo..i, the entries on the left side
  Range right;  // i+1..up-1, those on the right
};

void move_window(Window& window, const DistanceLine& reference, int32_t i, double R, BoundScratch& scratch) {
  const DistanceLineEntry* d = reference.entries.data();
  const int32_t n = reference.capacity;
  while (window.lo <= i && !(std::fabs(d[window.lo].distance - d[i].distance) < R)) ++window.lo;
  while (window.up < n && std::fabs(d[window.up].distance - d[i].distance) <= R) ++window.up;
  // With an R that holds nothing (below 0, not a number) `up` stays behind: both ranges empty.
  const int32_t right_from = std::max(window.lo, i + 1);
  slide(window.left, window.lo, std::max(window.lo, std::min(i + 1, window.up)), d, scratch, scratch.window_left);
  slide(window.right, right_from, std::max(right_from, window.up), d, scratch, scratch.window_right);
}

// The moves at the current split point: the window's entries of a class that favours the left
// side and lie on the right join the left, and the other way round. Only the window's classes
// can move; how they lean is read from the true sides. Returns the left side's gain in entries.
int32_t lean_window(BoundScratch& scratch, ScanCounts* counts) {
  const DistanceLine& sides = scratch.sides;
  scratch.moved_class.clear();
  scratch.moved.clear();
  int32_t shift = 0;
  for (const int32_t c : scratch.present) {
    const int direction = direction_of(sides.left_counts[c], sides.right_counts[c], sides.left_size, sides.right_size);
    int32_t moved = 0;
    if (direction == -1) moved = scratch.window_right[c];
    if (direction == 1) moved = -scratch.window_left[c];
    if (moved == 0) continue;
    scratch.moved_class.push_back(c);
    scratch.moved.push_back(moved);
    shift += moved;
  }
  if (counts != nullptr) counts->class_visits += static_cast<int64_t>(scratch.present.size());
  return shift;
}

// The estimate of the gain of the sides with the moves made, from the true sides' sums.
double leaned_estimate(const BoundScratch& scratch, const EntropyTerms& terms, SideSums sums, int32_t shift) {
  const DistanceLine& sides = scratch.sides;
  for (size_t k = 0; k < scratch.moved.size(); ++k) {
    const int32_t c = scratch.moved_class[k];
    shift_sums(sums, terms, sides.left_counts[c], sides.right_counts[c], scratch.moved[k]);
  }
  return estimated_gain(sides, terms, sums, sides.left_size + shift, sides.right_size - shift);
}

// Makes the moves (sign 1) or takes them back (sign -1): the counts and the sizes, whole
// numbers, come back exactly.
void make_moves(BoundScratch& scratch, int32_t sign) {
  DistanceLine& sides = scratch.sides;
  for (size_t k = 0; k < scratch.moved.size(); ++k) {
    const int32_t c = scratch.moved_class[k];
    const int32_t moved = sign * scratch.moved[k];
    sides.left_counts[c] += moved;
    sides.right_counts[c] -= moved;
    sides.left_size += moved;
    sides.right_size -= moved;
  }
}

// The bound, stopped at the first split point whose gain reaches `stop_at`. With `terms` and
// many classes a split point's gain is worked out in full only where its estimate, within the
// margin, may reach `stop_at`: the answer to whether the bound reaches it stays the same.
template <typename Gain>
double bound_of(const DistanceLine& reference, double R, double stop_at, const Gain& gain_of,
                const EntropyTerms* terms, BoundScratch& scratch, ScanCounts* counts) {
  const int32_t n = reference.capacity;
  start_bound(scratch, reference);
  DistanceLine& sides = scratch.sides;  // the true sides at the split point
  const bool estimating = terms != nullptr && goes_by_estimate(reference, *terms);
  const double margin = estimating ? gain_estimate_margin(n, reference.class_count) : 0.0;
  SideSums sums = estimating ? all_right_sums(reference, *terms) : SideSums{};
  Window window;
  double bound = 0.0;
  for (int32_t i = 0; n > 1 && i <= n - 2; ++i) {
    const int32_t ci = reference.entries[i].class_index;
    if (estimating) shift_sums(sums, *terms, sides.left_counts[ci], sides.right_counts[ci], 1);
    move_to_left(sides, ci);
    move_window(window, reference, i, R, scratch);
    const int32_t shift = lean_window(scratch, counts);
    if (estimating && leaned_estimate(scratch, *terms, sums, shift) + margin < stop_at) continue;
    make_moves(scratch, 1);
    const double g = gain_of(sides);
    make_moves(scratch, -1);
    if (counts != nullptr) counts->full_gains += 1;
    if (g > bound) bound = g;
    if (bound >= stop_at) break;  // the bound only grows: the answer is known
  }
  return bound;
}

}  // namespace

double gain_bound(const DistanceLine& reference, double R) {
  BoundScratch scratch;
  return bound_of(reference, R, INFINITY, [](DistanceLine& line) { return information_gain(line); }, nullptr,
                  scratch, nullptr);
}

bool gain_bound_reaches(const DistanceLine& reference, double R, double gain, const EntropyTerms& terms,
                        BoundScratch& scratch, ScanCounts* counts) {
  const double bound = bound_of(reference, R, gain, [&terms](DistanceLine& line) { return tabled_gain(line, terms); },
                                &terms, scratch, counts);
  return bound >= gain;
}

}  // namespace ardel
