#include "search_bound/gain_bound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// The bound, stopped early once it reaches `stop_at`.
template <typename Gain>
double bound_of(const DistanceLine& reference, double R, double stop_at, const Gain& gain_of,
                BoundScratch& scratch);

}  // namespace

double gain_bound(const DistanceLine& reference, double R) {
  BoundScratch scratch;
  return bound_of(reference, R, INFINITY,
                  [](DistanceLine& line) { return information_gain(line); }, scratch);
}

bool gain_bound_reaches(const DistanceLine& reference, double R, double gain, const EntropyTerms& terms,
                        BoundScratch& scratch) {
  const double bound = bound_of(reference, R, gain,
                                [&terms](DistanceLine& line) { return tabled_gain(line, terms); },
                                scratch);
  return bound >= gain;
}

namespace {

// The side state of a line of `reference`'s node, every entry on the right.
void take_node(DistanceLine& sides, const DistanceLine& reference) {
  const auto classes = static_cast<size_t>(reference.class_count);
  sides.capacity = reference.capacity;
  sides.class_count = reference.class_count;
  sides.entropy = reference.entropy;
  sides.class_totals.assign(reference.class_totals.begin(), reference.class_totals.begin() + static_cast<std::ptrdiff_t>(classes));
  sides.left_counts.resize(classes);
  sides.right_counts.resize(classes);
  put_all_right(sides);
}

template <typename Gain>
double bound_of(const DistanceLine& reference, double R, double stop_at, const Gain& gain_of,
                BoundScratch& scratch) {
  const int32_t n = reference.capacity;
  const int32_t classes = reference.class_count;
  double bound = 0.0;
  // The true side state at the current split point; the sides tried are moved away from it
  // and restored at every split point.
  DistanceLine& sides = scratch.sides;
  take_node(sides, reference);
  std::vector<int32_t>& true_left = scratch.true_left;
  std::vector<int32_t>& true_right = scratch.true_right;
  std::vector<int>& direction = scratch.direction;
  true_left.assign(static_cast<size_t>(classes), 0);
  true_right.assign(reference.class_totals.begin(), reference.class_totals.begin() + classes);
  direction.assign(static_cast<size_t>(classes), 0);
  int32_t true_left_size = 0;
  int32_t true_right_size = n;
  int32_t lo = 0;
  int32_t up = 0;
  const DistanceLineEntry* d = reference.entries.data();
  // before[k * classes + c]: entries of class c among entries 0..k-1. Moving the entries of
  // the window one at a time or by their per-class numbers gives the same integer counts and,
  // the sizes being whole numbers, the same sizes.
  std::vector<int32_t>& before = scratch.before;
  before.assign(static_cast<size_t>(n + 1) * classes, 0);
  for (int32_t k = 0; k < n; ++k) {
    for (int32_t c = 0; c < classes; ++c) before[(k + 1) * classes + c] = before[k * classes + c];
    before[(k + 1) * classes + d[k].class_index] += 1;
  }
  const auto between = [&](int32_t c, int32_t from, int32_t to) {  // entries from..to-1
    return to > from ? before[to * classes + c] - before[from * classes + c] : 0;
  };
  for (int32_t i = 0; n > 1 && i <= n - 2; ++i) {
    const int32_t ci = d[i].class_index;
    true_left[ci] += 1;
    true_right[ci] -= 1;
    true_left_size += 1;
    true_right_size -= 1;
    move_to_left(sides, ci);
    for (int32_t c = 0; c < classes; ++c)
      direction[c] = direction_of(sides.left_counts[c], sides.right_counts[c], sides.left_size, sides.right_size);
    while (lo <= i && !(std::fabs(d[lo].distance - d[i].distance) < R)) ++lo;
    while (up < n && std::fabs(d[up].distance - d[i].distance) <= R) ++up;
    // Right-side entries of the window (i+1..up-1) whose class leans left join the left side;
    // left-side entries (lo..i) whose class leans right join the right side.
    for (int32_t c = 0; c < classes; ++c) {
      int32_t moved = 0;
      if (direction[c] == -1) moved = between(c, std::max(lo, i + 1), up);
      if (direction[c] == 1) moved = -between(c, lo, std::min(i + 1, up));
      if (moved == 0) continue;
      sides.left_counts[c] += moved;
      sides.right_counts[c] -= moved;
      sides.left_size += moved;
      sides.right_size -= moved;
    }
    const double g = gain_of(sides);
    if (g > bound) bound = g;
    for (int32_t c = 0; c < classes; ++c) {
      sides.left_counts[c] = true_left[c];
      sides.right_counts[c] = true_right[c];
    }
    sides.left_size = true_left_size;
    sides.right_size = true_right_size;
    if (bound >= stop_at) break;  // the bound only grows: the answer is known
  }
  return bound;
}

}  // namespace

}  // namespace ardel
