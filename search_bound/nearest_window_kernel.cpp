// The nearest-window scan of the direct search, compiled once per instruction set (see
// ardel_kernel): the namespace names the set, and nothing here is shared with another variant.
#include <cmath>
#include <cstring>
#include <vector>

#include "search/vector_ops.h"
#include "search_bound/nearest_window.h"

namespace ardel::ARDEL_KERNEL_NAMESPACE {
namespace {

// The squared distance before its square root; <= 0 and not-a-number count as 0, whose root
// is the distance 0 that the plain formula gives them.
[[gnu::always_inline]] inline double squared(double dot, const CandidateTerms& c, double mean,
                                             double deviation) {
  const double r = (dot - c.length_times_mean * mean) / (c.length_times_deviation * deviation);
  const double d = (1 - r) * c.twice_length;
  return d > 0 ? d : 0.0;
}

// Squared distances of W consecutive windows from their dot products, lane by lane the same
// operations as `squared`.
template <typename V>
[[gnu::always_inline]] inline void squared_block(const double* dots, const CandidateTerms& c,
                                                 const double* mean, const double* deviation,
                                                 double* out) {
  const V r = (load<V>(dots) - broadcast<V>(c.length_times_mean) * load<V>(mean)) /
              (broadcast<V>(c.length_times_deviation) * load<V>(deviation));
  const V d = (broadcast<V>(1.0) - r) * broadcast<V>(c.twice_length);
  const V zero = broadcast<V>(0.0);
  const V kept = d > zero ? d : zero;
  std::memcpy(out, &kept, sizeof kept);
}

// The raw distance squared (raw_squared_distance) of W consecutive windows, lane by lane its
// operations; its shift term only where the two series are held at different offsets (an
// exact 0 otherwise, which leaves the sum as it is).
template <typename V>
[[gnu::always_inline]] inline void raw_squared_block(const double* dots, const LengthPoint& point, int32_t k,
                                                     double* out) {
  const TargetWindows& target = point.target;
  const V d0 = (broadcast<V>(point.raw.squares) + load<V>(target.squares + k)) - broadcast<V>(2.0) * load<V>(dots);
  V d = d0;
  if (target.shift != 0.0) {
    const V shift = broadcast<V>(target.shift);
    d = d0 + shift * (broadcast<V>(2.0) * (broadcast<V>(point.raw.sum) - load<V>(target.sum + k)) +
                      broadcast<V>(static_cast<double>(point.length)) * shift);
  }
  const V zero = broadcast<V>(0.0);
  const V kept = d > zero ? d : zero;
  std::memcpy(out, &kept, sizeof kept);
}

[[gnu::always_inline]] inline double raw_squared(double dot, const LengthPoint& point, int32_t k) {
  const TargetWindows& target = point.target;
  return raw_squared_distance(dot, static_cast<double>(point.length), point.raw,
                              RawWindow{target.sum[k], target.squares[k]}, target.shift);
}

// Whether any of the W values is below `limit`.
template <typename V>
[[gnu::always_inline]] inline bool any_below(const double* values, double limit) {
  constexpr int W = sizeof(V) / sizeof(double);
  const auto below = load<V>(values) < broadcast<V>(limit);
  bool any = false;
  for (int w = 0; w < W; ++w) any |= below[w] != 0;
  return any;
}

// The plain rule, window by window in order: a window wins only if its distance is strictly
// smaller. The root is taken only when the squared distance is smaller than the best one's,
// which the root's monotonicity makes a necessary condition.
struct Tracker {
  double best = kNoMatchDistance;
  double best_squared = INFINITY;
  int32_t position = -1;
  [[gnu::always_inline]] void offer(double squared_distance, int32_t k) {
    if (squared_distance < best_squared) {
      const double d = std::sqrt(squared_distance);
      if (d < best) {
        best = d;
        best_squared = squared_distance;
        position = k;
      }
    }
  }
};

// One block of A*W target windows from k0 over every length its first window reaches: lane w
// sums a[t] * b[k0 + w + t] for t = 0, 1, ... in that order, like dot_product, and is read at
// each length. Several chains keep the arithmetic ports busy through each addition's latency.
template <typename V, int A>
[[gnu::always_inline]] inline void scan_block(const double* a, const LengthPoint* points,
                                              int32_t last, int32_t k0, Tracker* trackers) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  constexpr int32_t kBlock = A * W;
  const double* b = points[0].target.values + k0;
  V s[A];
#pragma GCC unroll 8
  for (int u = 0; u < A; ++u) s[u] = broadcast<V>(0.0);
  double dots[kBlock];
  double d2[kBlock];
  int32_t t = 0;
  for (int32_t i = 0; i <= last; ++i) {
    const LengthPoint& point = points[i];
    for (; t < point.length; ++t) {
      const V x = broadcast<V>(a[t]);
      const double* y = b + t;
#pragma GCC unroll 8
      for (int u = 0; u < A; ++u) s[u] += x * load<V>(y + u * W);
    }
#pragma GCC unroll 8
    for (int u = 0; u < A; ++u) std::memcpy(dots + u * W, &s[u], sizeof(V));
    // Lanes past the last window of this length read the padding; they are not offered.
    const int32_t valid = point.target.windows - k0;
    const int32_t count = valid < kBlock ? valid : kBlock;
    const double* mean = point.target.mean + k0;
    const double* deviation = point.target.deviation + k0;
    Tracker& tracker = trackers[i];
    int32_t w = 0;
    if (point.distance == ShapeletDistance::raw) {
      for (; w + W <= count; w += W) {
        raw_squared_block<V>(dots + w, point, k0 + w, d2 + w);
        if (any_below<V>(d2 + w, tracker.best_squared))
          for (int32_t v = w; v < w + W; ++v) tracker.offer(d2[v], k0 + v);
      }
      for (; w < count; ++w) tracker.offer(raw_squared(dots[w], point, k0 + w), k0 + w);
      continue;
    }
    for (; w + W <= count; w += W) {
      squared_block<V>(dots + w, point.terms, mean + w, deviation + w, d2 + w);
      // Most vectors hold no window below the best: one comparison passes them over. Lanes
      // that pass are offered one by one in order, as the plain rule takes them.
      if (any_below<V>(d2 + w, tracker.best_squared))
        for (int32_t v = w; v < w + W; ++v) tracker.offer(d2[v], k0 + v);
    }
    for (; w < count; ++w) tracker.offer(squared(dots[w], point.terms, mean[w], deviation[w]), k0 + w);
  }
}

// The whole scan for vectors of type V; compiled once per instruction set below.
template <typename V>
[[gnu::always_inline]] inline void scan(const double* a, const LengthPoint* points, int32_t count,
                                        BestMatch* out, Tracker* trackers) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  constexpr int32_t kBlock = 8 * W;
  for (int32_t i = 0; i < count; ++i) trackers[i] = Tracker{};
  const int32_t first_windows = count > 0 ? points[0].target.windows : 0;
  int32_t last = count - 1;
  for (int32_t k0 = 0; k0 < first_windows; k0 += kBlock) {
    // The longest length whose windows still include k0; windows shrink as lengths grow.
    while (last >= 0 && points[last].target.windows <= k0) --last;
    if (first_windows - k0 > kBlock / 2) {
      scan_block<V, 8>(a, points, last, k0, trackers);
    } else {
      scan_block<V, 4>(a, points, last, k0, trackers);
    }
  }
  for (int32_t i = 0; i < count; ++i) out[i] = {trackers[i].best, trackers[i].position};
}

}  // namespace

void nearest_windows(const double* a, const LengthPoint* points, int32_t count, BestMatch* out) {
  constexpr int32_t kOnStack = 64;
  if (count <= kOnStack) {
    Tracker trackers[kOnStack];
    scan<Vec4>(a, points, count, out, trackers);
  } else {
    std::vector<Tracker> trackers(static_cast<size_t>(count));
    scan<Vec4>(a, points, count, out, trackers.data());
  }
}

}  // namespace ardel::ARDEL_KERNEL_NAMESPACE
