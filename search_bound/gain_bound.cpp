#include "search_bound/gain_bound.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/split_scoring.h"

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

}  // namespace

double gain_bound(DistanceLine& reference, double R) {
  const int32_t n = reference.capacity;
  const int32_t classes = reference.class_count;
  double bound = 0.0;
  // The true side state at the current split point; the reference's side fields are moved
  // away from it and restored at every split point.
  std::vector<int32_t> true_left(static_cast<size_t>(classes), 0);
  std::vector<int32_t> true_right(reference.class_totals.begin(),
                                  reference.class_totals.begin() + classes);
  std::vector<int> direction(static_cast<size_t>(classes), 0);
  put_all_right(reference);
  int32_t true_left_size = 0;
  int32_t true_right_size = n;
  int32_t lo = 0;
  int32_t up = 0;
  const DistanceLineEntry* d = reference.entries.data();
  for (int32_t i = 0; n > 1 && i <= n - 2; ++i) {
    const int32_t ci = d[i].class_index;
    true_left[ci] += 1;
    true_right[ci] -= 1;
    true_left_size += 1;
    true_right_size -= 1;
    move_to_left(reference, ci);
    for (int32_t c = 0; c < classes; ++c)
      direction[c] = direction_of(reference.left_counts[c], reference.right_counts[c],
                                  reference.left_size, reference.right_size);
    while (lo <= i && !(std::fabs(d[lo].distance - d[i].distance) < R)) ++lo;
    while (up < n && std::fabs(d[up].distance - d[i].distance) <= R) ++up;
    for (int32_t k = lo; k < up; ++k) {
      const int32_t c = d[k].class_index;
      if (direction[c] == -1 && k > i) {
        move_to_left(reference, c);
      } else if (direction[c] == 1 && k <= i) {
        move_to_right(reference, c);
      }
    }
    const double g = information_gain(reference);
    if (g > bound) bound = g;
    for (int32_t c = 0; c < classes; ++c) {
      reference.left_counts[c] = true_left[c];
      reference.right_counts[c] = true_right[c];
    }
    reference.left_size = true_left_size;
    reference.right_size = true_right_size;
  }
  reference.gain = bound;
  return bound;
}

}  // namespace ardel
