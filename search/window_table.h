#pragma once

#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "series/series.h"

namespace ardel {

// Mean and target-rule deviation of every window of one length in every series of a node,
// computed once per length instead of once per candidate.
struct WindowTable {
  static constexpr int32_t kPadding = 8;  // readable entries after the last window
  int32_t length = 0;
  std::vector<int64_t> offsets;      // series j's windows start at offsets[j]
  std::vector<int32_t> windows;      // number of windows of series j; 0 when it is too short
  std::vector<double> mean;
  std::vector<double> deviation;
  std::vector<unsigned char> flat;   // 1 where the candidate rule skips the window
};

void fill_window_table(WindowTable& table, const Series* const* series, int32_t series_count,
                       int32_t length);

// The tables of a group of lengths, one per length, filled side by side; kept as they are when
// the group's lengths are those of the last call (they depend on nothing else in a node).
void fill_window_tables(std::vector<WindowTable>& tables, std::vector<int32_t>& filled_lengths,
                        const std::vector<int32_t>& lengths, const Series* const* series,
                        int32_t series_count, WorkerPool& workers);

}  // namespace ardel
