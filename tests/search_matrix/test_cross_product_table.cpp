/*
 * Checks the running sums of products along the diagonals of two series, from which a window's dot
 * product is read as a difference of two cells. A table holds one diagonal at a time, so it has to
 * be filled for the right one before window_dot reads it. fill_table is held to hand-worked
 * numbers and direct sums, and then serves as the measure for fill_tables and fill_runs_of_four,
 * which must give equal cells.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_scan.h"
#include "series/segment_stats.h"

namespace ardel {
namespace {

// Fills every diagonal of A x B and collects the cells as the full table would hold them.
std::vector<std::vector<double>> full_table(const std::vector<double>& A, const std::vector<double>& B) {
  const auto La = static_cast<int32_t>(A.size());
  const auto Lb = static_cast<int32_t>(B.size());
  std::vector<std::vector<double>> T(La, std::vector<double>(Lb, 0.0));
  // Sized for the longer series, which is enough for every diagonal, as none has more cells than
  // the shorter one. The same table is refilled for each.
  CrossProductTable table = allocate_table(std::max(La, Lb));
  // From the bottom left corner to the top right one, La + Lb - 1 diagonals in all, so each cell
  // of T is written exactly once.
  for (int32_t diagonal = -(La - 1); diagonal < Lb; ++diagonal) {
    fill_table(table, A.data(), La, B.data(), Lb, diagonal);
    // Cell d lies d rows below first_row, and its column is its row plus the diagonal. For three
    // rows and two columns, diagonal -1 starts at row 1 and gives (1,0) and (2,1).
    for (int32_t d = 0; d < table.cells; ++d)
      T[table.first_row + d][table.first_row + d + diagonal] = table.sums()[d];
  }
  release_table(table);
  return T;
}

TEST(CrossProductTable, DiagonalRunningSums) {
  const auto T = full_table({1, 2, 3}, {4, 5});
  // Each cell adds its own product to the cell up and to the left: T[1][1] = 1*4 + 2*5 = 14, while
  // T[2][1] = 2*4 + 3*5 = 23 starts afresh from the first column.
  const double expected[3][2] = {{4, 5}, {8, 14}, {12, 23}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(T[r][c], expected[r][c]) << r << "," << c;
}

TEST(CrossProductTable, WindowDotsOnADiagonal) {
  const double A[] = {1, 2, 3};
  const double B[] = {4, 5};
  CrossProductTable table = allocate_table(3);
  fill_table(table, A, 3, B, 2, -1);      // cells (1,0) and (2,1)
  EXPECT_EQ(window_dot(table, 1, 2), 23.0);  // first column: one cell, 2*4 + 3*5
  fill_table(table, A, 3, B, 2, 0);       // cells (0,0) and (1,1)
  EXPECT_EQ(window_dot(table, 1, 1), 10.0);  // T[1][1] - T[0][0] = 2*5
  fill_table(table, A, 3, B, 2, 1);       // cell (0,1)
  EXPECT_EQ(window_dot(table, 0, 1), 5.0);   // first row: one cell
  release_table(table);
}

TEST(CrossProductTable, CandidateLongerThanTarget) {
  const double A[] = {1, 2, 3, 4};
  const double B[] = {1, 1};
  CrossProductTable table = allocate_table(4);
  fill_table(table, A, 4, B, 2, -2);  // cells (2,0) and (3,1)
  EXPECT_EQ(table.cells, 2);
  // Rows 2 and 3 of A against the whole of B: 3*1 + 4*1.
  EXPECT_EQ(window_dot(table, 2, 2), 7.0);
  // The target's last column ends this diagonal after one row, so the cell count must fall from 2
  // to 1 in the reused table.
  fill_table(table, A, 4, B, 2, 1);   // cell (0,1) only
  EXPECT_EQ(table.cells, 1);
}

TEST(CrossProductTable, WindowDotsMatchDirectSumsOverAGridOfSizes) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> digit(-9, 9);
  for (int La : {1, 2, 5, 17}) {
    for (int Lb : {1, 3, 16}) {
      // Small integers: every partial sum is exact, so both forms agree to the bit.
      std::vector<double> A(La), B(Lb);
      for (double& x : A) x = digit(random);
      for (double& x : B) x = digit(random);
      CrossProductTable table = allocate_table(20);
      for (int L = 1; L <= std::min(La, Lb); ++L)
        for (int i = 0; i + L <= La; ++i)
          for (int k = 0; k + L <= Lb; ++k) {
            // Window i of A meets window k of B on diagonal k - i, where both advance together.
            // The table is refilled for every pair, so no result leans on the fill before it.
            fill_table(table, A.data(), La, B.data(), Lb, k - i);
            ASSERT_EQ(window_dot(table, i, L), dot_product(A.data(), i, B.data(), k, L))
                << La << " " << Lb << " " << L << " " << i << " " << k;
          }
    }
  }
}

TEST(CrossProductTable, FourDiagonalsAtOnceEqualFourSingleFills) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  std::vector<double> A(23), B(17);
  for (double& x : A) x = value(random);
  for (double& x : B) x = value(random);
  // The second batch mixes the two corner diagonals, -22 and 16, of one cell each, with diagonals
  // 3 and -4 of 14 and 17 cells, so four tables filled together must each stop at their own end.
  const int32_t batches[][4] = {{0, 1, -1, 2}, {-22, 16, 3, -4}, {5, -9, 12, 0}};
  for (const auto& diagonals : batches) {
    std::array<CrossProductTable, 4> together;
    for (auto& t : together) t = allocate_table(23);
    fill_tables(together.data(), A.data(), 23, B.data(), 17, diagonals);
    for (int k = 0; k < 4; ++k) {
      CrossProductTable alone = allocate_table(23);
      fill_table(alone, A.data(), 23, B.data(), 17, diagonals[k]);
      ASSERT_EQ(together[k].cells, alone.cells);
      ASSERT_EQ(together[k].first_row, alone.first_row);
      // Starts at -1 because the entry before the first cell has to match as well. The values are
      // not integers, so equality also asks for the same rounding in both fills.
      for (int32_t d = -1; d < alone.cells; ++d) EXPECT_EQ(together[k].sums()[d], alone.sums()[d]);
    }
  }
}

// Runs of four neighbouring diagonals, one or two at a time, in vectors: each table as
// fill_table leaves it, for candidates longer and shorter than the target, runs that reach the
// end of the table and a cut at a last row.
TEST(CrossProductTable, RunsOfFourEqualSingleFills) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  // Run g covers four diagonals from firsts[g] in steps of directions[g]. With one run, the second
  // entry of each pair is not compared. INT32_MAX leaves the rows uncut.
  struct Case {
    int32_t La, Lb, runs, firsts[2], directions[2], last_row;
  };
  // Several runs end on a corner diagonal of one cell, such as 19 to 22 for lengths 17 and 23. In
  // the fourth case, diagonals -26 to -29 begin at rows 26 to 29, beyond the last row 12.
  const Case cases[] = {{23, 17, 1, {1, 0}, {1, 1}, INT32_MAX},   {23, 17, 2, {6, -1}, {1, -1}, INT32_MAX},
                        {17, 23, 2, {-1, 19}, {-1, 1}, INT32_MAX}, {30, 30, 2, {-6, -26}, {-1, -1}, 12},
                        {9, 40, 2, {11, 36}, {1, 1}, 5},          {40, 9, 1, {-36, 0}, {-1, 1}, INT32_MAX}};
  for (const Case& c : cases) {
    std::vector<double> A(static_cast<size_t>(c.La)), B(static_cast<size_t>(c.Lb));
    for (double& x : A) x = value(random);
    for (double& x : B) x = value(random);
    const int32_t longest = std::max(c.La, c.Lb);
    std::array<CrossProductTable, 8> together;
    for (auto& t : together) t = allocate_table(longest);
    fill_runs_of_four(together.data(), c.runs, A.data(), c.La, B.data(), c.Lb, c.firsts, c.directions,
                      c.last_row);
    for (int k = 0; k < 4 * c.runs; ++k) {
      // Tables 0 to 3 belong to the first run, 4 to 7 to the second. In the second case k = 5
      // gives -1 + 1 * -1 = -2.
      const int32_t diagonal = c.firsts[k / 4] + (k % 4) * c.directions[k / 4];
      CrossProductTable alone = allocate_table(longest);
      fill_table(alone, A.data(), c.La, B.data(), c.Lb, diagonal, c.last_row);
      ASSERT_EQ(together[k].diagonal, diagonal);
      ASSERT_EQ(together[k].cells, alone.cells) << diagonal;
      ASSERT_EQ(together[k].first_row, alone.first_row) << diagonal;
      for (int32_t d = -1; d < alone.cells; ++d) EXPECT_EQ(together[k].sums()[d], alone.sums()[d]) << diagonal;
    }
  }
}

}  // namespace
}  // namespace ardel
