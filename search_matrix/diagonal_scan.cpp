#include "search_matrix/diagonal_scan.h"

#include "search_matrix/diagonal_scan_kernel.h"

namespace ardel {

bool in_plain_range(const double* values, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (!(values[k] >= 1e-150 && values[k] <= 1e150)) return false;
  return true;
}

// In the file compiled for AVX2.
void scan_diagonal_avx2(const CrossProductTable& table, const DiagonalLength* lengths,
                        int32_t count);

namespace {

void scan_baseline(const CrossProductTable& table, const DiagonalLength* lengths, int32_t count) {
  diagonal_kernel::scan<diagonal_kernel::Vec4>(table, lengths, count);
}

using Scan = void (*)(const CrossProductTable&, const DiagonalLength*, int32_t);

Scan choose_scan() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? scan_diagonal_avx2 : scan_baseline;
}

}  // namespace

void scan_diagonal(const CrossProductTable& table, const DiagonalLength* lengths, int32_t count) {
  // Every variant gives the same bits: lanes only change how many pairs run side by side.
  static const Scan chosen = choose_scan();
  chosen(table, lengths, count);
}

}  // namespace ardel
