#pragma once

#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "series/series.h"
#include "series/shapelet_distance.h"

namespace ardel {

// Mean and target-rule deviation of every window of one length in every series of a node,
// computed once per length instead of once per candidate; of the raw distance, every window's
// sum and sum of squares (RawWindow) besides.
struct WindowTable {
  static constexpr int32_t kPadding = 8;  // readable entries after the last window
  int32_t length = 0;
  std::vector<int64_t> offsets;      // series j's windows start at offsets[j]
  std::vector<int32_t> windows;      // number of windows of series j; 0 when it is too short
  std::vector<double> mean;
  std::vector<double> deviation;
  std::vector<unsigned char> flat;   // 1 where the candidate rule skips the window
  std::vector<double> sum, squares;  // of the raw distance; empty of the normalised one
  ShapeletDistance distance = ShapeletDistance::normalised;
  RawWindow raw(int32_t j, int32_t start) const {
    const int64_t at = offsets[j] + start;
    return {sum[at], squares[at]};
  }
};

// Of the raw distance no window is flat: a level is what it compares.
void fill_window_table(WindowTable& table, const Series* const* series, int32_t series_count,
                       int32_t length, ShapeletDistance distance = ShapeletDistance::normalised);

// The tables of a group of lengths, one per length, filled side by side; kept as they are when
// the group's lengths are those of the last call (they depend on nothing else in a node).
void fill_window_tables(std::vector<WindowTable>& tables, std::vector<int32_t>& filled_lengths,
                        const std::vector<int32_t>& lengths, const Series* const* series,
                        int32_t series_count, WorkerPool& workers,
                        ShapeletDistance distance = ShapeletDistance::normalised);

}  // namespace ardel
