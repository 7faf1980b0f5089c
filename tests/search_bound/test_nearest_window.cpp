// The lane-parallel scan over several lengths against the plain path: dot_product over every
// window in order, the plain distance and the strict rule.
#include <gtest/gtest.h>

#include <random>

#include "search/window_table.h"
#include "search_bound/nearest_window.h"

namespace ardel {
namespace {

// Every variant compiled into this build that the machine runs, the baseline one included.
class NearestWindowsVariant : public testing::TestWithParam<InstructionSet> {};

TEST_P(NearestWindowsVariant, MatchPlainBestMatchesForEveryLength) {
  const NearestWindows nearest = nearest_windows_for(GetParam());
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> value(-3.0, 3.0);
  std::uniform_int_distribution<int> kind(0, 4);
  for (int trial = 0; trial < 30; ++trial) {
    // The target is at times shorter than the candidate. In trial 0, lengths 8 to 20 have no
    // window in its 7 values and must come back with position -1.
    const int32_t La = 20 + trial, Lb = 7 + (trial * 11) % 90;
    std::vector<double> a(La), b(Lb);
    // About one value in five repeats the one before it and the others are rounded to steps of
    // 0.02, so that flat windows and equal distances can occur.
    for (auto* x : {&a, &b})
      for (size_t t = 0; t < x->size(); ++t)
        (*x)[t] = (t > 0 && kind(random) == 0) ? (*x)[t - 1] : std::round(value(random) * 50) / 50;
    std::vector<Series> series{make_series(0, La, a.data()), make_series(1, Lb, b.data())};
    const Series* pointers[] = {&series[0], &series[1]};
    // Only the scan gets the padded copy. The plain path reads b itself, so a result that took in
    // the zeros past the end would differ.
    std::vector<double> padded(b);
    padded.insert(padded.end(), kWindowPadding, 0.0);
    std::vector<int32_t> lengths;
    // Lengths ascend, so the loop that gathers the points can stop at the first one that runs past
    // the end of a.
    for (int32_t L = 2; L <= La; L += 1 + trial % 4) lengths.push_back(L);
    std::vector<WindowTable> tables(lengths.size());
    for (size_t g = 0; g < lengths.size(); ++g) fill_window_table(tables[g], pointers, 2, lengths[g]);
    for (int32_t s = 0; s + lengths[0] <= La; s += 3) {
      std::vector<LengthPoint> points;
      for (size_t g = 0; g < lengths.size() && s + lengths[g] <= La; ++g) {
        const WindowTable& t = tables[g];
        // The table holds the windows of both series: the candidate's, of series 0, are indexed by
        // s directly, the target's begin at offsets[1].
        points.push_back({lengths[g], candidate_terms(lengths[g], t.mean[s], t.deviation[s]),
                          TargetWindows{padded.data(), t.mean.data() + t.offsets[1],
                                        t.deviation.data() + t.offsets[1], t.windows[1]}});
      }
      std::vector<BestMatch> out(points.size());
      nearest(a.data() + s, points.data(), static_cast<int32_t>(points.size()), out.data());
      for (size_t g = 0; g < points.size(); ++g) {
        const int32_t L = points[g].length;
        const WindowTable& t = tables[g];
        // With the strict comparison below, the first of equal distances wins, and a target
        // without a window keeps this distance and position -1.
        double plain = kNoMatchDistance;
        int32_t position = -1;
        for (int32_t k = 0; k + L <= Lb; ++k) {
          const double d = normalised_distance(dot_product(a.data(), s, b.data(), k, L),
                                               points[g].terms, t.mean[t.offsets[1] + k],
                                               t.deviation[t.offsets[1] + k]);
          if (d < plain) {
            plain = d;
            position = k;
          }
        }
        // Compared without a tolerance, so the lanes must round just as dot_product does.
        ASSERT_EQ(out[g].distance, plain) << trial << " s " << s << " L " << L;
        ASSERT_EQ(out[g].position, position) << trial << " s " << s << " L " << L;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runnable, NearestWindowsVariant, testing::ValuesIn(runnable_instruction_sets()),
                         [](const auto& info) { return std::string(instruction_set_name(info.param)); });

}  // namespace
}  // namespace ardel
