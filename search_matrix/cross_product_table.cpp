/*
 * Builds running product sums along diagonals in buffers allocated beforehand. start_diagonal
 * records the diagonal's geometry in the table and writes its first sum; continue_sums extends the
 * chain from there, for one table or for the leftover cells of four in fill_tables. Starting
 * another diagonal in a table overwrites its sums, so they must be read before that.
 */
#include "search_matrix/cross_product_table.h"

#include <algorithm>
#include <new>

#include "base/fatal.h"

namespace ardel {

namespace {
constexpr int32_t kReadPadding = 8;  // doubles after the last sum that vector reads may touch
}

CrossProductTable allocate_table(int32_t M) {
  CrossProductTable table;
  // Both messages (the first for a size past the bound, the second misspelt) are the ones the
  // program has always printed, kept as scripts read them.
  if (M < 0 || M > (1 << 28)) raise_fatal("ERROR!!! Memory Can't be allocated\n");
  // The nothrow form turns a failed allocation into null for the check below, and the trailing ()
  // zeroes the buffer. For M = 100 it holds 109 doubles: the leading zero, 100 sums and 8 of
  // padding.
  table.buffer.reset(new (std::nothrow) double[static_cast<size_t>(M) + 1 + kReadPadding]());
  if (!table.buffer) raise_fatal("ERROR!!! Memory Can't be allocated insinde\n");
  table.size = M;
  return table;
}

int32_t start_diagonal(CrossProductTable& table, const double* A, int32_t La, const double* B,
                       int32_t Lb, int32_t diagonal, int32_t last_row) {
  const int32_t row = diagonal < 0 ? -diagonal : 0;
  const int32_t column = row + diagonal;
  // INT32_MAX is tested first because adding 1 to it would overflow. With diagonal -2, La 5, Lb 4
  // and no row limit, row is 2, column is 0 and min(3, 4) gives 3 cells; a last_row of 3 leaves 2.
  const int32_t rows_left = std::min(La, last_row < INT32_MAX ? last_row + 1 : La) - row;
  const int32_t columns_left = Lb - column;
  const int32_t cells = std::max(0, std::min(rows_left, columns_left));
  table.diagonal = diagonal;
  table.first_row = row;
  table.cells = cells;
  double* s = table.buffer.get();
  s[0] = 0.0;
  if (cells > 0) s[1] = A[row] * B[column];
  return cells;
}

namespace {

// Cells from..cells-1 of one diagonal, each the product plus the sum before it.
void continue_sums(double* __restrict s, const double* __restrict a, const double* __restrict b,
                   int32_t from, int32_t cells) {
  for (int32_t d = from; d < cells; ++d) s[d + 1] = a[d] * b[d] + s[d];
}

}  // namespace

void continue_diagonal(CrossProductTable& table, const double* A, const double* B, int32_t from) {
  continue_sums(table.buffer.get(), A + table.first_row, B + table.first_row + table.diagonal, from,
                table.cells);
}

void fill_table(CrossProductTable& table, const double* A, int32_t La, const double* B, int32_t Lb,
                int32_t diagonal, int32_t last_row) {
  const int32_t cells = start_diagonal(table, A, La, B, Lb, diagonal, last_row);
  continue_sums(table.buffer.get(), A + table.first_row, B + table.first_row + diagonal, 1, cells);
}

void fill_tables(CrossProductTable* tables, const double* A, int32_t La, const double* B,
                 int32_t Lb, const int32_t* diagonals, int32_t last_row) {
  int32_t cells[4];
  for (int k = 0; k < 4; ++k) cells[k] = start_diagonal(tables[k], A, La, B, Lb, diagonals[k], last_row);
  const auto a_of = [&](int k) { return A + tables[k].first_row; };
  const auto b_of = [&](int k) { return B + tables[k].first_row + diagonals[k]; };
  double* __restrict s0 = tables[0].buffer.get();
  double* __restrict s1 = tables[1].buffer.get();
  double* __restrict s2 = tables[2].buffer.get();
  double* __restrict s3 = tables[3].buffer.get();
  const double* __restrict a0 = a_of(0);
  const double* __restrict a1 = a_of(1);
  const double* __restrict a2 = a_of(2);
  const double* __restrict a3 = a_of(3);
  const double* __restrict b0 = b_of(0);
  const double* __restrict b1 = b_of(1);
  const double* __restrict b2 = b_of(2);
  const double* __restrict b3 = b_of(3);
  const int32_t common = std::min(std::min(cells[0], cells[1]), std::min(cells[2], cells[3]));
  // These loads stay inside the buffer even for a table of size 0, which still has its padding;
  // when a diagonal is empty, common is 0 and the values go unused.
  double t0 = s0[1], t1 = s1[1], t2 = s2[1], t3 = s3[1];
  int32_t d = 1;
  for (; d < common; ++d) {
    t0 = a0[d] * b0[d] + t0;
    t1 = a1[d] * b1[d] + t1;
    t2 = a2[d] * b2[d] + t2;
    t3 = a3[d] * b3[d] + t3;
    s0[d + 1] = t0;
    s1[d + 1] = t1;
    s2[d + 1] = t2;
    s3[d + 1] = t3;
  }
  // Longer diagonals finish here: with 7, 6, 9 and 8 cells the shared loop ends at d = 6, leaving
  // 1, 0, 3 and 2 to add.
  continue_sums(s0, a0, b0, d, cells[0]);
  continue_sums(s1, a1, b1, d, cells[1]);
  continue_sums(s2, a2, b2, d, cells[2]);
  continue_sums(s3, a3, b3, d, cells[3]);
}

void release_table(CrossProductTable& table) {
  // The geometry fields keep their old values, so cells alone does not show that sums can be read.
  table.buffer.reset();
  table.size = 0;
}

}  // namespace ardel
