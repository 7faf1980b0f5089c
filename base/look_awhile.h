#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace ardel {

// Runs and steps of the worker pool follow one another within microseconds: a thread that
// waits for one looks for it this long before it sleeps on a condition variable, whose
// wake-up costs some microseconds more.
inline constexpr auto kLookBeforeSleeping = std::chrono::microseconds(50);

// A hint to the processor that the thread is spinning.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Whether `ready()` came true within kLookBeforeSleeping. `ready` reads atomics only: the
// caller still checks under its lock before it sleeps.
template <typename Ready>
bool comes_soon(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  do {
    for (int k = 0; k < 64; ++k) {
      if (ready()) return true;
      relax();
    }
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// A lock held for a few hundred instructions at a time by many threads, where sleeping on a
// contended std::mutex costs more than the wait. With std::condition_variable_any.
class SpinMutex {
 public:
  void lock() {
    // With more threads than cores the holder may have lost its core: after a while the
    // waiter gives its own up.
    for (int spins = 0; held_.exchange(true, std::memory_order_acquire);) {
      while (held_.load(std::memory_order_relaxed)) {
        if (++spins < 1024) {
          relax();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace ardel
