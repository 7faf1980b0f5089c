#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardel {

// One training series with the running sums that give any window's mean and variance in
// constant time. Only class_index changes after reading: nodes renumber it in place.
struct Series {
  std::vector<double> values;
  int32_t length = 0;
  int32_t class_index = 0;           // class within the node that currently holds the series
  std::vector<double> sums;          // sums[k] = values[0] + ... + values[k]
  std::vector<double> square_sums;   // square_sums[k] = values[0]^2 + ... + values[k]^2
  int32_t label_class = 0;           // class from the label, never changed; written into leaves
};

// Builds a series of `count` values (at least 1) copied from `buffer`, with both class fields
// set to `class_index`.
Series make_series(int32_t class_index, int32_t count, const double* buffer);

// Fills the running sums from values and length.
void compute_running_sums(Series& series);

// The class of a label that fits a 32-bit integer once truncated toward zero: negative
// labels are class 0, the rest are taken modulo class_count.
int32_t class_of_label(double label, int32_t class_count);

// Whether a value's square fits a double; the words that follow a refused value in messages.
bool value_squarable(double value);
inline constexpr const char* kUnsquarableValue = "is too large: its square is beyond the range of a double";

// What makes a series of finite, squarable values unusable (every value so small that its
// square vanishes, or squares adding up beyond the double range); empty when it is usable.
std::string series_values_problem(const double* values, size_t count);

}  // namespace ardel
