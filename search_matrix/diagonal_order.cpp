/*
 * Works out the scan order in two sweeps that move outward from diagonal 0, testing both signs
 * against the range at each distance.
 */
#include "search_matrix/diagonal_order.h"

#include <algorithm>

namespace ardel {

std::vector<DiagonalUnit> diagonal_order(int32_t lowest, int32_t highest, int32_t step) {
  std::vector<DiagonalUnit> order;
  const auto in_range = [&](int32_t diagonal) { return diagonal >= lowest && diagonal <= highest; };
  const int32_t reach = std::max(-lowest, highest);
  for (int32_t d = 0; d <= reach; d += step) {
    if (in_range(d)) order.push_back(DiagonalUnit{d, 1, 1});
    if (d > 0 && in_range(-d)) order.push_back(DiagonalUnit{-d, -1, 1});
  }
  for (int32_t d = 1; d <= reach; d += step) {
    for (const int32_t direction : {1, -1}) {
      const int32_t first = direction * d, last = direction * (d + step - 2);
      if (in_range(first) && in_range(last)) {
        order.push_back(DiagonalUnit{first, direction, step - 1});
        continue;
      }
      // With the range -3 to 7 and step 5, the run 1 to 4 went in whole above, while -1 to -4
      // becomes the single diagonals -1, -2 and -3, and 6 to 9 becomes 6 and 7.
      for (int32_t k = 0; k < step - 1; ++k) {
        const int32_t diagonal = first + direction * k;
        if (in_range(diagonal)) order.push_back(DiagonalUnit{diagonal, direction, 1});
      }
    }
  }
  return order;
}

}  // namespace ardel
