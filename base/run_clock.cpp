/*
 * Reads the steady clock, which no change of the system's time moves, and the calling thread's
 * processor clock; elapsed time comes in whole milliseconds, processor time keeps its fraction.
 */
#include "base/run_clock.h"

#include <chrono>
#include <ctime>
#include <time.h>

namespace ardel {

double elapsed_milliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

double thread_processor_milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // 2 s and 500,000 ns give 2000.5.
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace ardel
