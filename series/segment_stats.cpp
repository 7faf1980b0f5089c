/*
 * Sums the products of two windows and turns such a sum, with both windows' statistics, into a
 * distance through the inline overload that takes CandidateTerms.
 */
#include "series/segment_stats.h"

namespace ardel {

double dot_product(const double* a, int32_t ia, const double* b, int32_t ib, int32_t length) {
  const double* x = a + ia;
  const double* y = b + ib;
  double sum = 0.0;
  int32_t k = 0;
  // Four products per pass, still added one after another in index order.
  for (; k + 4 <= length; k += 4) {
    sum += x[k] * y[k];
    sum += x[k + 1] * y[k + 1];
    sum += x[k + 2] * y[k + 2];
    sum += x[k + 3] * y[k + 3];
  }
  // Takes the last length % 4 products: for length 10, k stands at 8 and two remain.
  for (; k < length; ++k) sum += x[k] * y[k];
  return sum;
}

double normalised_distance(double dot, int32_t length, double mean_a, double deviation_a,
                           double mean_b, double deviation_b) {
  return normalised_distance(dot, candidate_terms(length, mean_a, deviation_a), mean_b, deviation_b);
}

}  // namespace ardel
