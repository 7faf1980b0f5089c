#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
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

// A task spawned is handed back unrun when no thread took it (a pool of one thread has none
// to take it); one that a free thread took is done when withdraw returns, its failure kept.
TEST(WorkerPool, ATaskIsHandedBackUnrunOrGrownByAFreeThread) {
  WorkerPool alone(1);
  int32_t ran = 0;
  WorkerPool::Task task;
  task.work = [&] { ++ran; };
  alone.spawn(task);
  EXPECT_FALSE(alone.withdraw(task));
  EXPECT_EQ(ran, 0);

  WorkerPool pool(3);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> started{false}, go{false};
  std::thread::id grower;
  WorkerPool::Task taken;
  taken.work = [&] {
    grower = std::this_thread::get_id();
    started = true;
    while (!go.load()) std::this_thread::yield();
    throw std::runtime_error("the task's failure");
  };
  pool.spawn(taken);
  while (!started.load()) std::this_thread::yield();  // a free thread took it
  go = true;
  ASSERT_TRUE(pool.withdraw(taken));
  EXPECT_NE(grower, caller);
  ASSERT_TRUE(taken.failure);
  EXPECT_THROW(std::rethrow_exception(taken.failure), std::runtime_error);
}

// A thread that waits for a task another thread grows joins that task's runs: here the run's
// first index cannot end before some other thread has run one of its indices, and the only
// other thread is the one waiting.
TEST(WorkerPool, AThreadWaitingForATaskJoinsItsRuns) {
  WorkerPool pool(2);
  std::atomic<bool> joined{false};
  WorkerPool::Task task;
  task.work = [&] {
    while (pool.share_now() < 2) std::this_thread::yield();  // the caller waits for the task
    const std::thread::id grower = std::this_thread::get_id();
    pool.run(64, [&](int64_t index, int32_t) {
      if (std::this_thread::get_id() != grower) joined = true;
      if (index == 0)
        while (!joined.load()) std::this_thread::yield();
    });
  };
  pool.spawn(task);
  EXPECT_TRUE(pool.withdraw(task) || (task.work(), true));
  EXPECT_TRUE(joined.load());
  EXPECT_FALSE(task.failure);
}

// finish grows every task given, and those they spawn, on the pool's threads and the caller's
// alone: no thread is started on the way, whatever the tasks spawn.
TEST(WorkerPool, FinishGrowsEveryTaskOnThePoolsThreadsAlone) {
  for (const int32_t threads : {1, 2, 5}) {
    WorkerPool pool(threads);
    std::mutex seen_lock;
    std::vector<std::thread::id> seen;
    std::atomic<int64_t> sum{0};
    const auto note = [&] {
      const std::lock_guard<std::mutex> lock(seen_lock);
      if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end())
        seen.push_back(std::this_thread::get_id());
    };
    std::vector<WorkerPool::Task> tasks(40);
    for (size_t k = 0; k < tasks.size(); ++k) {
      tasks[k].work = [&, k] {
        note();
        // Each task offers a half of its work and does the other, as a node grows its sides.
        WorkerPool::Task half;
        half.work = [&] {
          note();
          pool.run(50, [&](int64_t index, int32_t) { sum.fetch_add(index); });
        };
        pool.spawn(half);
        pool.run(50, [&](int64_t index, int32_t) {
          note();
          sum.fetch_add(index + static_cast<int64_t>(k) * 0);
        });
        if (!pool.withdraw(half)) half.work();
      };
      pool.spawn(tasks[k]);
    }
    pool.finish(tasks);
    EXPECT_EQ(sum.load(), 40 * 2 * 1225) << threads << " threads";
    EXPECT_LE(seen.size(), static_cast<size_t>(threads)) << threads << " threads";
    for (const WorkerPool::Task& task : tasks) EXPECT_FALSE(task.failure);
  }
}

// The threads of this process, from /proc/self/status (0 where it cannot be read).
int32_t process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

// However busy it is, with tasks that spawn and runs inside them, a pool brings the process at
// most size() - 1 threads besides those it had: fewer cores than threads, or more.
TEST(WorkerPool, APoolBringsNoMoreThreadsThanItsSize) {
  if (process_threads() == 0) GTEST_SKIP() << "no /proc/self/status to count the threads in";
  for (const int32_t threads : {1, 2, usable_cores() + 2}) {
    const int32_t before = process_threads();
    WorkerPool pool(threads);
    std::atomic<int32_t> most{0};
    const auto count = [&] {
      const int32_t now = process_threads();
      for (int32_t seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {}
    };
    std::vector<WorkerPool::Task> tasks(24);
    for (WorkerPool::Task& task : tasks) {
      task.work = [&] {
        WorkerPool::Task half;
        half.work = [&] { pool.run(200, [&](int64_t index, int32_t) { if (index % 50 == 0) count(); }); };
        pool.spawn(half);
        pool.run(200, [&](int64_t index, int32_t) { if (index % 50 == 0) count(); });
        if (!pool.withdraw(half)) half.work();
      };
      pool.spawn(task);
    }
    pool.finish(tasks);
    EXPECT_GT(most.load(), 0);
    EXPECT_LE(most.load(), before + threads - 1) << threads << " threads";
  }
}

}  // namespace
}  // namespace ardel
