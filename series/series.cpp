#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ardel {
namespace {

// A magnitude whose square still fits a double, and the smallest whose square is still normal.
const double kLargestSquarable = std::sqrt(std::numeric_limits<double>::max());
const double kSmallestSquarable = std::sqrt(std::numeric_limits<double>::min());

}  // namespace

bool value_squarable(double value) { return std::fabs(value) <= kLargestSquarable; }

std::string series_values_problem(const double* values, size_t count) {
  double largest = 0.0, squares = 0.0;
  for (size_t k = 0; k < count; ++k) {
    largest = std::fmax(largest, std::fabs(values[k]));
    squares += values[k] * values[k];
  }
  if (largest > 0.0 && largest < kSmallestSquarable)
    return "every value is below 1.5e-154 in magnitude: their squares vanish in a double";
  if (!std::isfinite(squares)) return "the squares of the values add up beyond the range of a double";
  return {};
}

Series make_series(int32_t label_class, int32_t count, const double* buffer, int32_t index) {
  Series series;
  series.index = index;
  series.label_class = label_class;
  series.length = count;
  series.values.assign(buffer, buffer + count);
  compute_running_sums(series);
  return series;
}

LengthRange length_range(const Series* const* series, int32_t count) {
  if (count <= 0) return {};
  LengthRange range{series[0]->length, series[0]->length};
  for (int32_t k = 1; k < count; ++k) {
    range.longest = std::max(range.longest, series[k]->length);
    range.shortest = std::min(range.shortest, series[k]->length);
  }
  return range;
}

LengthRange length_range(const std::vector<Series>& series) {
  std::vector<const Series*> pointers;
  pointers.reserve(series.size());
  for (const Series& s : series) pointers.push_back(&s);
  return length_range(pointers.data(), static_cast<int32_t>(pointers.size()));
}

void compute_running_sums(Series& series) {
  const int32_t n = series.length;
  series.sums.resize(n);
  series.square_sums.resize(n);
  const double* x = series.values.data();
  series.sums[0] = x[0];
  series.square_sums[0] = x[0] * x[0];
  for (int32_t k = 1; k < n; ++k) {
    series.sums[k] = x[k] + series.sums[k - 1];
    series.square_sums[k] = x[k] * x[k] + series.square_sums[k - 1];
  }
}

int32_t class_of_label(double label, int32_t class_count) {
  if (!(label > 0.0)) return 0;
  return static_cast<int32_t>(label) % class_count;  // truncation toward zero
}

}  // namespace ardel
