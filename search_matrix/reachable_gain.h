#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"

namespace ardel {

// Whether a candidate whose best matches are known in some of a node's series can still reach
// an information gain, wherever its matches in the other series turn out to lie.
//
// The final line's left side at any split is a prefix of the measured series (in line order:
// distance, then series index) plus any number of the unmeasured series of each class. The
// gain is convex in the left side's class counts, so over the counts that one prefix allows
// it is greatest at a corner: every unmeasured series of a class on the same side. Along a
// run of measured series of one class the counts move along one axis, so only the prefixes
// that end a run need to be tried.

// The margin below a gain by which a bound must fall before it counts as below. It must be far
// wider than the rounding of either the split scan's gain (a few operations per class on terms
// below ln C) or of W / n (a few operations per class on terms below n ln n, each rounded by a
// relative 2^-53: about 4 C ln(n) 2^-53, under 1e-14 C for any node of up to 2^31 series).
// 1e-11 C keeps a factor of 1000 over that; below 100 classes the margin stays at 1e-9.
constexpr double kReachMargin = 1e-9;
constexpr double kReachMarginPerClass = 1e-11;
inline double reach_margin(int32_t class_count) {
  const double scaled = kReachMarginPerClass * class_count;
  return scaled > kReachMargin ? scaled : kReachMargin;
}

// A node's terms for can_reach. Gains are compared through W = L ln L + R ln R - sum over
// classes of (l ln l + r ln r), the sides' sizes and class counts: gain = entropy - W / n.
struct GainReach {
  int32_t series_count = 0;            // n
  int32_t class_count = 0;
  double entropy = 0.0;                // the node's, as its lines hold it
  double margin = kReachMargin;        // reach_margin(class_count)
  std::vector<int32_t> class_totals;
  std::vector<double> x_log_x;         // x ln x for x = 0..n
  std::vector<double> size_terms;      // L ln L + R ln R for a left side of L = 0..n series
};

GainReach make_gain_reach(const DistanceLine& node_line);

// Classes whose unmeasured series are placed both ways, corner by corner; with more, only the
// cheaper bound below is used.
constexpr int32_t kCornerClasses = 8;

// Working space of one caller, sized by can_reach.
struct ReachScratch {
  std::vector<int32_t> prefix, unmeasured, open;
  std::vector<double> low, high;  // per class, its term with its unmeasured on the right, left
};

// Whether some split of some placement of the unmeasured series has a gain of at least
// `gain` - margin. `series` lists the `measured` series in line order, `class_of` gives
// each series' class, and `measured_counts` counts the measured series per class. False means
// the candidate's gain is below `gain`. A cut is named by the number of measured series before
// it. `cut` is the reaching cut: given, when not negative, the cut tried first (the one that
// reached at an earlier check tends to reach again); on a true result, the cut that reached.
bool can_reach(const GainReach& reach, const int32_t* series, const int32_t* class_of,
               int32_t measured, const int32_t* measured_counts, double gain, int32_t& cut,
               ReachScratch& scratch);

}  // namespace ardel
