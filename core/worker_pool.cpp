/*
 * Runs one loop body over many indices on a fixed set of threads. run publishes the job under the
 * mutex and raises generation_, which wakes the threads waiting in work; they and the caller then
 * draw chunks from next_ in take_indices until none are left. busy_ counts the pool threads inside
 * that draw, so run can wait for them before it returns or rethrows the first failure.
 */
#include "core/worker_pool.h"

#include <algorithm>

namespace ardel {

WorkerPool::WorkerPool(int32_t workers) {
  for (int32_t w = 1; w < workers; ++w) threads_.emplace_back([this, w] { work(w); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that a thread between testing its wait condition and going to sleep
    // cannot miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::take_indices(int32_t worker) {
  for (;;) {
    const int64_t first = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (first >= count_) return;
    // The last chunk is cut short: with 1000 indices in chunks of 15, the one from 990 ends at
    // 1000.
    const int64_t last = std::min(count_, first + chunk_);
    for (int64_t index = first; index < last; ++index) {
      try {
        (*body_)(index, worker);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        next_.store(count_, std::memory_order_relaxed);  // no more indices
        return;
      }
    }
  }
}

void WorkerPool::work(int32_t worker) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      // Counted in the same locked step that accepts the job, so run cannot see zero while this
      // thread holds a chunk.
      ++busy_;
    }
    take_indices(worker);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_all();
  }
}

void WorkerPool::run(int64_t count, const std::function<void(int64_t, int32_t)>& body) {
  if (count <= 0) return;
  if (threads_.empty() || count == 1) {
    for (int64_t i = 0; i < count; ++i) body(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = &body;
    count_ = count;
    // Chunks small enough to share the work out evenly, large enough to be taken rarely.
    chunk_ = std::max<int64_t>(1, count / (int64_t{size()} * 16));
    next_.store(0, std::memory_order_relaxed);
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  take_indices(0);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0 && next_.load(std::memory_order_relaxed) >= count_; });
    body_ = nullptr;
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ardel
