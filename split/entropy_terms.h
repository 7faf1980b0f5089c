#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace ardel {

// ln(p) * p for p = count / size, for every count and size up to a node's series count, so a
// split scan needs no logarithm. Each term is computed by the same operations as the direct
// formula, so sums of terms are the same to the last bit. Nodes too large for the table
// compute the terms directly.
class EntropyTerms {
 public:
  static constexpr int32_t kLargestTabled = 1024;

  explicit EntropyTerms(int32_t largest_size);

  // size / capacity for a side's size (a whole number) in a line of `capacity` entries, from
  // the table when the line has the node's capacity: the same division, done once.
  double fraction(double size, int32_t capacity) const {
    const auto s = static_cast<int32_t>(size);
    if (capacity == largest_ && s >= 0 && s <= largest_ && static_cast<double>(s) == size)
      return fractions_[s];
    return size / static_cast<double>(capacity);
  }

  // count * ln(count) for 0 <= count <= the largest size (0 for 0): the sums a gain estimate
  // keeps per side (see gain_estimate.h).
  double x_log_x(int32_t count) const { return x_log_x_[count]; }
  int32_t largest() const { return largest_; }

  // The term for count >= 1 and size >= count, as a double-valued size.
  double term(int32_t count, double size) const {
    const auto s = static_cast<int32_t>(size);
    if (tabled_ && s <= largest_) return terms_[row_start(s) + count];
    const double p = count / size;
    return std::log(p) * p;
  }

 private:
  static int64_t row_start(int32_t size) { return int64_t{size} * (size + 1) / 2; }
  int32_t largest_;
  bool tabled_;
  std::vector<double> terms_;  // row s holds counts 0..s
  std::vector<double> fractions_;  // s / largest_ for s = 0..largest_
  std::vector<double> x_log_x_;    // s * ln(s) for s = 0..largest_
};

}  // namespace ardel
