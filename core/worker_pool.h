#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ardel {

// A fixed set of threads for one run. `run` hands out the indices 0..count-1 in small chunks to
// the workers (the calling thread is worker 0) and returns when all are done. Results must not
// depend on which worker takes which index; callers write to disjoint places per index.
class WorkerPool {
 public:
  explicit WorkerPool(int32_t workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int32_t size() const { return static_cast<int32_t>(threads_.size()) + 1; }
  void run(int64_t count, const std::function<void(int64_t index, int32_t worker)>& body);

 private:
  void work(int32_t worker);
  void take_indices(int32_t worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int64_t, int32_t)>* body_ = nullptr;
  int64_t count_ = 0;
  int64_t chunk_ = 1;                 // indices taken at a time
  std::atomic<int64_t> next_{0};      // the first index not yet taken
  int32_t busy_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace ardel
