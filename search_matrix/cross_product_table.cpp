#include "search_matrix/cross_product_table.h"

#include <new>

#include "core/fatal.h"

namespace ardel {

CrossProductTable allocate_table(int32_t M) {
  CrossProductTable table;
  const auto cell_count = static_cast<uint64_t>(M) * static_cast<uint64_t>(M);
  if (cell_count > SIZE_MAX / sizeof(double)) fatal("ERROR!!! Memory Can't be allocated\n");
  table.cells.reset(new (std::nothrow) double[cell_count]);
  if (!table.cells && cell_count > 0) fatal("ERROR!!! Memory Can't be allocated insinde\n");
  table.size = M;
  table.used_rows = M;
  table.used_columns = M;
  return table;
}

void fill_table(CrossProductTable& table, const double* A, int32_t La, const double* B, int32_t Lb) {
  table.used_rows = La;
  table.used_columns = Lb;
  const int32_t diagonals = La > Lb ? La : Lb;
  for (int32_t i = 0; i < diagonals; ++i) {
    if (i < La) {
      table.row(i)[0] = A[i] * B[0];
      for (int32_t d = 1; i + d < La && d < Lb; ++d)
        table.row(i + d)[d] = A[i + d] * B[d] + table.row(i + d - 1)[d - 1];
    }
    if (i < Lb) {
      table.row(0)[i] = A[0] * B[i];
      for (int32_t d = 1; d < La && i + d < Lb; ++d)
        table.row(d)[i + d] = A[d] * B[i + d] + table.row(d - 1)[i + d - 1];
    }
  }
}

void release_table(CrossProductTable& table) {
  table.cells.reset();
  table.size = 0;
}

}  // namespace ardel
