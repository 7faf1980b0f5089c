// The diagonal scan of the matrix search, compiled once per instruction set (see
// ardel_kernel): the namespace names the set, the compiler's flags pick the instructions, and
// nothing here is shared with another variant.

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include "search/vector_ops.h"
#include "search_matrix/diagonal_scan.h"

namespace ardel::ARDEL_KERNEL_NAMESPACE {
namespace {

using ardel::broadcast;
using ardel::load;
using ardel::store;
using ardel::Vec4;

template <typename M>
[[gnu::always_inline]] inline int lane_bits(M mask) {
#ifdef __AVX2__
  __m256d bits;
  std::memcpy(&bits, &mask, sizeof bits);
  return _mm256_movemask_pd(bits);
#else
  int bits = 0;
  for (size_t w = 0; w < sizeof(M) / sizeof(mask[0]); ++w) bits |= (mask[w] != 0) << w;
  return bits;
#endif
}

template <typename V>
[[gnu::always_inline]] inline V root_of(V x) {
#ifdef __AVX2__
  __m256d bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = _mm256_sqrt_pd(bits);
  std::memcpy(&x, &bits, sizeof x);
#else
  for (size_t w = 0; w < sizeof(V) / sizeof(double); ++w) x[w] = std::sqrt(x[w]);
#endif
  return x;
}

// Everything one length's scan of one diagonal reads, in local restrict pointers: the stores
// to the trackers cannot then be taken to change them.
struct Run {
  const double* __restrict s;  // sums by candidate row, s[-1] the zero
  const double* __restrict lm;
  const double* __restrict ld;
  const double* __restrict mean;  // by candidate start: the target window is start + delta
  const double* __restrict deviation;
  double* __restrict best;
  double* __restrict best_squared;
  int32_t* __restrict position;
  double* __restrict reject_scale;
  int32_t L;
  int32_t delta;
  double twice_length;
  // The raw distance's terms: the candidate windows' sums and sums of squares by start, the
  // target windows' by candidate start (the target window is start + delta), the shift.
  const double* __restrict candidate_sum;
  const double* __restrict candidate_squares;
  const double* __restrict target_sum;
  const double* __restrict target_squares;
  double shift;
};

// The numerators of W pairs from candidate start i: dot - L * mean * mean.
template <typename V>
[[gnu::always_inline]] inline V numerator_of(const Run& run, int32_t i) {
  const V dot = load<V>(run.s + i + run.L - 1) - load<V>(run.s + i - 1);
  return dot - load<V>(run.lm + i) * load<V>(run.mean + i);
}

template <typename V, bool kPartial>
void exact_pairs(const Run& run, int32_t i, int32_t valid);

typedef int32_t Positions __attribute__((vector_size(4 * sizeof(int32_t))));

// W pairs from candidate start i; lanes at and past `valid` are left alone.
//
// A pair is passed over before its division when its numerator lies below the start's
// reject_scale times the target deviation (see rejection_threshold); without plain_range the
// test also asks for a plainly normal positive denominator, else the pair takes the exact path.
template <typename V, bool kPartial, bool kPlainRange>
[[gnu::always_inline]] inline void scan_pairs(const Run& run, int32_t i, int32_t valid) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  const V target_deviation = load<V>(run.deviation + i);
  const V numerator = numerator_of<V>(run, i);
  auto rejected = numerator < load<V>(run.reject_scale + i) * target_deviation;
  if constexpr (!kPlainRange) {
    const V denominator = load<V>(run.ld + i) * target_deviation;
    rejected &= (denominator > broadcast<V>(1e-300)) & (denominator < broadcast<V>(1e300));
  }
  if constexpr (kPartial) {
    V lane;
    for (int32_t w = 0; w < W; ++w) lane[w] = w;
    rejected |= broadcast<V>(static_cast<double>(valid)) <= lane;
  }
  if (lane_bits(rejected) == (1 << W) - 1) return;
  exact_pairs<V, kPartial>(run, i, valid);
}

// The pairs of distances `root` (squared: `squared`) from candidate start i that beat their
// start's best so far, kept. The smallest distance wins, and of equal distances the earliest
// window, whatever order the diagonals come in: the result of the plain left-to-right rule.
// Lane by lane, with no branch: the lanes that do not win store what they held. `limit_of`
// gives the new reject_scale of every lane, asked only when some lane wins.
template <typename V, bool kPartial, typename Limit>
[[gnu::always_inline]] inline void keep_winners(const Run& run, int32_t i, int32_t valid, V root, V squared,
                                                Limit limit_of) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  const V current = load<V>(run.best + i);
  static_assert(W == 4);
  using Mask = decltype(root < current);
  Positions window, held;
  for (int32_t w = 0; w < W; ++w) window[w] = i + w + run.delta;
  std::memcpy(&held, run.position + i, sizeof held);
  const Mask earlier = __builtin_convertvector(window < held, Mask);
  Mask wins = (root < current) | ((root == current) & earlier);
  if constexpr (kPartial) {
    V lane;
    for (int32_t w = 0; w < W; ++w) lane[w] = w;
    wins &= broadcast<V>(static_cast<double>(valid)) > lane;
  }
  if (lane_bits(wins) == 0) return;
  const V limit = limit_of();
  store(run.best + i, wins ? root : current);
  store(run.best_squared + i, wins ? squared : load<V>(run.best_squared + i));
  store(run.reject_scale + i, wins ? limit : load<V>(run.reject_scale + i));
  const Positions taken = __builtin_convertvector(wins, Positions) ? window : held;
  std::memcpy(run.position + i, &taken, sizeof taken);
}

// The pairs that were not passed over, out of line: the scan's loop then keeps its pointers in
// registers, and most vectors never come here.
template <typename V, bool kPartial>
[[gnu::noinline]] void exact_pairs(const Run& run, int32_t i, int32_t valid) {
  const V target_deviation = load<V>(run.deviation + i);
  const V numerator = numerator_of<V>(run, i);
  // The plain formula: normalised_distance before its root, <= 0 and not-a-number as 0.
  const V denominator = load<V>(run.ld + i) * target_deviation;
  const V r = numerator / denominator;
  const V d = (broadcast<V>(1.0) - r) * broadcast<V>(run.twice_length);
  const V squared = d > broadcast<V>(0.0) ? d : broadcast<V>(0.0);
  keep_winners<V, kPartial>(run, i, valid, root_of(squared), squared, [&] {
    // The new thresholds of all lanes at once (rejection_threshold lane by lane; every squared
    // distance here is finite), kept only in the lanes that win.
    const V c = broadcast<V>(1.0) - squared / broadcast<V>(run.twice_length);
    const V magnitude = c < broadcast<V>(0.0) ? -c : c;
    return (c - broadcast<V>(1e-9) * (broadcast<V>(1.0) + magnitude)) * load<V>(run.ld + i);
  });
}

// The squared raw distances of W pairs from candidate start i: raw_squared_distance lane by
// lane, its shift term only where the two series are held at different offsets (an exact 0
// otherwise, which leaves the sum as it is).
template <typename V, bool kShifted>
[[gnu::always_inline]] inline V raw_squared_of(const Run& run, int32_t i) {
  const V dot = load<V>(run.s + i + run.L - 1) - load<V>(run.s + i - 1);
  const V d0 = (load<V>(run.candidate_squares + i) + load<V>(run.target_squares + i)) - broadcast<V>(2.0) * dot;
  V d = d0;
  if constexpr (kShifted) {
    const V shift = broadcast<V>(run.shift);
    d = d0 + shift * (broadcast<V>(2.0) * (load<V>(run.candidate_sum + i) - load<V>(run.target_sum + i)) +
                      broadcast<V>(static_cast<double>(run.L)) * shift);
  }
  return d > broadcast<V>(0.0) ? d : broadcast<V>(0.0);
}

// W pairs of the raw distance from candidate start i; lanes at and past `valid` are left
// alone. A pair whose squared distance lies above the start's limit (raw_rejection_limit) is
// passed over before its root.
template <typename V, bool kPartial, bool kShifted>
[[gnu::always_inline]] inline void raw_pairs(const Run& run, int32_t i, int32_t valid) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  const V squared = raw_squared_of<V, kShifted>(run, i);
  auto rejected = squared > load<V>(run.reject_scale + i);
  if constexpr (kPartial) {
    V lane;
    for (int32_t w = 0; w < W; ++w) lane[w] = w;
    rejected |= broadcast<V>(static_cast<double>(valid)) <= lane;
  }
  if (lane_bits(rejected) == (1 << W) - 1) return;
  keep_winners<V, kPartial>(run, i, valid, root_of(squared), squared,
                            [&] { return squared * broadcast<V>(1 + 1e-12); });  // raw_rejection_limit
}

template <typename V, bool kShifted>
[[gnu::always_inline]] inline void raw_vector(const Run& run, int32_t i, int32_t valid) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  if (valid == W) raw_pairs<V, false, kShifted>(run, i, W);
  else raw_pairs<V, true, kShifted>(run, i, valid);
}

// One length's scan of one diagonal by the raw distance: every start, or the listed blocks
// (see scan_length).
template <typename V, bool kShifted>
[[gnu::noinline]] void raw_scan(const Run& run, const DiagonalLength& length, int32_t i_begin, int32_t i_end) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  if (length.blocks == nullptr) {
    int32_t i = i_begin;
    for (; i + W <= i_end; i += W) raw_pairs<V, false, kShifted>(run, i, W);
    if (i < i_end) raw_vector<V, kShifted>(run, i, i_end - i);
    return;
  }
  const int32_t* blocks = length.blocks;
  int32_t k = length.first_block[i_begin];
  if (k > 0 && blocks[k - 1] * W + W > i_begin) raw_vector<V, kShifted>(run, i_begin, std::min(W, i_end - i_begin));
  const int32_t whole_end = std::max(k, length.first_block[std::max(0, i_end - W + 1)]);
  for (; k < whole_end; ++k) raw_pairs<V, false, kShifted>(run, blocks[k] * W, W);
  if (k < length.block_count && blocks[k] * W < i_end) raw_vector<V, kShifted>(run, blocks[k] * W, i_end - blocks[k] * W);
}

// The pairs from candidate start i, at most W of them: `valid`.
template <typename V>
[[gnu::always_inline]] inline void scan_vector(const Run& run, bool plain_range, int32_t i, int32_t valid) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  if (plain_range) {
    if (valid == W) scan_pairs<V, false, true>(run, i, W);
    else scan_pairs<V, true, true>(run, i, valid);
  } else {
    if (valid == W) scan_pairs<V, false, false>(run, i, W);
    else scan_pairs<V, true, false>(run, i, valid);
  }
}

// Whole vectors from the starts of blocks[from..to).
template <typename V>
[[gnu::always_inline]] inline void scan_blocks(const Run& run, bool plain_range, const int32_t* blocks,
                                               int32_t from, int32_t to) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  if (plain_range) {
    for (int32_t k = from; k < to; ++k) scan_pairs<V, false, true>(run, blocks[k] * W, W);
  } else {
    for (int32_t k = from; k < to; ++k) scan_pairs<V, false, false>(run, blocks[k] * W, W);
  }
}

template <typename V>
[[gnu::always_inline]] inline void scan_length(const CrossProductTable& table,
                                               const DiagonalLength& length) {
  constexpr int32_t W = sizeof(V) / sizeof(double);
  const int32_t delta = table.diagonal;
  const int32_t i_begin = delta < 0 ? -delta : 0;
  const int32_t by_target = length.target_windows - delta;
  const int32_t i_end = length.starts < by_target ? length.starts : by_target;
  if (i_end <= i_begin) return;
  const Run run{table.sums() - table.first_row,
                length.candidate.length_times_mean,
                length.candidate.length_times_deviation,
                length.target_mean + delta,
                length.target_deviation + delta,
                length.trackers.best,
                length.trackers.best_squared,
                length.trackers.position,
                length.trackers.reject_scale,
                length.length,
                delta,
                length.candidate.twice_length,
                length.candidate.sum,
                length.candidate.squares,
                length.raw.sum == nullptr ? nullptr : length.raw.sum + delta,
                length.raw.squares == nullptr ? nullptr : length.raw.squares + delta,
                length.raw.shift};
  static_assert(kStartBlock == W);
  if (length.distance == ShapeletDistance::raw) {
    if (length.raw.shift == 0.0) raw_scan<V, false>(run, length, i_begin, i_end);
    else raw_scan<V, true>(run, length, i_begin, i_end);
    return;
  }
  if (length.blocks == nullptr) {
    int32_t i = i_begin;
    if (length.plain_range) {
      for (; i + W <= i_end; i += W) scan_pairs<V, false, true>(run, i, W);
    } else {
      for (; i + W <= i_end; i += W) scan_pairs<V, false, false>(run, i, W);
    }
    if (i < i_end) scan_vector<V>(run, length.plain_range, i, i_end - i);
    return;
  }
  // The block that holds i_begin but begins before it is scanned from i_begin on: its earlier
  // starts have no pair on this diagonal. That vector may run on into the next blocks, and a
  // pair offered twice changes nothing.
  const int32_t* blocks = length.blocks;
  int32_t k = length.first_block[i_begin];
  if (k > 0 && blocks[k - 1] * W + W > i_begin)
    scan_vector<V>(run, length.plain_range, i_begin, std::min(W, i_end - i_begin));
  // The blocks that end by i_end whole, then the one that i_end cuts.
  const int32_t whole_end = std::max(k, length.first_block[std::max(0, i_end - W + 1)]);
  scan_blocks<V>(run, length.plain_range, blocks, k, whole_end);
  k = whole_end;
  if (k < length.block_count && blocks[k] * W < i_end)
    scan_vector<V>(run, length.plain_range, blocks[k] * W, i_end - blocks[k] * W);
}

template <typename V>
[[gnu::always_inline]] inline void scan(const CrossProductTable* tables, int32_t table_count,
                                        const DiagonalLength* lengths, int32_t count) {
  for (int32_t g = 0; g < count; ++g)
    for (int32_t k = 0; k < table_count; ++k) scan_length<V>(tables[k], lengths[g]);
}

// Q runs of four neighbouring diagonals, filled side by side (see fill_runs_of_four): lane k of
// a run's vector is its k-th diagonal. Each lane's sums are fill_table's, in its order.
template <int Q>
[[gnu::always_inline]] inline void fill_runs(CrossProductTable* tables, const double* A, int32_t La,
                                             const double* B, int32_t Lb, const int32_t* firsts,
                                             const int32_t* directions, int32_t last_row) {
  using V = Vec4;
  using Mask = long long __attribute__((vector_size(32)));
  int32_t common = INT32_MAX;
  double* sums[Q][4];
  const double* stepped[Q];  // the values read four at a time, one per diagonal
  const double* shared[Q];   // the value every diagonal of the run reads
  V t[Q];
  for (int q = 0; q < Q; ++q) {
    for (int k = 0; k < 4; ++k) {
      CrossProductTable& table = tables[4 * q + k];
      const int32_t cells = start_diagonal(table, A, La, B, Lb, firsts[q] + k * directions[q], last_row);
      common = std::min(common, cells);
      sums[q][k] = table.buffer.get();
      t[q][k] = sums[q][k][1];
    }
    // Going up (diagonals 0 and above) every diagonal starts in row 0 and column = diagonal;
    // going down, in column 0 and row = -diagonal.
    if (directions[q] > 0) {
      stepped[q] = B + firsts[q];
      shared[q] = A;
    } else {
      stepped[q] = A - firsts[q];
      shared[q] = B;
    }
  }
  int32_t d = 1;
  for (; d + 4 <= common; d += 4) {
    for (int q = 0; q < Q; ++q) {
      const V t1 = load<V>(stepped[q] + d) * broadcast<V>(shared[q][d]) + t[q];
      const V t2 = load<V>(stepped[q] + d + 1) * broadcast<V>(shared[q][d + 1]) + t1;
      const V t3 = load<V>(stepped[q] + d + 2) * broadcast<V>(shared[q][d + 2]) + t2;
      const V t4 = load<V>(stepped[q] + d + 3) * broadcast<V>(shared[q][d + 3]) + t3;
      t[q] = t4;
      const V low12 = __builtin_shuffle(t1, t2, Mask{0, 4, 1, 5});
      const V high12 = __builtin_shuffle(t1, t2, Mask{2, 6, 3, 7});
      const V low34 = __builtin_shuffle(t3, t4, Mask{0, 4, 1, 5});
      const V high34 = __builtin_shuffle(t3, t4, Mask{2, 6, 3, 7});
      store(sums[q][0] + d + 1, __builtin_shuffle(low12, low34, Mask{0, 1, 4, 5}));
      store(sums[q][1] + d + 1, __builtin_shuffle(low12, low34, Mask{2, 3, 6, 7}));
      store(sums[q][2] + d + 1, __builtin_shuffle(high12, high34, Mask{0, 1, 4, 5}));
      store(sums[q][3] + d + 1, __builtin_shuffle(high12, high34, Mask{2, 3, 6, 7}));
    }
  }
  for (; d < common; ++d) {
    for (int q = 0; q < Q; ++q) {
      t[q] = load<V>(stepped[q] + d) * broadcast<V>(shared[q][d]) + t[q];
      for (int k = 0; k < 4; ++k) sums[q][k][d + 1] = t[q][k];
    }
  }
  for (int k = 0; k < 4 * Q; ++k) continue_diagonal(tables[k], A, B, d);
}

}  // namespace

void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row) {
  if (runs == 2) fill_runs<2>(tables, A, La, B, Lb, firsts, directions, last_row);
  else fill_runs<1>(tables, A, La, B, Lb, firsts, directions, last_row);
}

void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count) {
  scan<Vec4>(tables, table_count, lengths, count);
}

MatrixKernel matrix_kernel() { return MatrixKernel{scan_diagonal, fill_runs_of_four}; }

}  // namespace ardel::ARDEL_KERNEL_NAMESPACE
