#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ardel {
namespace {

// Many short runs of uneven sizes and bodies, with more threads than cores so that workers
// wake late: every index of every run must be run exactly once, by that run's body.
TEST(WorkerPool, EveryIndexOfEveryRunRunsExactlyOnce) {
  const int32_t threads = static_cast<int32_t>(std::thread::hardware_concurrency()) * 2 + 3;
  WorkerPool pool(threads);
  std::vector<std::atomic<int32_t>> counts(257);
  std::vector<int32_t> wrong_run(1, 0);
  std::atomic<int64_t> strays{0};
  for (int32_t run = 0; run < 20000; ++run) {
    const int64_t count = 1 + (run * 7919) % 257;
    for (int64_t k = 0; k < count; ++k) counts[k].store(0, std::memory_order_relaxed);
    // A body that resizes storage it owns: a double run would corrupt it.
    std::vector<std::vector<int32_t>> owned(static_cast<size_t>(count));
    pool.run(count, [&, run](int64_t index, int32_t worker) {
      if (index < 0 || index >= count || worker < 0 || worker >= pool.size()) {
        strays.fetch_add(1);
        return;
      }
      owned[static_cast<size_t>(index)].resize(static_cast<size_t>(1 + (index + run) % 13), run);
      counts[index].fetch_add(1, std::memory_order_relaxed);
    });
    for (int64_t k = 0; k < count; ++k) {
      ASSERT_EQ(counts[k].load(), 1) << "run " << run << " index " << k;
      ASSERT_EQ(owned[k].size(), static_cast<size_t>(1 + (k + run) % 13));
    }
  }
  EXPECT_EQ(strays.load(), 0);
}

TEST(WorkerPool, AFailureInAWorkerReachesTheCaller) {
  WorkerPool pool(4);
  for (int32_t attempt = 0; attempt < 50; ++attempt) {
    std::atomic<int32_t> thrown{0};
    try {
      pool.run(1000, [&](int64_t index, int32_t) {
        if (index % 97 == 13) {
          thrown.fetch_add(1);
          throw std::runtime_error("index " + std::to_string(index));
        }
      });
      FAIL() << "no failure reported";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()).rfind("index ", 0), 0u);
    }
    EXPECT_GE(thrown.load(), 1);
  }
  // The pool still works after a failed run.
  std::atomic<int64_t> sum{0};
  pool.run(100, [&](int64_t index, int32_t) { sum.fetch_add(index); });
  EXPECT_EQ(sum.load(), 4950);
}

TEST(WorkerPool, OneWorkerRunsInTheCallingThread) {
  WorkerPool pool(1);
  EXPECT_EQ(pool.size(), 1);
  const std::thread::id caller = std::this_thread::get_id();
  int64_t seen = 0;
  pool.run(10, [&](int64_t index, int32_t worker) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(worker, 0);
    seen += index;
  });
  EXPECT_EQ(seen, 45);
}

// Whole tasks side by side, each with a pool of its own: the inner pools of one worker run
// every index in the thread of the task that owns them; a body that starts a run of the pool
// running it is refused.
TEST(WorkerPool, TasksWithPoolsOfTheirOwnAndRunsFromInsideABody) {
  WorkerPool outer(4);
  std::vector<int64_t> sums(16, 0);
  std::atomic<int32_t> foreign{0};
  outer.run(16, [&](int64_t task, int32_t) {
    WorkerPool own(1);
    const std::thread::id here = std::this_thread::get_id();
    own.run(100, [&](int64_t index, int32_t worker) {
      if (std::this_thread::get_id() != here || worker != 0) foreign.fetch_add(1);
      sums[task] += index;
    });
  });
  EXPECT_EQ(foreign.load(), 0);
  for (const int64_t sum : sums) EXPECT_EQ(sum, 4950);

  for (const int32_t workers : {1, 3}) {
    WorkerPool pool(workers);
    std::atomic<int32_t> refused{0};
    pool.run(8, [&](int64_t, int32_t) {
      try {
        pool.run(2, [](int64_t, int32_t) {});
      } catch (const std::logic_error&) {
        refused.fetch_add(1);
      }
    });
    EXPECT_EQ(refused.load(), 8) << workers << " workers";
    EXPECT_FALSE(pool.runs_here());
  }
}

// A pool that shares cores with others takes those given back at its next take_lent, up to
// its capacity, and runs on them; once it has released them its runs are the caller's alone.
TEST(WorkerPool, LentCoresJoinAtTheNextTakeAndLeaveOnRelease) {
  SharedCores cores(12);
  WorkerPool pool(2, 5);
  pool.lend_from(&cores);
  EXPECT_EQ(pool.size(), 2);
  EXPECT_EQ(pool.capacity(), 5);
  const auto workers_of_a_run = [&pool] {
    std::vector<std::atomic<int32_t>> seen(static_cast<size_t>(pool.capacity()));
    std::atomic<int32_t> strays{0};
    std::atomic<int32_t> waiting{pool.size()};
    // Each index waits for all the run's workers to arrive, so that every one of them takes one.
    pool.run(pool.size(), [&](int64_t, int32_t worker) {
      if (worker < 0 || worker >= pool.size()) strays.fetch_add(1);
      else seen[static_cast<size_t>(worker)].fetch_add(1);
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
    });
    int32_t workers = 0;
    for (const auto& count : seen) workers += count.load() > 0 ? 1 : 0;
    EXPECT_EQ(strays.load(), 0);
    return workers;
  };
  EXPECT_EQ(workers_of_a_run(), 2);
  cores.give_back(7);
  pool.take_lent();
  EXPECT_EQ(pool.size(), 5);  // three taken, four left for others
  EXPECT_EQ(workers_of_a_run(), 5);
  EXPECT_EQ(cores.take(100), 4);
  EXPECT_EQ(pool.release(), 5);
  EXPECT_EQ(pool.size(), 1);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int32_t> elsewhere{0};
  pool.run(50, [&](int64_t, int32_t) {
    if (std::this_thread::get_id() != caller) elsewhere.fetch_add(1);
  });
  EXPECT_EQ(elsewhere.load(), 0);
  cores.give_back(2);
  pool.take_lent();
  EXPECT_EQ(pool.size(), 3);
  EXPECT_EQ(workers_of_a_run(), 3);
  pool.lend_from(nullptr);  // its own threads, all of them, again
  EXPECT_EQ(pool.size(), 5);
  EXPECT_EQ(workers_of_a_run(), 5);
}

}  // namespace
}  // namespace ardel
