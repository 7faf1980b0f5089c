#include "base/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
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

WorkerPool::WorkerPool(int32_t workers, int32_t capacity)
    : active_(std::max(1, workers)), capacity_(std::max(active_, capacity)) {
  try {
    for (int32_t w = 1; w < workers; ++w) threads_.emplace_back([this, w] { work(w, 0); });
  } catch (...) {
    stop();
    throw;
  }
}

void WorkerPool::take_lent() {
  if (cores_ == nullptr || active_ >= capacity_) return;
  const int32_t taken = cores_->take(capacity_ - active_);
  int32_t started = active_ + taken;
  // A worker joins in the run after the one going on, if any: no run is going on now.
  const uint64_t now = generation_.load();
  try {
    while (static_cast<int32_t>(threads_.size()) + 1 < started) {
      const auto w = static_cast<int32_t>(threads_.size()) + 1;
      threads_.emplace_back([this, w, now] { work(w, now); });
    }
  } catch (const std::system_error&) {
    // Fewer workers than cores taken: the rest go back.
    started = static_cast<int32_t>(threads_.size()) + 1;
    cores_->give_back(active_ + taken - started);
  }
  active_ = std::max(active_, started);
}

void WorkerPool::lend_from(SharedCores* cores) {
  cores_ = cores;
  if (cores_ == nullptr) active_ = static_cast<int32_t>(threads_.size()) + 1;
}

int32_t WorkerPool::release() {
  const int32_t held = active_;
  active_ = 1;
  return held;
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

void WorkerPool::work(int32_t worker, uint64_t seen) {
  // A run with fewer workers than the pool's threads (it holds fewer cores than it once did)
  // leaves the others asleep.
  const auto called = [&] { return generation_.load() != seen && worker < run_workers_.load(); };
  for (;;) {
    Run* run = nullptr;
    comes_soon([&] { return stopping_.load() || called(); });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || called(); });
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
  if (threads_.empty() || active_ == 1 || count == 1) {
    for (int64_t i = 0; i < count; ++i) body(i, 0);
    return;
  }
  // Chunks small enough to share the work out evenly, large enough to be taken rarely.
  Run run{&body, count, std::max<int64_t>(1, count / (int64_t{size()} * 16))};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = &run;
    run_workers_ = active_;
    pending_ = active_ - 1;
    failure_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  take_indices(run, 0);
  comes_soon([&] { return pending_.load() == 0; });
  std::exception_ptr failure;
  {
    // Every worker of the run takes part in it, if only to find nothing left: the run is over
    // when the last one has left it.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pending_ == 0; });
    current_ = nullptr;
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ardel
