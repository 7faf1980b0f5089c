#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ardel {

// The cores this process may run on (its affinity mask, as mpirun or a batch system sets it),
// at least 1.
int32_t usable_cores();

// The threads of one run: a fixed set of size() threads (the one that drives the run, and
// size() - 1 started here), on which every parallel part of the run is a task. Two kinds:
//
// - `run(count, body)` hands the indices 0..count-1 out in small chunks to the calling thread
//   and to whichever threads of the pool are free, and returns when all are done and every
//   thread has left the run. A body learns the number of the thread that runs it (from 0 to
//   size() - 1, each thread its own), for state kept per thread. Results must not depend on
//   which thread takes which index. The first exception thrown by a body stops the hand-out
//   and is rethrown by `run` in the calling thread. A body must not start a run of the pool
//   that runs it (std::logic_error).
// - a Task, spawned to be grown by a free thread while the spawning one goes on, and joined by
//   it with `withdraw`: a task no thread has taken yet is handed back, for the caller to run
//   itself; one taken is waited for.
//
// A free thread takes the oldest task spawned first, else joins a run still handing out
// indices. A thread that waits for a task another took joins runs meanwhile, and never takes a
// task, so that no thread grows one task inside another. No thread is started after the pool.
class WorkerPool {
 public:
  struct Task {
    std::function<void()> work;
    std::exception_ptr failure;  // of `work`, once a thread of the pool ran it
    enum class State { idle, queued, taken, done } state = State::idle;  // under the pool's lock
  };

  // Starts threads - 1 threads; throws std::system_error, with no thread left running, when
  // one cannot be started.
  explicit WorkerPool(int32_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool's threads: what callers size per-thread state by.
  int32_t size() const { return static_cast<int32_t>(threads_.size()) + 1; }
  // The threads a run started now may expect: the caller and its share of the threads that
  // grow nothing of their own now (those looking for work or in runs), shared among the threads
  // that do. A search plans its steps for them; what it finds does not depend on it.
  int32_t share_now() const {
    const int32_t free = looking_.load(std::memory_order_relaxed) + helping_.load(std::memory_order_relaxed);
    const int32_t growing = std::max(1, size() - free);
    return std::min(size(), 1 + (free + growing - 1) / growing);
  }
  void run(int64_t count, const std::function<void(int64_t index, int32_t worker)>& body);
  // Whether the calling thread is running a body of this pool.
  bool runs_here() const;

  // Offers `task` (not yet spawned, or done) to the free threads.
  void spawn(Task& task);
  // True when a thread took the task: it is done now, its failure in task.failure. False when
  // none had: it is handed back unrun. Throws nothing.
  bool withdraw(Task& task) noexcept;
  // Runs the tasks given (spawned by the caller, in their order) and every other work there is,
  // as the pool's threads do, until each of them is done; then rethrows nothing: each keeps its
  // own failure.
  void finish(std::vector<Task>& tasks) noexcept;

 private:
  // One call of `run`: lives on the caller's stack; threads join it only under the lock, while
  // it is open.
  struct Run {
    const std::function<void(int64_t, int32_t)>* body;
    int64_t count;
    int64_t chunk;                 // indices taken at a time
    std::atomic<int64_t> next{0};  // the first index not yet taken
    std::atomic<int32_t> joined{0};  // threads in it besides the caller; changed under the lock
    std::exception_ptr failure;    // the first, under the lock
  };

  void work(int32_t worker);
  void take_indices(Run& run, int32_t worker);
  static bool wants_thread(const Run& run);
  // With the lock held: an open run with indices left for one more thread, if any.
  Run* joinable();
  // With the lock held: joins `run`, takes indices until none is left, leaves it.
  void join(Run& run, int32_t worker, std::unique_lock<std::mutex>& lock);
  // With the lock held: runs the oldest task.
  void take_task(std::unique_lock<std::mutex>& lock);
  // With the lock held: takes tasks (when `tasks`) and joins runs until `done` holds or the pool
  // stops, waiting when there is neither.
  void serve(int32_t worker, std::unique_lock<std::mutex>& lock, bool tasks, const std::function<bool()>& done);
  // With the lock held: whether there is work for a thread that takes tasks (or, not, only runs).
  bool has_work(bool tasks) const;
  // With the lock held: waits until there is work or `done` holds, spinning awhile first.
  void wait_for_work(std::unique_lock<std::mutex>& lock, bool tasks, const std::function<bool()>& done);
  void stop();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;  // work appeared, a task is done, or the pool stops
  std::condition_variable left_;  // the last thread that joined a run left it
  std::vector<Run*> runs_;    // open
  std::deque<Task*> tasks_;   // spawned, not yet taken
  // Changed under the lock whenever work appears or ends; read without it by a thread that
  // waits awhile before sleeping.
  std::atomic<uint64_t> generation_{0};
  std::atomic<int32_t> looking_{0};  // threads waiting for work
  std::atomic<int32_t> helping_{0};  // threads in a run they did not start
  bool stopping_ = false;
};

}  // namespace ardel
