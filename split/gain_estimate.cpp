#include "split/gain_estimate.h"

#include <cmath>

namespace ardel {

SideSums all_right_sums(const DistanceLine& line, const EntropyTerms& terms) {
  SideSums sums;
  for (int32_t c = 0; c < line.class_count; ++c) sums.right += terms.x_log_x(line.class_totals[c]);
  return sums;
}

double gain_estimate_margin(int32_t capacity, int32_t class_count) {
  // Together the estimate and the worked-out gain lie within 2u (n + C + 14)(ln n + 1) of the
  // exact gain of the same sides, u the unit roundoff 2^-53; 2^-49 = 16u makes the margin eight
  // times that.
  const double n = static_cast<double>(capacity);
  return std::ldexp((n + static_cast<double>(class_count) + 16.0) * (std::log(n) + 2.0), -49);
}

}  // namespace ardel
