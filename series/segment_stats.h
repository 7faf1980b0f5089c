#pragma once

#include <cstdint>

#include "series/series.h"

namespace ardel {

// The best-match distance of a series that has no window of the candidate's length: it sorts
// after every real distance.
constexpr double kNoMatchDistance = 9999999999999.99;

struct WindowStats {
  double mean;
  double variance;  // population variance; may come out slightly off 0 for a flat window
};

// Mean and variance of the window (start, length) from the series' running sums.
inline WindowStats segment_stats(const Series& x, int32_t start, int32_t length) {
  const int32_t e = start + length - 1;
  const double n = static_cast<double>(length);
  const double first = x.values[start];
  // Formed from the window's own first value, so a window at 0 needs no entry before it.
  const double mean = ((x.sums[e] - x.sums[start]) + first) / n;
  const double variance = ((x.square_sums[e] - x.square_sums[start]) + first * first) / n - mean * mean;
  return {mean, variance};
}

// Candidate rule: the deviation, or 0 when the candidate is flat and is not to be evaluated.
inline double candidate_deviation(double variance);
// Target rule: the deviation, with 1 standing in for a flat window.
inline double target_deviation(double variance);
// Reference rule: the deviation, or 0 for a flat window.
inline double reference_deviation(double variance);

// Sum of a[ia + k] * b[ib + k] for k = 0 .. length - 1, added in index order.
double dot_product(const double* a, int32_t ia, const double* b, int32_t ib, int32_t length);

// What a candidate window contributes to every distance, computed once per candidate.
struct CandidateTerms {
  double length_times_mean;       // L * mean
  double length_times_deviation;  // L * deviation
  double twice_length;            // 2L
};

inline CandidateTerms candidate_terms(int32_t length, double mean, double deviation) {
  const double n = static_cast<double>(length);
  return {n * mean, n * deviation, 2.0 * n};
}

// z-normalised Euclidean distance of two windows from their dot product and statistics.
inline double normalised_distance(double dot, const CandidateTerms& a, double mean_b,
                                  double deviation_b);

double normalised_distance(double dot, int32_t length, double mean_a, double deviation_a,
                           double mean_b, double deviation_b);

}  // namespace ardel

#include "series/segment_stats_inline.h"
