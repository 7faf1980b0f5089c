#include "search_matrix/target_order.h"

#include <algorithm>
#include <numeric>

namespace ardel {

std::vector<int32_t> target_order(int32_t series_count, const DistanceLine* best) {
  std::vector<int32_t> order(static_cast<size_t>(series_count));
  const bool usable = best != nullptr && best->count == series_count &&
                      static_cast<int32_t>(best->entries.size()) >= series_count &&
                      best->split.position >= 0 && best->split.position < series_count;
  if (!usable) {
    std::iota(order.begin(), order.end(), 0);
    return order;
  }
  // By nearness to the split: the last on the left, the first on the right, the one before
  // that, ...
  const int32_t split = best->split.position;
  std::vector<int32_t> by_nearness(static_cast<size_t>(series_count));
  int32_t out = 0;
  for (int32_t d = 0; out < series_count; ++d) {
    if (split - d >= 0) by_nearness[out++] = best->entries[split - d].series_index;
    if (split + 1 + d < series_count) by_nearness[out++] = best->entries[split + 1 + d].series_index;
  }
  // Two of the nearest, then one of the farthest, and so on.
  int32_t nearest = 0, farthest = series_count - 1;
  out = 0;
  while (nearest <= farthest) {
    for (int32_t k = 0; k < 2 && nearest <= farthest; ++k) order[out++] = by_nearness[nearest++];
    if (nearest <= farthest) order[out++] = by_nearness[farthest--];
  }
  return order;
}

std::vector<int32_t> check_points(int32_t series_count) {
  std::vector<int32_t> points;
  // Two measured series leave nearly every split reachable: the first check comes after three,
  // the next ones at least two apart, where a check costs about what measuring a series does.
  for (int32_t t = 3; t < series_count; t = std::max(t + 2, t + t / 3)) points.push_back(t);
  return points;
}

}  // namespace ardel
