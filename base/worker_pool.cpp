#include "base/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "base/look_awhile.h"

namespace ardel {
namespace {

// The pool whose body the calling thread runs, if any.
thread_local const WorkerPool* running_pool = nullptr;

// Marks the calling thread as running a body of `pool` until it leaves the scope.
class InPool {
 public:
  explicit InPool(const WorkerPool* pool) : before_(running_pool) { running_pool = pool; }
  ~InPool() { running_pool = before_; }
  InPool(const InPool&) = delete;
  InPool& operator=(const InPool&) = delete;

 private:
  const WorkerPool* before_;
};

}  // namespace

bool WorkerPool::runs_here() const { return running_pool == this; }

int32_t usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

WorkerPool::WorkerPool(int32_t workers) {
  try {
    for (int32_t w = 1; w < workers; ++w) threads_.emplace_back([this, w] { work(w); });
  } catch (...) {
    stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void WorkerPool::take_indices(Run& run, int32_t worker) {
  for (;;) {
    const int64_t first = run.next.fetch_add(run.chunk, std::memory_order_relaxed);
    if (first >= run.count) return;
    const int64_t last = std::min(run.count, first + run.chunk);
    for (int64_t index = first; index < last; ++index) {
      try {
        (*run.body)(index, worker);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        run.next.store(run.count, std::memory_order_relaxed);  // no more indices
        return;
      }
    }
  }
}

void WorkerPool::work(int32_t worker) {
  uint64_t seen = 0;
  for (;;) {
    Run* run = nullptr;
    comes_soon([&] { return stopping_.load() || generation_.load() != seen; });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      run = current_;
    }
    {
      const InPool in(this);
      take_indices(*run, worker);
    }
    bool last = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --pending_ == 0;
    }
    if (last) done_.notify_all();
  }
}

void WorkerPool::run(int64_t count, const std::function<void(int64_t, int32_t)>& body) {
  if (count <= 0) return;
  if (runs_here()) throw std::logic_error("a worker pool's run was started from one of its own workers");
  const InPool in(this);
  if (threads_.empty() || count == 1) {
    for (int64_t i = 0; i < count; ++i) body(i, 0);
    return;
  }
  // Chunks small enough to share the work out evenly, large enough to be taken rarely.
  Run run{&body, count, std::max<int64_t>(1, count / (int64_t{size()} * 16))};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = &run;
    pending_ = static_cast<int32_t>(threads_.size());
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  take_indices(run, 0);
  comes_soon([&] { return pending_.load() == 0; });
  std::exception_ptr failure;
  {
    // Every thread takes part in every run, if only to find nothing left: the run is over
    // when the last one has left it.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    current_ = nullptr;
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ardel
