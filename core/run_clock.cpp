/*
 * Gives monotonic elapsed time in whole milliseconds, meaningful only as a difference of two
 * readings, and the processor time used, also in milliseconds.
 */
#include "core/run_clock.h"

#include <chrono>
#include <ctime>

namespace ardel {

double elapsed_milliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

double processor_milliseconds() {
  return static_cast<double>(std::clock()) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace ardel
