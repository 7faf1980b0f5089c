#pragma once

#include <cstdint>
#include <memory>

namespace ardel {

// Running sums of products along every diagonal of the product matrix of a candidate series
// (rows) and a target series (columns), so any window dot product is one subtraction.
struct CrossProductTable {
  int32_t size = 0;                     // M: rows and columns allocated
  std::unique_ptr<double[]> cells;      // row r at cells[r * size]
  int32_t used_rows = 0;                // after a fill, the candidate's length
  int32_t used_columns = 0;             // after a fill, the target's length
  double* row(int32_t r) { return cells.get() + static_cast<int64_t>(r) * size; }
  const double* row(int32_t r) const { return cells.get() + static_cast<int64_t>(r) * size; }
};

// An M x M table; fatal, with its message, when the memory cannot be had.
CrossProductTable allocate_table(int32_t M);

// T[r][c] = A[r]B[c] + A[r-1]B[c-1] + ... down to row 0 or column 0, for r < La, c < Lb.
void fill_table(CrossProductTable& table, const double* A, int32_t La, const double* B, int32_t Lb);

// Dot product of the candidate window (i, L) and the target window (k, L).
inline double window_dot(const CrossProductTable& table, int32_t i, int32_t k, int32_t L) {
  const double end = table.row(i + L - 1)[k + L - 1];
  if (i == 0 || k == 0) return end;
  return end - table.row(i - 1)[k - 1];
}

void release_table(CrossProductTable& table);

}  // namespace ardel
