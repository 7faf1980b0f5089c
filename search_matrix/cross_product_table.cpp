#include "search_matrix/cross_product_table.h"

#include <new>

#include "core/fatal.h"

namespace ardel {

namespace {
constexpr int32_t kReadPadding = 8;  // doubles after the last sum that vector reads may touch
}

CrossProductTable allocate_table(int32_t M) {
  CrossProductTable table;
  if (M < 0 || M > (1 << 28)) fatal("ERROR!!! Memory Can't be allocated\n");
  table.buffer.reset(new (std::nothrow) double[static_cast<size_t>(M) + 1 + kReadPadding]());
  if (!table.buffer) fatal("ERROR!!! Memory Can't be allocated insinde\n");
  table.size = M;
  return table;
}

void fill_table(CrossProductTable& table, const double* A, int32_t La, const double* B, int32_t Lb,
                int32_t diagonal) {
  const int32_t row = diagonal < 0 ? -diagonal : 0;
  const int32_t column = row + diagonal;
  const int32_t rows_left = La - row;
  const int32_t columns_left = Lb - column;
  const int32_t cells = rows_left < columns_left ? rows_left : columns_left;
  table.diagonal = diagonal;
  table.first_row = row;
  table.cells = cells;
  double* s = table.buffer.get();
  s[0] = 0.0;
  const double* a = A + row;
  const double* b = B + column;
  if (cells <= 0) return;
  s[1] = a[0] * b[0];
  for (int32_t d = 1; d < cells; ++d) s[d + 1] = a[d] * b[d] + s[d];
}

void release_table(CrossProductTable& table) {
  table.buffer.reset();
  table.size = 0;
}

}  // namespace ardel
