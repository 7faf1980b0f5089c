#pragma once

#include <cstdint>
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

}  // namespace ardel
