#include <gtest/gtest.h>

#include <random>

#include "core/segment_stats.h"
#include "search_matrix/cross_product_table.h"

namespace ardel {
namespace {

TEST(CrossProductTable, DiagonalRunningSums) {
  const double A[] = {1, 2, 3};
  const double B[] = {4, 5};
  CrossProductTable table = allocate_table(3);
  EXPECT_EQ(table.used_rows, 3);
  fill_table(table, A, 3, B, 2);
  EXPECT_EQ(table.used_rows, 3);
  EXPECT_EQ(table.used_columns, 2);
  const double expected[3][2] = {{4, 5}, {8, 14}, {12, 23}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(table.row(r)[c], expected[r][c]) << r << "," << c;
  EXPECT_EQ(window_dot(table, 1, 0, 2), 23.0);  // first column: one cell
  EXPECT_EQ(window_dot(table, 1, 1, 1), 10.0);
  EXPECT_EQ(window_dot(table, 0, 1, 1), 5.0);   // first row: one cell
  release_table(table);
}

TEST(CrossProductTable, LongerCandidateLeavesCellsBeyondTheTargetUntouched) {
  const double A[] = {1, 2, 3, 4};
  const double B[] = {1, 1};
  CrossProductTable table = allocate_table(4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) table.row(r)[c] = -7.0;
  fill_table(table, A, 4, B, 2);
  for (int r = 0; r < 4; ++r)
    for (int c = 2; c < 4; ++c) EXPECT_EQ(table.row(r)[c], -7.0);
  EXPECT_EQ(window_dot(table, 2, 0, 2), 7.0);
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
      fill_table(table, A.data(), La, B.data(), Lb);
      for (int L = 1; L <= std::min(La, Lb); ++L)
        for (int i = 0; i + L <= La; ++i)
          for (int k = 0; k + L <= Lb; ++k)
            ASSERT_EQ(window_dot(table, i, k, L), dot_product(A.data(), i, B.data(), k, L))
                << La << " " << Lb << " " << L << " " << i << " " << k;
    }
  }
}

}  // namespace
}  // namespace ardel
