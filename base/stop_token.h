#pragma once

#include <atomic>
#include <exception>

namespace ardel {

// A run stopped from outside (a library caller's interrupt), or by a failure elsewhere in it,
// before it completed.
struct Cancelled : std::exception {
  const char* what() const noexcept override { return "the run was cancelled"; }
};

// The stop of a run, or of a part of one: requested once (a failure, an interrupt) by whoever
// sees the cause, and read by every task of it at its next check. A token made within another
// stops when that one does too: a forest's trees stop with the run, a node's higher side with
// the run and with its lower side.
class StopToken {
 public:
  StopToken() = default;
  // Within `outer`, none: a token of its own.
  explicit StopToken(const StopToken* outer) : outer_(outer) {}
  StopToken(const StopToken&) = delete;
  StopToken& operator=(const StopToken&) = delete;

  void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool stop_requested() const noexcept {
    for (const StopToken* token = this; token != nullptr; token = token->outer_)
      if (token->requested_.load(std::memory_order_relaxed)) return true;
    return false;
  }
  // Throws Cancelled once a stop was requested.
  void check() const {
    if (stop_requested()) throw Cancelled();
  }

 private:
  std::atomic<bool> requested_{false};
  const StopToken* outer_ = nullptr;
};

}  // namespace ardel
