/*
 * Builds series with prefix sums and checks that values and their squares stay within the range of
 * a double. make_series copies the values before compute_running_sums reads them back to fill both
 * sum arrays.
 */
#include "core/series.h"

#include <cmath>
#include <limits>

namespace ardel {
namespace {

// A magnitude whose square still fits a double, and the smallest whose square is still normal.
const double kLargestSquarable = std::sqrt(std::numeric_limits<double>::max());
const double kSmallestSquarable = std::sqrt(std::numeric_limits<double>::min());

}  // namespace

// A NaN fails the comparison and so counts as not squarable.
bool value_squarable(double value) { return std::fabs(value) <= kLargestSquarable; }

std::string series_values_problem(const double* values, size_t count) {
  double largest = 0.0, squares = 0.0;
  for (size_t k = 0; k < count; ++k) {
    largest = std::fmax(largest, std::fabs(values[k]));
    squares += values[k] * values[k];
  }
  if (largest > 0.0 && largest < kSmallestSquarable)
    return "every value is below 1.5e-154 in magnitude: their squares vanish in a double";
  // Each square may fit while their sum does not: two values of 1e154 give 1e308 each, and the
  // total overflows to infinity.
  if (!std::isfinite(squares)) return "the squares of the values add up beyond the range of a double";
  return {};
}

Series make_series(int32_t class_index, int32_t count, const double* buffer) {
  Series series;
  series.class_index = class_index;
  series.label_class = class_index;
  series.length = count;
  series.values.assign(buffer, buffer + count);
  compute_running_sums(series);
  return series;
}

void compute_running_sums(Series& series) {
  const int32_t n = series.length;
  series.sums.resize(n);
  series.square_sums.resize(n);
  const double* x = series.values.data();
  // Element 0 is read outside the loop, so n must be at least 1.
  series.sums[0] = x[0];
  series.square_sums[0] = x[0] * x[0];
  for (int32_t k = 1; k < n; ++k) {
    series.sums[k] = x[k] + series.sums[k - 1];
    series.square_sums[k] = x[k] * x[k] + series.square_sums[k - 1];
  }
}

int32_t class_of_label(double label, int32_t class_count) {
  int32_t whole = static_cast<int32_t>(label);  // truncation toward zero
  if (whole < 0) whole = 0;
  // With 3 classes, the label 5.9 is cut to 5 and gives class 2.
  return whole % class_count;
}

}  // namespace ardel
