#include "search/window_table.h"

#include "core/segment_stats.h"

namespace ardel {

void fill_window_table(WindowTable& table, Series* const* series, int32_t series_count,
                       int32_t length) {
  table.length = length;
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
    for (int32_t k = 0; k < table.windows[j]; ++k) {
      const WindowStats stats = segment_stats(*series[j], k, length);
      table.mean[base + k] = stats.mean;
      table.deviation[base + k] = target_deviation(stats.variance);
      table.flat[base + k] = candidate_deviation(stats.variance) == 0 ? 1 : 0;
    }
  }
}

void fill_window_tables(std::vector<WindowTable>& tables, std::vector<int32_t>& filled_lengths,
                        const std::vector<int32_t>& lengths, Series* const* series,
                        int32_t series_count, WorkerPool& workers) {
  if (filled_lengths == lengths) return;
  tables.resize(lengths.size());
  workers.run(static_cast<int64_t>(lengths.size()), [&](int64_t g, int32_t) {
    fill_window_table(tables[g], series, series_count, lengths[g]);
  });
  filled_lengths = lengths;
}

}  // namespace ardel
