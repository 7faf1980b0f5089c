#include "search_matrix/reachable_gain.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ardel {

GainReach make_gain_reach(const DistanceLine& node_line) {
  GainReach reach;
  const int32_t n = node_line.capacity;
  reach.series_count = n;
  reach.class_count = node_line.class_count;
  reach.entropy = node_line.entropy;
  reach.class_totals.assign(node_line.class_totals.begin(),
                            node_line.class_totals.begin() + node_line.class_count);
  reach.x_log_x.resize(static_cast<size_t>(n) + 1);
  reach.x_log_x[0] = 0.0;
  for (int32_t x = 1; x <= n; ++x) reach.x_log_x[x] = x * std::log(static_cast<double>(x));
  reach.size_share.resize(static_cast<size_t>(n) + 1);
  for (int32_t x = 0; x <= n; ++x) reach.size_share[x] = reach.x_log_x[x] + reach.x_log_x[n - x];
  return reach;
}

namespace {

// One class's share of W for l of its series on the left.
inline double class_share(const GainReach& reach, int32_t c, int32_t l) {
  return reach.x_log_x[l] + reach.x_log_x[reach.class_totals[c] - l];
}

// Whether a left side of the k measured series before the cut and any of the unmeasured
// series can have W <= limit; the scratch holds each class's shares for the cut.
bool cut_can_reach(const GainReach& reach, int32_t k, int32_t unmeasured_total, double limit,
                   const ReachScratch& s) {
  const int32_t n = reach.series_count;
  // The cheaper bound: the sizes' share at its smallest over the sizes the cut allows (it is
  // convex and symmetric about n / 2), less each class's share at its largest; the two need
  // not come from one placement.
  const double* size_share = reach.size_share.data();
  const double sizes = std::min(size_share[std::clamp(n / 2, k, k + unmeasured_total)],
                                size_share[std::clamp((n + 1) / 2, k, k + unmeasured_total)]);
  double classes = 0.0, base = 0.0;
  for (int32_t c = 0; c < reach.class_count; ++c) {
    classes += std::max(s.low[c], s.high[c]);
    base += s.low[c];
  }
  if (sizes - classes > limit) return false;
  const auto open = static_cast<int32_t>(s.open.size());
  if (open > kCornerClasses) return true;
  // Every corner, in Gray-code order so that each differs from the one before in one class:
  // the unmeasured series of each open class all on the left or all on the right. The running
  // sums take one addition per corner; their rounding, a few hundred ulps of terms below
  // n ln n at most, stays far inside the margin.
  int32_t left = k;
  double gained = 0.0;  // the open classes' shares on the left less those on the right
  if (size_share[left] - base <= limit) return true;
  for (uint32_t corner = 1; corner < (1u << open); ++corner) {
    const int b = std::countr_zero(corner);
    const int32_t c = s.open[b];
    if (((corner ^ (corner >> 1)) >> b & 1) != 0) {
      left += s.unmeasured[c];
      gained += s.high[c] - s.low[c];
    } else {
      left -= s.unmeasured[c];
      gained -= s.high[c] - s.low[c];
    }
    if (size_share[left] - base - gained <= limit) return true;
  }
  return false;
}

}  // namespace

bool can_reach(const GainReach& reach, const int32_t* series, const int32_t* class_of,
               int32_t measured, const int32_t* measured_counts, double gain, int32_t hint,
               int32_t& reached, ReachScratch& scratch) {
  const int32_t C = reach.class_count;
  const double limit = reach.series_count * (reach.entropy - gain + kReachMargin);
  scratch.prefix.assign(static_cast<size_t>(C), 0);
  scratch.unmeasured.resize(static_cast<size_t>(C));
  scratch.low.resize(static_cast<size_t>(C));
  scratch.high.resize(static_cast<size_t>(C));
  scratch.open.clear();
  int32_t unmeasured_total = 0;
  for (int32_t c = 0; c < C; ++c) {
    const int32_t u = reach.class_totals[c] - measured_counts[c];
    scratch.unmeasured[c] = u;
    unmeasured_total += u;
    if (u > 0) scratch.open.push_back(c);
  }
  const auto set_shares = [&](int32_t c) {
    scratch.low[c] = class_share(reach, c, scratch.prefix[c]);
    scratch.high[c] = class_share(reach, c, scratch.prefix[c] + scratch.unmeasured[c]);
  };
  if (hint >= 0 && hint <= measured) {
    for (int32_t k = 0; k < hint; ++k) scratch.prefix[class_of[series[k]]] += 1;
    for (int32_t c = 0; c < C; ++c) set_shares(c);
    if (cut_can_reach(reach, hint, unmeasured_total, limit, scratch)) {
      reached = hint;
      return true;
    }
    std::fill(scratch.prefix.begin(), scratch.prefix.end(), 0);
  }
  for (int32_t c = 0; c < C; ++c) set_shares(c);
  if (hint != 0 && cut_can_reach(reach, 0, unmeasured_total, limit, scratch)) {
    reached = 0;
    return true;
  }
  for (int32_t k = 0; k < measured; ++k) {
    const int32_t c = class_of[series[k]];
    scratch.prefix[c] += 1;
    set_shares(c);
    // Within a run of one class the best lies at one of its ends.
    if (k + 1 < measured && class_of[series[k + 1]] == c) continue;
    if (k + 1 != hint && cut_can_reach(reach, k + 1, unmeasured_total, limit, scratch)) {
      reached = k + 1;
      return true;
    }
  }
  return false;
}

}  // namespace ardel
