#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace ardel {

// Runs and steps of the worker pool follow one another within microseconds to a millisecond:
// a thread that waits for one looks for it this long before it sleeps on a condition
// variable. A sleeper's wake-up costs tens of microseconds, and on a virtual machine, whose
// idle processors the host must wake too, up to a few hundred: the next run or step then
// starts without it, and a run's end waits for it.
inline constexpr auto kLookBeforeSleeping = std::chrono::microseconds(500);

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
    // With more threads than processors, a thread that works may be waiting for this one's.
    std::this_thread::yield();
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
