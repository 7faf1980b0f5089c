#include "search_matrix/diagonal_scan.h"

namespace ardel {

bool in_plain_range(const double* values, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    if (!(values[k] >= 1e-150 && values[k] <= 1e150)) return false;
  return true;
}

namespace kernel_baseline {
void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count);
}
#ifndef ARDEL_PLAIN_ONLY
namespace kernel_avx2 {
void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count);
}
#endif

DiagonalScan scan_diagonal_for(InstructionSet set) {
#ifndef ARDEL_PLAIN_ONLY
  if (set == InstructionSet::kAvx2) return kernel_avx2::scan_diagonal;
#endif
  (void)set;
  return kernel_baseline::scan_diagonal;
}

void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count) {
  static const DiagonalScan chosen = scan_diagonal_for(chosen_instruction_set());
  chosen(tables, table_count, lengths, count);
}

}  // namespace ardel
