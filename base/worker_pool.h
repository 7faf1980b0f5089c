#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/shared_cores.h"

namespace ardel {

// The cores this process may run on (its affinity mask, as mpirun or a batch system sets it),
// at least 1.
int32_t usable_cores();

// A fixed set of threads for one run. `run` hands out the indices 0..count-1 in small chunks to
// the workers (the calling thread is worker 0) and returns when all are done and every worker
// has left the run, so no worker can carry anything of one run into the next. Results must not
// depend on which worker takes which index; callers write to disjoint places per index. The
// first exception thrown by a body stops the hand-out and is rethrown by `run` in the calling
// thread.
//
// A body must not call `run` of the pool that runs it (std::logic_error; it could only wait for
// itself). Work that runs inside a body and wants a pool of its own, such as one tree among
// several grown as the tasks of one pool, takes a pool of one worker: it starts no thread and
// runs every index in the calling thread, so any number of them may run side by side.
class WorkerPool {
 public:
  // Starts workers - 1 threads; throws std::system_error, with no thread left running, when
  // one cannot be started. A pool that takes cores lent to it (lend_from) may grow to
  // `capacity` workers.
  explicit WorkerPool(int32_t workers) : WorkerPool(workers, workers) {}
  WorkerPool(int32_t workers, int32_t capacity);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The workers that take part in a run, and the most it may ever have: what callers size
  // their per-worker state by.
  int32_t size() const { return active_; }
  int32_t capacity() const { return capacity_; }
  // Runs share `cores` with other pools: the pool holds size() of them from now on and gives
  // them back through release. None: every thread of the pool is its own again.
  void lend_from(SharedCores* cores);
  // Between runs, by the calling thread: takes the cores given back to the shared ones so far,
  // up to the capacity, starting a thread for each new worker.
  void take_lent();
  // The cores this pool holds, given up: until it takes some again, its runs are the calling
  // thread's alone.
  int32_t release();
  void run(int64_t count, const std::function<void(int64_t index, int32_t worker)>& body);
  // Whether the calling thread is running a body of this pool.
  bool runs_here() const;

 private:
  // One call of `run`: lives on the caller's stack; workers reach it only under the lock.
  struct Run {
    const std::function<void(int64_t, int32_t)>* body;
    int64_t count;
    int64_t chunk;                 // indices taken at a time
    std::atomic<int64_t> next{0};  // the first index not yet taken
  };

  void work(int32_t worker, uint64_t seen);
  void take_indices(Run& run, int32_t worker);
  void stop();

  std::vector<std::thread> threads_;
  int32_t active_ = 1;
  int32_t capacity_ = 1;
  SharedCores* cores_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Run* current_ = nullptr;
  // Changed under the lock; read without it while a worker or the caller waits awhile before
  // sleeping.
  std::atomic<uint64_t> generation_{0};
  std::atomic<int32_t> pending_{0};  // threads that have not yet left the current run
  std::atomic<int32_t> run_workers_{1};  // the workers of the current run, the caller included
  std::atomic<bool> stopping_{false};
  std::exception_ptr failure_;
};

}  // namespace ardel
