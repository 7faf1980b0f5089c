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
  reach.margin = reach_margin(node_line.class_count);
  reach.class_totals.assign(node_line.class_totals.begin(),
                            node_line.class_totals.begin() + node_line.class_count);
  reach.x_log_x.resize(static_cast<size_t>(n) + 1);
  reach.x_log_x[0] = 0.0;
  for (int32_t x = 1; x <= n; ++x) reach.x_log_x[x] = x * std::log(static_cast<double>(x));
  reach.size_terms.resize(static_cast<size_t>(n) + 1);
  for (int32_t x = 0; x <= n; ++x) reach.size_terms[x] = reach.x_log_x[x] + reach.x_log_x[n - x];
  return reach;
}

namespace {

// One class's term of W for l of its series on the left.
inline double class_term(const double* x_log_x, int32_t total, int32_t l) {
  return x_log_x[l] + x_log_x[total - l];
}

// The terms of one cut, per class: low with the class's unmeasured series on the right, high
// with them on the left.
struct CutTerms {
  const int32_t* unmeasured;
  const int32_t* open;  // the classes with unmeasured series
  int32_t open_count;
  const double* low;
  const double* high;
};

// Whether a left side of the k measured series before the cut and any of the unmeasured
// series can have W <= limit.
bool cut_can_reach(const GainReach& reach, int32_t k, int32_t unmeasured_total, double limit,
                   const CutTerms& s) {
  const int32_t n = reach.series_count;
  // The cheaper bound: the sizes' term at its smallest over the sizes the cut allows (it is
  // convex and symmetric about n / 2), less each class's term at its largest; the two need
  // not come from one placement.
  const double* size_terms = reach.size_terms.data();
  const double sizes = std::min(size_terms[std::clamp(n / 2, k, k + unmeasured_total)],
                                size_terms[std::clamp((n + 1) / 2, k, k + unmeasured_total)]);
  double classes = 0.0, base = 0.0;
  for (int32_t c = 0; c < reach.class_count; ++c) {
    classes += std::max(s.low[c], s.high[c]);
    base += s.low[c];
  }
  if (sizes - classes > limit) return false;
  if (s.open_count > kCornerClasses) return true;
  // Every corner, in Gray-code order so that each differs from the one before in one class:
  // the unmeasured series of each open class all on the left or all on the right. The running
  // sums take one addition per corner; their rounding, a few hundred ulps of terms below
  // n ln n at most, stays far inside the margin.
  int32_t left = k;
  double gained = 0.0;  // the open classes' cut_terms on the left less those on the right
  if (size_terms[left] - base <= limit) return true;
  for (uint32_t corner = 1; corner < (1u << s.open_count); ++corner) {
    const int b = std::countr_zero(corner);
    const int32_t c = s.open[b];
    if (((corner ^ (corner >> 1)) >> b & 1) != 0) {
      left += s.unmeasured[c];
      gained += s.high[c] - s.low[c];
    } else {
      left -= s.unmeasured[c];
      gained -= s.high[c] - s.low[c];
    }
    if (size_terms[left] - base - gained <= limit) return true;
  }
  return false;
}

}  // namespace

bool can_reach(const GainReach& reach, const int32_t* series, const int32_t* class_of,
               int32_t measured, const int32_t* measured_counts, double gain, int32_t& cut,
               ReachScratch& scratch) {
  const int32_t first = cut;  // tried first when it is a cut of the measured series
  const int32_t C = reach.class_count;
  const double limit = reach.series_count * (reach.entropy - gain + reach.margin);
  if (static_cast<int32_t>(scratch.prefix.size()) < C) {
    scratch.prefix.resize(static_cast<size_t>(C));
    scratch.unmeasured.resize(static_cast<size_t>(C));
    scratch.open.resize(static_cast<size_t>(C));
    scratch.low.resize(static_cast<size_t>(C));
    scratch.high.resize(static_cast<size_t>(C));
  }
  int32_t* const prefix = scratch.prefix.data();
  int32_t* const unmeasured = scratch.unmeasured.data();
  double* const low = scratch.low.data();
  double* const high = scratch.high.data();
  const int32_t* const totals = reach.class_totals.data();
  const double* const x_log_x = reach.x_log_x.data();
  int32_t open_count = 0, unmeasured_total = 0;
  for (int32_t c = 0; c < C; ++c) {
    const int32_t u = totals[c] - measured_counts[c];
    unmeasured[c] = u;
    unmeasured_total += u;
    if (u > 0) scratch.open[open_count++] = c;
  }
  const CutTerms cut_terms{unmeasured, scratch.open.data(), open_count, low, high};
  const auto set_terms = [&](int32_t c) {
    low[c] = class_term(x_log_x, totals[c], prefix[c]);
    high[c] = class_term(x_log_x, totals[c], prefix[c] + unmeasured[c]);
  };
  if (first > 0 && first <= measured) {
    std::fill(prefix, prefix + C, 0);
    for (int32_t k = 0; k < first; ++k) prefix[class_of[series[k]]] += 1;
    for (int32_t c = 0; c < C; ++c) set_terms(c);
    if (cut_can_reach(reach, first, unmeasured_total, limit, cut_terms)) {
      cut = first;
      return true;
    }
  }
  std::fill(prefix, prefix + C, 0);
  for (int32_t c = 0; c < C; ++c) set_terms(c);
  if (cut_can_reach(reach, 0, unmeasured_total, limit, cut_terms)) {
    cut = 0;
    return true;
  }
  for (int32_t k = 0; k < measured; ++k) {
    const int32_t c = class_of[series[k]];
    prefix[c] += 1;
    set_terms(c);
    // Within a run of one class the best lies at one of its ends.
    if (k + 1 < measured && class_of[series[k + 1]] == c) continue;
    if (k + 1 != first && cut_can_reach(reach, k + 1, unmeasured_total, limit, cut_terms)) {
      cut = k + 1;
      return true;
    }
  }
  return false;
}

}  // namespace ardel
