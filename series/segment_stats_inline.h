/*
 * Turns window variances into deviations, each rule with its own answer for a flat window, and a
 * dot product into a z-normalised distance.
 */
#pragma once

#include <cmath>

namespace ardel {

inline double candidate_deviation(double variance) {
  // The negated test also sends a NaN variance to the flat case.
  if (!(variance > 0)) return 0.0;
  return std::sqrt(variance);
}

inline double target_deviation(double variance) {
  if (!(variance > 0)) return 1.0;
  const double deviation = std::sqrt(variance);
  return deviation == 0 ? 1.0 : deviation;
}

inline double reference_deviation(double variance) {
  return variance > 0 ? std::sqrt(variance) : 0.0;
}

inline double normalised_distance(double dot, const CandidateTerms& a, double mean_b,
                                  double deviation_b) {
  // Flat candidates must be left out beforehand: their deviation of 0 would make this divisor 0.
  const double r = (dot - a.length_times_mean * mean_b) / (a.length_times_deviation * deviation_b);
  const double d = (1 - r) * a.twice_length;
  // Rounding can make d slightly negative for windows that match exactly.
  return d > 0 ? std::sqrt(d) : 0.0;
}

}  // namespace ardel
