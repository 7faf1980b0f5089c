#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ardel {
namespace {

// A magnitude whose square still fits a double, and the smallest whose square is still normal.
const double kLargestSquarable = std::sqrt(std::numeric_limits<double>::max());
const double kSmallestSquarable = std::sqrt(std::numeric_limits<double>::min());

// Whether value - offset is exact: its rounding error (the two-sum's) is 0.
bool shifts_exactly(double value, double offset) {
  const double shifted = value - offset;
  const double back = shifted - value;
  return (value - (shifted - back)) + (-offset - back) == 0.0;
}

}  // namespace

Spread spread_of(const double* values, size_t count) {
  double sum = 0.0;
  for (size_t k = 0; k < count; ++k) sum += values[k];
  const double mean = sum / static_cast<double>(count);
  double squares = 0.0;
  for (size_t k = 0; k < count; ++k) squares += (values[k] - mean) * (values[k] - mean);
  return Spread{mean, std::sqrt(squares / static_cast<double>(count))};
}

double series_offset(const double* values, size_t count) {
  if (count == 0) return 0.0;
  const auto [mean, deviation] = spread_of(values, count);
  // A flat series stays as it is, and so does one whose spread is only the rounding of values
  // written alike (about a thousand units in the last place of its mean): both are flat.
  const double magnitude = std::fabs(mean);
  if (!(magnitude > kFarFromZero * deviation && deviation > magnitude * 0x1p-42)) return 0.0;
  // One of the series' own values, so that every value, all of them near it, shifts exactly.
  size_t nearest = 0;
  for (size_t k = 1; k < count; ++k)
    if (std::fabs(values[k] - mean) < std::fabs(values[nearest] - mean)) nearest = k;
  return values[nearest];
}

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
  const double offset = series_offset(values, count);
  for (size_t k = 0; k < count; ++k)
    if (!shifts_exactly(values[k], offset))
      return "the values lie so far from zero against their spread that their windows' statistics "
             "cannot be computed exactly enough";
  return {};
}

Series make_series(int32_t label_class, int32_t count, const double* buffer, int32_t index) {
  Series series;
  series.index = index;
  series.label_class = label_class;
  series.length = count;
  series.values.assign(buffer, buffer + count);
  series.offset = series_offset(buffer, static_cast<size_t>(count));
  if (series.offset != 0.0)
    for (double& value : series.values) value -= series.offset;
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
