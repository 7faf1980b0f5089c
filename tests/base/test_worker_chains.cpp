#include "base/worker_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ardel {
namespace {

// Chains of uneven steps on more threads than cores: every task of every step runs exactly
// once, and none of a chain's step starts before every task of the step before it is done.
TEST(WorkerChains, EachStepRunsWholeAndAfterTheOneBefore) {
  const int32_t threads = static_cast<int32_t>(std::thread::hardware_concurrency()) + 3;
  for (const int32_t workers : {1, 2, threads}) {
    WorkerPool pool(workers);
    constexpr int32_t kChains = 7;
    std::vector<int32_t> step(kChains, -1);  // the step each chain is at, set by next_step
    std::vector<int64_t> tasks_of(kChains, 0);
    // [chain][step]: tasks run, and tasks found running at another step
    std::vector<std::vector<std::atomic<int32_t>>> runs(kChains);
    for (auto& chain : runs) chain = std::vector<std::atomic<int32_t>>(40);
    std::vector<std::atomic<int32_t>> current(kChains);
    std::atomic<int32_t> out_of_step{0};
    const auto next_step = [&](int32_t c) -> int64_t {
      const int32_t s = ++step[c];
      if (s == 5 + c) return 0;
      // Before the next step begins, every task of the last one has run.
      if (s > 0 && runs[c][s - 1].load() != tasks_of[c]) out_of_step.fetch_add(1);
      current[c].store(s);
      tasks_of[c] = std::max<int64_t>(1, (s * 7 + c * 3) % 11);  // a step of none ends the chain
      return tasks_of[c];
    };
    run_chains(pool, kChains, next_step, [&](int32_t c, int64_t, int32_t worker) {
      ASSERT_GE(worker, 0);
      ASSERT_LT(worker, pool.size());
      const int32_t s = current[c].load();
      runs[c][s].fetch_add(1);
      std::this_thread::yield();
      if (current[c].load() != s) out_of_step.fetch_add(1);
    });
    for (int32_t c = 0; c < kChains; ++c) {
      EXPECT_EQ(step[c], 5 + c) << "chain " << c;
      for (int32_t s = 0; s < 5 + c; ++s)
        EXPECT_EQ(runs[c][s].load(), std::max<int32_t>(1, (s * 7 + c * 3) % 11)) << c << " " << s;
    }
    EXPECT_EQ(out_of_step.load(), 0) << workers << " workers";
  }
}

TEST(WorkerChains, AFailureEndsTheRunAndReachesTheCaller) {
  WorkerPool pool(4);
  for (int32_t attempt = 0; attempt < 20; ++attempt) {
    // Chains that never end: the run ends only because the failure stops the hand-out.
    std::atomic<int64_t> steps{0};
    try {
      run_chains(
          pool, 3, [&](int32_t) -> int64_t { return steps.fetch_add(1) < 1000000 ? 50 : 0; },
          [&](int32_t chain, int64_t index, int32_t) {
            if (chain == 1 && index == 20 && steps.load() > 9) throw std::runtime_error("task failed");
          });
      FAIL() << "no failure reported";
    } catch (const std::runtime_error& failure) {
      EXPECT_STREQ(failure.what(), "task failed");
    }
    EXPECT_LT(steps.load(), 1000000);
  }
  // A chain with no first step is done at once; the pool still works.
  int64_t ran = 0;
  run_chains(pool, 2, [](int32_t) -> int64_t { return 0; },
             [&](int32_t, int64_t, int32_t) { ++ran; });
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace ardel
