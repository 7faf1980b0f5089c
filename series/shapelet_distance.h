#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "series/series.h"

namespace ardel {

// How a shapelet is compared with a window of a series. `normalised`: both are z-normalised
// first, so only their shapes count (the classic distance). `raw`: the plain Euclidean
// distance of the values as they are, so a window's level and amplitude count too.
enum class ShapeletDistance { normalised, raw };

// "normalised" or "raw"; and back (nothing for any other word).
std::string_view distance_name(ShapeletDistance distance);
std::optional<ShapeletDistance> distance_of_name(std::string_view name);

// How the nodes of a tree choose between the two distances. `fixed`: every candidate takes the
// tree's one distance. `both`: every candidate is tried with each. `node`: each node draws one
// distance for all its candidates, the raw one with the share `raw_share`. `candidate`: each
// node gives that share of its candidate series (rounded by a draw) the raw distance and the
// others the normalised one.
enum class DistanceMix { fixed, both, node, candidate };

struct DistanceChoice {
  DistanceMix mix = DistanceMix::fixed;
  ShapeletDistance distance = ShapeletDistance::normalised;  // of `fixed`
  double raw_share = 0.0;                                    // of `node` and `candidate`
  uint64_t seed = 0;  // the draws of `node` and `candidate`, with the node's number
};

// "fixed", "both", "node" or "candidate"; and back (nothing for any other word).
std::string_view mix_name(DistanceMix mix);
std::optional<DistanceMix> mix_of_name(std::string_view name);

// Whether every series has one mean and one deviation, to a thousandth of the largest
// deviation: a set whose series were brought to one level and scale (z-normalised, as the
// archives' univariate sets are) before they reached us. Their levels and amplitudes then tell
// nothing of their classes.
bool levels_equalised(const std::vector<const std::vector<Series>*>& sets);

// A window's sum and sum of squares, of the values as a Series holds them (less its offset).
struct RawWindow {
  double sum;
  double squares;
};

// From the series' running sums, the window's own first value taken in as segment_stats takes
// it, so a window at 0 needs no entry before it.
inline RawWindow raw_window(const Series& x, int32_t start, int32_t length) {
  const int32_t e = start + length - 1;
  const double first = x.values[start];
  return {(x.sums[e] - x.sums[start]) + first, (x.square_sums[e] - x.square_sums[start]) + first * first};
}

// The squared raw distance of windows a and b of `length` values from their dot product (of
// the held values) and their terms: a Series holds its values less its offset, so with
// shift = a's offset - b's offset the values read differ by (a - b) + shift, and
//   sum ((a - b) + shift)^2 = (squares_a + squares_b - 2 dot) + shift (2 (sum_a - sum_b) + L shift).
// With no shift (every series near zero, or two series of one offset) the second term is an
// exact 0. Rounding can leave a perfect match slightly below 0: it counts as 0.
inline double raw_squared_distance(double dot, double length, const RawWindow& a, const RawWindow& b,
                                   double shift) {
  const double d = ((a.squares + b.squares) - 2.0 * dot) + shift * (2.0 * (a.sum - b.sum) + length * shift);
  return d > 0 ? d : 0.0;
}

inline double raw_distance(double dot, double length, const RawWindow& a, const RawWindow& b, double shift) {
  return std::sqrt(raw_squared_distance(dot, length, a, b, shift));
}

}  // namespace ardel
