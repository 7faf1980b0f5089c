#pragma once

#include <chrono>

namespace ardel {

// Runs and steps of the worker pool follow one another within microseconds: a thread that
// waits for one looks for it this long before it sleeps on a condition variable, whose
// wake-up costs some microseconds more.
inline constexpr auto kLookBeforeSleeping = std::chrono::microseconds(50);

// Whether `ready()` came true within kLookBeforeSleeping. `ready` reads atomics only: the
// caller still checks under its lock before it sleeps.
template <typename Ready>
bool comes_soon(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  do {
    for (int k = 0; k < 64; ++k)
      if (ready()) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

}  // namespace ardel
