#include "search_bound/nearest_window.h"

#include <cmath>
#include <cstring>

namespace ardel {
namespace {

constexpr double kNoMatch = 9999999999999.99;

typedef double Vec4 __attribute__((vector_size(32)));

template <typename V>
[[gnu::always_inline]] inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Subtracting +0.0 changes no value, -0.0 included, so this is a plain broadcast.
template <typename V>
[[gnu::always_inline]] inline V broadcast(double x) {
  return x - V{};
}

// Dot products of `a` with the windows of `b` that start at 0 .. A*W - 1, A accumulators of W
// lanes: lane w sums a[t] * b[w + t] for t = 0, 1, ..., L - 1 in that order, like dot_product.
// Several chains keep the arithmetic ports busy through the latency of each addition.
template <typename V, int A>
[[gnu::always_inline]] inline void block_dots(const double* a, int32_t L, const double* b,
                                              double* dots) {
  constexpr int W = sizeof(V) / sizeof(double);
  V s[A];
#pragma GCC unroll 8
  for (int u = 0; u < A; ++u) s[u] = broadcast<V>(0.0);
  for (int32_t t = 0; t < L; ++t) {
    const V x = broadcast<V>(a[t]);
    const double* y = b + t;
#pragma GCC unroll 8
    for (int u = 0; u < A; ++u) s[u] += x * load<V>(y + u * W);
  }
#pragma GCC unroll 8
  for (int u = 0; u < A; ++u) std::memcpy(dots + u * W, &s[u], sizeof(V));
}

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

// The plain rule, window by window in order: a window wins only if its distance is strictly
// smaller. The root is taken only when the squared distance is smaller than the best one's,
// which the root's monotonicity makes a necessary condition.
struct Tracker {
  double best = kNoMatch;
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

// The whole scan with A accumulators of type V; compiled once per instruction set below.
template <typename V, int A>
[[gnu::always_inline]] inline BestMatch scan(const double* a, int32_t L, const CandidateTerms& terms,
                                             const TargetWindows& target) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  constexpr int32_t kBlock = A * W;
  Tracker tracker;
  const double* b = target.values;
  const int32_t windows = target.windows;
  double dots[kBlock];
  double d2[kBlock];
  // Full blocks, then one narrower block over the rest: the padding after the target's values
  // makes the windows past its end readable, and they are not offered.
  for (int32_t k = 0; k < windows; k += kBlock) {
    const int32_t rest = windows - k;
    if (rest > kBlock / 2) {
      block_dots<V, A>(a, L, b + k, dots);
    } else if (rest > kBlock / 4) {
      block_dots<V, A / 2>(a, L, b + k, dots);
    } else {
      block_dots<V, A / 4>(a, L, b + k, dots);
    }
    const int32_t count = rest < kBlock ? rest : kBlock;
    int32_t w = 0;
    for (; w + W <= count; w += W)
      squared_block<V>(dots + w, terms, target.mean + k + w, target.deviation + k + w, d2 + w);
    for (; w < count; ++w) d2[w] = squared(dots[w], terms, target.mean[k + w], target.deviation[k + w]);
    for (w = 0; w < count; ++w) tracker.offer(d2[w], k + w);
  }
  return {tracker.best, tracker.position};
}

[[gnu::target("avx2")]] BestMatch scan_avx2(const double* a, int32_t L,
                                            const CandidateTerms& terms,
                                            const TargetWindows& target) {
  return scan<Vec4, 8>(a, L, terms, target);
}

BestMatch scan_baseline(const double* a, int32_t L, const CandidateTerms& terms,
                        const TargetWindows& target) {
  return scan<Vec4, 8>(a, L, terms, target);
}

using Scan = BestMatch (*)(const double*, int32_t, const CandidateTerms&, const TargetWindows&);

Scan choose_scan() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return scan_avx2;
  return scan_baseline;
}

}  // namespace

BestMatch nearest_window(const double* a, int32_t L, const CandidateTerms& terms,
                         const TargetWindows& target) {
  // Every variant gives the same bits: lanes only change how many sums run side by side.
  static const Scan chosen = choose_scan();
  return chosen(a, L, terms, target);
}

void reference_dots(const double* a, int32_t L, const double* b, const int32_t* starts,
                    double* dots) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
  const double *b0 = b + starts[0], *b1 = b + starts[1], *b2 = b + starts[2],
               *b3 = b + starts[3], *b4 = b + starts[4];
  for (int32_t t = 0; t < L; ++t) {
    s0 += a[t] * b0[t];
    s1 += a[t] * b1[t];
    s2 += a[t] * b2[t];
    s3 += a[t] * b3[t];
    s4 += a[t] * b4[t];
  }
  dots[0] = s0;
  dots[1] = s1;
  dots[2] = s2;
  dots[3] = s3;
  dots[4] = s4;
}

}  // namespace ardel
