#pragma once

#include <cstdint>

namespace ardel {

// Fixed by the driver before the root is built; read-only afterwards.
struct RunParameters {
  int32_t min_length = 10;
  int32_t max_length = 0;
  int32_t step = 10;
  int32_t longest_length = 0;
  int32_t shortest_length = 999999999;
};

}  // namespace ardel
