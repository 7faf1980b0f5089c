#pragma once

#include <cstdint>

namespace ardel {

// The shapelet lengths a tree tries: min_length, min_length + step, ... up to max_length and
// to each candidate series' own length. Fixed before the root is built; read-only afterwards.
struct LengthGrid {
  int32_t min_length = 0;
  int32_t max_length = 0;
  int32_t step = 0;
};

// The grid's defaults where none is given; the longest length defaults to the longest series.
inline constexpr int32_t kDefaultMinLength = 10;
inline constexpr int32_t kDefaultStep = 10;

}  // namespace ardel
