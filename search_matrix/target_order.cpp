#include "search_matrix/target_order.h"

#include <algorithm>
#include <numeric>

namespace ardel {

std::vector<int32_t> target_order(int32_t series_count, const DistanceLine* best) {
  std::vector<int32_t> order(static_cast<size_t>(series_count));
  const bool usable = best != nullptr && best->count == series_count &&
                      static_cast<int32_t>(best->entries.size()) >= series_count &&
                      best->split_position >= 0 && best->split_position < series_count;
  if (!usable) {
    std::iota(order.begin(), order.end(), 0);
    return order;
  }
  const int32_t split = best->split_position;
  int32_t out = 0;
  for (int32_t d = 0; out < series_count; ++d) {
    if (split - d >= 0) order[out++] = best->entries[split - d].series_index;
    if (split + 1 + d < series_count) order[out++] = best->entries[split + 1 + d].series_index;
  }
  return order;
}

std::vector<int32_t> check_points(int32_t series_count) {
  std::vector<int32_t> points;
  // Two measured series leave nearly every split reachable: the first check comes after three.
  for (int32_t t = 3; t < series_count; t = std::max(t + 1, t + t / 3)) points.push_back(t);
  return points;
}

}  // namespace ardel
