#include "core/series.h"

namespace ardel {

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
  return whole % class_count;
}

}  // namespace ardel
