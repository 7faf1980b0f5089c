/*
 * Routes diagonal fills and scans to one kernel variant, and checks value ranges in plain code.
 * The forwarding functions share the kernel held by chosen_kernel, while the lookups by
 * instruction set leave that choice untouched.
 */
#include "search_matrix/diagonal_scan.h"

namespace ardel {

bool in_plain_range(const double* values, int64_t count) {
  // The negated test also turns away not-a-number, which fails both comparisons; an empty array
  // passes.
  for (int64_t k = 0; k < count; ++k)
    if (!(values[k] >= 1e-150 && values[k] <= 1e150)) return false;
  return true;
}

namespace kernel_baseline {
MatrixKernel matrix_kernel();
}
#ifndef ARDEL_PLAIN_ONLY
namespace kernel_avx2 {
MatrixKernel matrix_kernel();
}
#endif

MatrixKernel matrix_kernel_for(InstructionSet set) {
#ifndef ARDEL_PLAIN_ONLY
  if (set == InstructionSet::kAvx2) return kernel_avx2::matrix_kernel();
#endif
  (void)set;
  return kernel_baseline::matrix_kernel();
}

DiagonalScan scan_diagonal_for(InstructionSet set) { return matrix_kernel_for(set).scan; }

namespace {
const MatrixKernel& chosen_kernel() {
  // The lookup runs once, at the first fill or scan, so both keep to the same variant for the
  // whole run.
  static const MatrixKernel chosen = matrix_kernel_for(chosen_instruction_set());
  return chosen;
}
}  // namespace

void scan_diagonal(const CrossProductTable* tables, int32_t table_count, const DiagonalLength* lengths,
                   int32_t count) {
  chosen_kernel().scan(tables, table_count, lengths, count);
}

void fill_runs_of_four(CrossProductTable* tables, int32_t runs, const double* A, int32_t La,
                       const double* B, int32_t Lb, const int32_t* firsts, const int32_t* directions,
                       int32_t last_row) {
  chosen_kernel().fill_runs(tables, runs, A, La, B, Lb, firsts, directions, last_row);
}

}  // namespace ardel
