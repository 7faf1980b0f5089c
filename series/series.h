#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardel {

// One training series with the running sums that give any window's mean and variance in
// constant time. Read-only once made: the nodes of many trees may read one series at once
// (a node keeps its own class numbers beside its series).
//
// A series far from zero against its spread (values like time stamps near 1.7e9 that vary by
// a few units) would lose every digit of its windows' variances in the running sums of squares,
// and of its windows' dot products with others: it is held shifted by one of its own values,
// `offset`, and `values` are value - offset, each exact. The z-normalised distance does not
// depend on a series' offset, so every figure is computed from the shifted values; what shows
// the values themselves (a tree file's shapelet) adds the offset back, which is exact again.
struct Series {
  std::vector<double> values;  // as read, less `offset`
  double offset = 0.0;         // 0 unless the series is far from zero
  int32_t length = 0;
  int32_t index = 0;                 // its place in the training set
  std::vector<double> sums;          // sums[k] = values[0] + ... + values[k]
  std::vector<double> square_sums;   // square_sums[k] = values[0]^2 + ... + values[k]^2
  int32_t label_class = 0;           // class from the label; written into leaves
};

// Builds series `index` of the training set, of `count` values (at least 1) copied from
// `buffer`, with class `label_class`.
Series make_series(int32_t label_class, int32_t count, const double* buffer, int32_t index = 0);

// The longest and the shortest length of `count` series (0 and 0 for none).
struct LengthRange {
  int32_t longest = 0, shortest = 0;
};
LengthRange length_range(const Series* const* series, int32_t count);
LengthRange length_range(const std::vector<Series>& series);

// Fills the running sums from values and length.
void compute_running_sums(Series& series);

// Whether a label read as a number fits a 32-bit class number once truncated toward zero.
inline bool label_fits_class(double label) { return label < 2147483648.0; }

// The class of a label that fits (label_fits_class): truncated toward zero, negative labels
// class 0, the rest taken modulo class_count.
int32_t class_of_label(double label, int32_t class_count);

// Whether a value's square fits a double; the words that follow a refused value in messages.
bool value_squarable(double value);
inline constexpr const char* kUnsquarableValue = "is too large: its square is beyond the range of a double";

// What makes a series of finite, squarable values unusable (every value so small that its
// square vanishes, squares adding up beyond the double range, or values so far from zero
// against their spread that no shift keeps them exact); empty when it is usable.
std::string series_values_problem(const double* values, size_t count);

// The offset make_series holds a series' values shifted by: 0 unless their mean is more than
// kFarFromZero times their deviation from it (a series that is flat, or flat but for the
// rounding of its values, is left as it is), else the value nearest the mean.
inline constexpr double kFarFromZero = 1000.0;
double series_offset(const double* values, size_t count);

// The mean of `count` values (at least one) and their population deviation from it, each in
// a plain pass of its own.
struct Spread {
  double mean, deviation;
};
Spread spread_of(const double* values, size_t count);

// A series' value at t as it was read. A series that is not shifted gives its values back as
// they are: -0.0 + 0.0 would be +0.0.
inline double read_value(const Series& series, int32_t t) {
  return series.offset == 0.0 ? series.values[t] : series.values[t] + series.offset;
}

}  // namespace ardel
