#include "search_matrix/reachable_gain.h"

#include <algorithm>
#include <cmath>

namespace ardel {

GainReach make_gain_reach(const DistanceLine& node_line) {
  GainReach reach;
  reach.series_count = node_line.capacity;
  reach.class_count = node_line.class_count;
  reach.entropy = node_line.entropy;
  reach.class_totals.assign(node_line.class_totals.begin(),
                            node_line.class_totals.begin() + node_line.class_count);
  reach.x_log_x.resize(static_cast<size_t>(reach.series_count) + 1);
  reach.x_log_x[0] = 0.0;
  for (int32_t x = 1; x <= reach.series_count; ++x) reach.x_log_x[x] = x * std::log(static_cast<double>(x));
  return reach;
}

namespace {

// One class's share of W for l of its series on the left.
inline double class_share(const GainReach& reach, int32_t c, int32_t l) {
  return reach.x_log_x[l] + reach.x_log_x[reach.class_totals[c] - l];
}

inline double size_share(const GainReach& reach, int32_t left) {
  return reach.x_log_x[left] + reach.x_log_x[reach.series_count - left];
}

// Whether the left side made of `prefix` (k measured series) and any of the unmeasured
// series can have W <= limit.
bool cut_can_reach(const GainReach& reach, int32_t k, int32_t unmeasured_total, double limit,
                   ReachScratch& s) {
  const int32_t n = reach.series_count;
  // The cheaper bound: the sizes' share at its smallest over the sizes the cut allows, less
  // each class's share at its largest; the two need not come from one placement.
  int32_t balanced = std::clamp(n / 2, k, k + unmeasured_total);
  double sizes = size_share(reach, balanced);
  balanced = std::clamp((n + 1) / 2, k, k + unmeasured_total);
  sizes = std::min(sizes, size_share(reach, balanced));
  double classes = 0.0;
  s.open.clear();
  for (int32_t c = 0; c < reach.class_count; ++c) {
    const int32_t a = s.prefix[c], u = s.unmeasured[c];
    s.low[c] = class_share(reach, c, a);
    s.high[c] = class_share(reach, c, a + u);
    classes += std::max(s.low[c], s.high[c]);
    if (u > 0) s.open.push_back(c);
  }
  if (sizes - classes > limit) return false;
  const auto open = static_cast<int32_t>(s.open.size());
  if (open > kCornerClasses) return true;
  // Every corner: the unmeasured series of each open class all on the left or all on the right.
  double closed = 0.0;
  for (int32_t c = 0; c < reach.class_count; ++c)
    if (s.unmeasured[c] == 0) closed += s.low[c];
  for (uint32_t corner = 0; corner < (1u << open); ++corner) {
    int32_t left = k;
    double shares = closed;
    for (int32_t b = 0; b < open; ++b) {
      const int32_t c = s.open[b];
      if ((corner >> b & 1) != 0) {
        left += s.unmeasured[c];
        shares += s.high[c];
      } else {
        shares += s.low[c];
      }
    }
    if (size_share(reach, left) - shares <= limit) return true;
  }
  return false;
}

}  // namespace

bool can_reach(const GainReach& reach, const int32_t* classes, int32_t measured,
               const int32_t* measured_counts, double gain, ReachScratch& scratch) {
  const int32_t C = reach.class_count;
  const double limit = reach.series_count * (reach.entropy - gain + kReachMargin);
  scratch.prefix.assign(static_cast<size_t>(C), 0);
  scratch.unmeasured.resize(static_cast<size_t>(C));
  scratch.low.resize(static_cast<size_t>(C));
  scratch.high.resize(static_cast<size_t>(C));
  int32_t unmeasured_total = 0;
  for (int32_t c = 0; c < C; ++c) {
    scratch.unmeasured[c] = reach.class_totals[c] - measured_counts[c];
    unmeasured_total += scratch.unmeasured[c];
  }
  if (cut_can_reach(reach, 0, unmeasured_total, limit, scratch)) return true;
  for (int32_t k = 0; k < measured; ++k) {
    scratch.prefix[classes[k]] += 1;
    // Within a run of one class the best lies at one of its ends.
    if (k + 1 < measured && classes[k + 1] == classes[k]) continue;
    if (cut_can_reach(reach, k + 1, unmeasured_total, limit, scratch)) return true;
  }
  return false;
}

}  // namespace ardel
