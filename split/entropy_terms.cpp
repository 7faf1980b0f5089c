/*
 * Fills every lookup table at construction; the quadratic one, terms_, stays empty for sizes above
 * kLargestTabled.
 */
#include "split/entropy_terms.h"

namespace ardel {

EntropyTerms::EntropyTerms(int32_t largest_size)
    : largest_(largest_size), tabled_(largest_size <= kLargestTabled) {
  fractions_.resize(static_cast<size_t>(largest_ > 0 ? largest_ + 1 : 1));
  x_log_x_.assign(fractions_.size(), 0.0);
  for (int32_t s = 0; s <= largest_; ++s) {
    fractions_[s] = static_cast<double>(s) / static_cast<double>(largest_);
    // 0 and 1 keep the assigned 0.0; computing 0 * ln(0) would give NaN.
    if (s > 1) x_log_x_[s] = static_cast<double>(s) * std::log(static_cast<double>(s));
  }
  if (!tabled_) return;
  // The start of the row past the last is the total: largest_ 3 gives 4 * 5 / 2 = 10.
  terms_.resize(static_cast<size_t>(row_start(largest_ + 1)));
  for (int32_t s = 1; s <= largest_; ++s) {
    const double size = static_cast<double>(s);
    for (int32_t c = 1; c <= s; ++c) {
      const double p = c / size;
      terms_[row_start(s) + c] = std::log(p) * p;
    }
  }
}

}  // namespace ardel
