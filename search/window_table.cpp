#include "search/window_table.h"

#include <algorithm>
#include <cmath>

#include "search/vector_ops.h"
#include "series/segment_stats.h"

namespace ardel {

namespace {

// Each window's sum and sum of squares, as raw_window forms them.
void fill_raw_windows(WindowTable& table, const Series* const* series, int32_t series_count) {
  const auto total = static_cast<size_t>(table.offsets[series_count]) + WindowTable::kPadding;
  table.sum.assign(total, 0.0);
  table.squares.assign(total, 0.0);
  for (int32_t j = 0; j < series_count; ++j) {
    const int64_t base = table.offsets[j];
    for (int32_t k = 0; k < table.windows[j]; ++k) {
      const RawWindow w = raw_window(*series[j], k, table.length);
      table.sum[base + k] = w.sum;
      table.squares[base + k] = w.squares;
    }
  }
  std::fill(table.flat.begin(), table.flat.end(), 0);
}

}  // namespace

void fill_window_table(WindowTable& table, const Series* const* series, int32_t series_count,
                       int32_t length, ShapeletDistance distance) {
  table.length = length;
  table.distance = distance;
  table.offsets.assign(static_cast<size_t>(series_count) + 1, 0);
  table.windows.assign(static_cast<size_t>(series_count), 0);
  for (int32_t j = 0; j < series_count; ++j) {
    const int32_t w = series[j]->length - length + 1;
    table.windows[j] = w > 0 ? w : 0;
    table.offsets[j + 1] = table.offsets[j] + table.windows[j];
  }
  // Readers that take windows several at a time may read a few past the last one.
  const auto total = static_cast<size_t>(table.offsets[series_count]) + WindowTable::kPadding;
  table.mean.assign(total, 0.0);
  table.deviation.assign(total, 1.0);
  table.flat.assign(total, 1);
  for (int32_t j = 0; j < series_count; ++j) {
    const int64_t base = table.offsets[j];
    double* __restrict mean = table.mean.data() + base;
    double* __restrict deviation = table.deviation.data() + base;
    unsigned char* __restrict flat = table.flat.data() + base;
    const Series& x = *series[j];
    const double* __restrict values = x.values.data();
    const double* __restrict sums = x.sums.data();
    const double* __restrict squares = x.square_sums.data();
    const double n = static_cast<double>(length);
    // segment_stats and the two deviation rules, four windows at a time (lane by lane the same
    // operations): a window is flat exactly when its variance is not above 0 (the root of a
    // positive number is positive), and the target rule's 1 is the root of 1.
    const int32_t windows = table.windows[j];
    const double* __restrict sums_at_end = sums + (length - 1);
    const double* __restrict squares_at_end = squares + (length - 1);
    int32_t k = 0;
    for (; k + 4 <= windows; k += 4) {
      const Vec4 first = load<Vec4>(values + k);
      const Vec4 m = ((load<Vec4>(sums_at_end + k) - load<Vec4>(sums + k)) + first) / broadcast<Vec4>(n);
      store(mean + k, m);
      store(deviation + k,
            ((load<Vec4>(squares_at_end + k) - load<Vec4>(squares + k)) + first * first) / broadcast<Vec4>(n) - m * m);
    }
    for (; k < windows; ++k) {
      const double first = values[k];
      const double m = ((sums_at_end[k] - sums[k]) + first) / n;
      mean[k] = m;
      deviation[k] = ((squares_at_end[k] - squares[k]) + first * first) / n - m * m;  // the variance
    }
    for (int32_t k = 0; k < windows; ++k) flat[k] = deviation[k] > 0 ? 0 : 1;
    for (int32_t k = 0; k < windows; ++k) deviation[k] = std::sqrt(deviation[k] > 0 ? deviation[k] : 1.0);
  }
  if (distance == ShapeletDistance::raw) {
    fill_raw_windows(table, series, series_count);
  } else {
    table.sum.clear();
    table.squares.clear();
  }
}

void fill_window_tables(std::vector<WindowTable>& tables, std::vector<int32_t>& filled_lengths,
                        const std::vector<int32_t>& lengths, const Series* const* series,
                        int32_t series_count, WorkerPool& workers, ShapeletDistance distance) {
  if (filled_lengths == lengths && (tables.empty() || tables[0].distance == distance)) return;
  tables.resize(lengths.size());
  workers.run(static_cast<int64_t>(lengths.size()), [&](int64_t g, int32_t) {
    fill_window_table(tables[g], series, series_count, lengths[g], distance);
  });
  filled_lengths = lengths;
}

}  // namespace ardel
