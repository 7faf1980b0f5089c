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
void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row);
}
#ifndef ARDEL_PLAIN_ONLY
namespace kernel_avx2 {
void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count);
void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row);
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

void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row) {
  using Fill = decltype(&kernel_baseline::fill_runs_of_four);
  static const Fill chosen = [] {
#ifndef ARDEL_PLAIN_ONLY
    if (chosen_instruction_set() == InstructionSet::kAvx2) return &kernel_avx2::fill_runs_of_four;
#endif
    return &kernel_baseline::fill_runs_of_four;
  }();
  chosen(tables, runs, A, La, B, Lb, firsts, directions, last_row);
}

}  // namespace ardel
