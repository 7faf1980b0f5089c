// The diagonal scan, with its early rejection and in any order of diagonals, against the plain path:
// every window pair in order, the full table's dot product, the plain distance and strict rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "search/window_table.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_scan.h"
#include "series/segment_stats.h"

namespace ardel {
namespace {

constexpr double kNoMatch = kNoMatchDistance;

struct Plain {
  double distance = kNoMatch;
  int32_t position = -1;
};

// A series with flat stretches, repeats and near-constant windows: the cases where rounding
// and the flat-window rules matter.
std::vector<double> awkward_series(std::mt19937_64& random, int32_t n) {
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  std::uniform_int_distribution<int> kind(0, 5);
  std::vector<double> x(n);
  for (int32_t t = 0; t < n; ++t) {
    const int k = kind(random);
    if (t > 0 && k == 0) x[t] = x[t - 1];                      // flat stretch
    else if (t > 0 && k == 1) x[t] = x[t - 1] + 1e-13;         // nearly flat
    else if (t > 3 && k == 2) x[t] = x[t - 4];                 // repeat
    else x[t] = std::round(value(random) * 100) / 100;
  }
  return x;
}

// Every variant compiled into this build that the machine runs, the baseline one included.
class DiagonalScanVariant : public testing::TestWithParam<InstructionSet> {};

TEST_P(DiagonalScanVariant, MatchesThePlainPathExactly) {
  const DiagonalScan scan = scan_diagonal_for(GetParam());
  std::mt19937_64 random(3);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t La = 8 + trial % 13, Lb = 5 + (trial * 7) % 17;
    std::vector<Series> series;
    const auto a = awkward_series(random, La), b = awkward_series(random, Lb);
    series.push_back(make_series(0, La, a.data()));
    series.push_back(make_series(1, Lb, b.data()));
    const Series* pointers[] = {&series[0], &series[1]};
    for (int32_t L = 2; L <= std::min(La, Lb); L += 3) {
      for (const bool some_blocks : {false, true}) {
        WindowTable windows;
        fill_window_table(windows, pointers, 2, L);
        const int32_t starts = La - L + 1;
        std::vector<double> lm(starts + kScanPadding), ld(starts + kScanPadding);
        for (int32_t i = 0; i < starts; ++i) {
          lm[i] = L * windows.mean[i];
          ld[i] = L * windows.deviation[i];
        }
        std::vector<double> best(starts + kScanPadding, kNoMatch);
        std::vector<double> best_squared(starts + kScanPadding, INFINITY);
        std::vector<int32_t> position(starts + kScanPadding, -1);
        std::vector<double> reject_scale(starts + kScanPadding, -INFINITY);
        // Both paths: the one for deviations in the plain range and the guarded one.
        DiagonalLength length{L, starts, Lb - L + 1, CandidateRow{lm.data(), ld.data(), 2.0 * L},
                              windows.mean.data() + windows.offsets[1],
                              windows.deviation.data() + windows.offsets[1],
                              MatchTrackers{best.data(), best_squared.data(), position.data(),
                                            reject_scale.data()},
                              trial % 2 == 0};
        // Some blocks of starts, or every start.
        std::vector<int32_t> blocks, first_block;
        std::vector<char> listed(static_cast<size_t>(starts), !some_blocks);
        if (some_blocks) {
          for (int32_t b = 0; b * kStartBlock < starts; ++b)
            if (random() % 5 < 2) blocks.push_back(b);
          for (int32_t i = 0; i <= starts; ++i)
            first_block.push_back(static_cast<int32_t>(
                std::lower_bound(blocks.begin(), blocks.end(), (i + kStartBlock - 1) / kStartBlock) -
                blocks.begin()));
          for (const int32_t b : blocks)
            for (int32_t i = b * kStartBlock; i < std::min(starts, (b + 1) * kStartBlock); ++i) listed[i] = 1;
          length.blocks = blocks.data();
          length.block_count = static_cast<int32_t>(blocks.size());
          length.first_block = first_block.data();
        }
        CrossProductTable table = allocate_table(std::max(La, Lb));
        // Any order of the diagonals gives the plain rule's result.
        std::vector<int32_t> diagonals;
        for (int32_t diagonal = -(La - 1); diagonal < Lb; ++diagonal) diagonals.push_back(diagonal);
        std::shuffle(diagonals.begin(), diagonals.end(), random);
        for (const int32_t diagonal : diagonals) {
          fill_table(table, a.data(), La, b.data(), Lb, diagonal);
          scan(&table, 1, &length, 1);
        }
        for (int32_t i = 0; i < starts; ++i) {
          if (!listed[i]) continue;
          Plain plain;
          for (int32_t k = 0; k + L <= Lb; ++k) {
            fill_table(table, a.data(), La, b.data(), Lb, k - i);
            const double d = normalised_distance(window_dot(table, i, L), L, windows.mean[i],
                                                 windows.deviation[i],
                                                 windows.mean[windows.offsets[1] + k],
                                                 windows.deviation[windows.offsets[1] + k]);
            if (d < plain.distance) plain = {d, k};
          }
          ASSERT_EQ(best[i], plain.distance) << trial << " L " << L << " i " << i << " " << some_blocks;
          ASSERT_EQ(position[i], plain.position) << trial << " L " << L << " i " << i << " " << some_blocks;
        }
        release_table(table);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runnable, DiagonalScanVariant, testing::ValuesIn(runnable_instruction_sets()),
                         [](const auto& info) { return std::string(instruction_set_name(info.param)); });

}  // namespace
}  // namespace ardel
