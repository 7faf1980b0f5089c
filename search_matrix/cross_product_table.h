#pragma once

#include <cstdint>
#include <climits>
#include <memory>

namespace ardel {

// Running sums of products along one diagonal of the product matrix of a candidate series
// (rows) and a target series (columns): the cells T[r][r + diagonal] of the full table, each
// the sum from the diagonal's first cell (in row 0 or column 0) down to it, added in that
// order. Any window dot product on the diagonal is then one subtraction. Holding one diagonal
// instead of the whole M x M table gives the same sums in a fraction of the memory.
struct CrossProductTable {
  int32_t size = 0;                  // M: the longest diagonal it can hold
  std::unique_ptr<double[]> buffer;  // a zero, then the sums, then room for vector reads
  int32_t diagonal = 0;              // column minus row of the cells held
  int32_t first_row = 0;             // row of the diagonal's first cell
  int32_t cells = 0;                 // cells of the diagonal
  // sums()[d] is T[first_row + d][first_row + d + diagonal]; sums()[-1] is 0.
  const double* sums() const { return buffer.get() + 1; }
};

// Room for a diagonal of up to M cells; fatal, with its message, when it cannot be had.
CrossProductTable allocate_table(int32_t M);

// Fills the diagonal `diagonal` (column minus row, from -(La-1) to Lb-1) for candidate values
// A (length La) and target values B (length Lb), up to its cell in row `last_row`: a scan that
// reads no row below that needs no more (the cells after are left as they were).
void fill_table(CrossProductTable& table, const double* A, int32_t La, const double* B, int32_t Lb,
                int32_t diagonal, int32_t last_row = INT32_MAX);

// fill_table for four diagonals at once, each in its own table: four independent chains of
// additions side by side, each the same sums in the same order as fill_table's.
void fill_tables(CrossProductTable* tables, const double* A, int32_t La, const double* B,
                 int32_t Lb, const int32_t* diagonals, int32_t last_row = INT32_MAX);

// The steps of fill_table: start_diagonal sets the table up for the diagonal and writes its
// first cell, returning its cells; continue_diagonal writes cells from..cells-1.
int32_t start_diagonal(CrossProductTable& table, const double* A, int32_t La, const double* B,
                       int32_t Lb, int32_t diagonal, int32_t last_row);
void continue_diagonal(CrossProductTable& table, const double* A, const double* B, int32_t from);

// Dot product of the candidate window (i, L) and the target window (i + diagonal, L), both
// on the filled diagonal: T[i+L-1][k+L-1] - T[i-1][k-1], or the first alone at row or column 0
// (subtracting the zero before the first cell changes no value).
inline double window_dot(const CrossProductTable& table, int32_t i, int32_t L) {
  const double* s = table.sums() - table.first_row;
  return s[i + L - 1] - s[i - 1];
}

void release_table(CrossProductTable& table);

}  // namespace ardel
