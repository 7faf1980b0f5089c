#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace ardel {

// The cores of one run that several worker pools take turns on: a pool done with its work
// gives its cores back, and a pool that goes on takes them at its next step (see
// WorkerPool::take_lent), so that no core waits for long while some pool still has work.
class SharedCores {
 public:
  // The cores of a run of `total` threads: the thread that starts it always holds one, so at
  // most total - 1 are ever free.
  explicit SharedCores(int32_t total) : most_free_(std::max(0, total - 1)) {}
  SharedCores(const SharedCores&) = delete;
  SharedCores& operator=(const SharedCores&) = delete;

  // At most `most` of the cores given back so far.
  int32_t take(int32_t most) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int32_t taken = std::clamp(free_, 0, std::max(0, most));
    free_ -= taken;
    return taken;
  }
  void give_back(int32_t cores) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_ += cores;
    if (free_ > most_free_) miscounted_ = true;
  }
  // Whether more cores were ever given back than the run has: a pool gave back cores it no
  // longer held.
  bool miscounted() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return miscounted_;
  }

 private:
  std::mutex mutex_;
  int32_t free_ = 0;
  int32_t most_free_;
  bool miscounted_ = false;
};

}  // namespace ardel
