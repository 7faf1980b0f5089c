#include "base/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "base/look_awhile.h"

namespace ardel {
namespace {

// The pool whose body the calling thread runs, if any.
thread_local const WorkerPool* running_pool = nullptr;
// The pool the calling thread belongs to, and its number there (a thread from outside any pool
// is number 0 of whichever pool it drives).
thread_local const WorkerPool* own_pool = nullptr;
thread_local int32_t own_number = 0;

int32_t number_in(const WorkerPool* pool) { return own_pool == pool ? own_number : 0; }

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

WorkerPool::WorkerPool(int32_t threads) {
  try {
    for (int32_t w = 1; w < threads; ++w) threads_.emplace_back([this, w] { work(w); });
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
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void WorkerPool::take_indices(Run& run, int32_t worker) {
  const InPool in(this);
  for (;;) {
    const int64_t first = run.next.fetch_add(run.chunk, std::memory_order_relaxed);
    if (first >= run.count) return;
    const int64_t last = std::min(run.count, first + run.chunk);
    for (int64_t index = first; index < last; ++index) {
      try {
        (*run.body)(index, worker);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!run.failure) run.failure = std::current_exception();
        run.next.store(run.count, std::memory_order_relaxed);  // no more indices
        return;
      }
    }
  }
}

// Whether `run` has indices left to hand out.
bool WorkerPool::wants_thread(const Run& run) { return run.next.load(std::memory_order_relaxed) < run.count; }

WorkerPool::Run* WorkerPool::joinable() {
  for (Run* run : runs_)
    if (wants_thread(*run)) return run;
  return nullptr;
}

void WorkerPool::join(Run& run, int32_t worker, std::unique_lock<std::mutex>& lock) {
  run.joined.fetch_add(1);
  helping_.fetch_add(1, std::memory_order_relaxed);
  lock.unlock();
  take_indices(run, worker);
  lock.lock();
  helping_.fetch_sub(1, std::memory_order_relaxed);
  if (run.joined.fetch_sub(1) == 1) left_.notify_all();
}

void WorkerPool::take_task(std::unique_lock<std::mutex>& lock) {
  Task* task = tasks_.front();
  tasks_.pop_front();
  task->state = Task::State::taken;
  lock.unlock();
  try {
    task->work();
  } catch (...) {
    task->failure = std::current_exception();
  }
  lock.lock();
  task->state = Task::State::done;
  generation_.fetch_add(1);
  wake_.notify_all();
}

bool WorkerPool::has_work(bool tasks) const {
  if (tasks && !tasks_.empty()) return true;
  for (const Run* run : runs_)
    if (wants_thread(*run)) return true;
  return false;
}

void WorkerPool::wait_for_work(std::unique_lock<std::mutex>& lock, bool tasks, const std::function<bool()>& done) {
  const auto ready = [&] { return stopping_ || done() || has_work(tasks); };
  looking_.fetch_add(1, std::memory_order_relaxed);
  // Work usually comes within microseconds while a tree grows: the next run of a search. A
  // change that brings none for this thread (a run others took up, a task done) leaves it
  // looking until the time is up.
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) {
      wake_.wait(lock, ready);
      break;
    }
    const uint64_t seen = generation_.load();
    lock.unlock();
    while (generation_.load() == seen && std::chrono::steady_clock::now() < until) {
      for (int k = 0; k < 64 && generation_.load() == seen; ++k) relax();
      std::this_thread::yield();
    }
    lock.lock();
  }
  looking_.fetch_sub(1, std::memory_order_relaxed);
}

void WorkerPool::serve(int32_t worker, std::unique_lock<std::mutex>& lock, bool tasks,
                       const std::function<bool()>& done) {
  while (!stopping_ && !done()) {
    if (tasks && !tasks_.empty()) take_task(lock);
    else if (Run* run = joinable()) join(*run, worker, lock);
    else wait_for_work(lock, tasks, done);
  }
}

void WorkerPool::work(int32_t worker) {
  own_pool = this;
  own_number = worker;
  std::unique_lock<std::mutex> lock(mutex_);
  serve(worker, lock, true, [] { return false; });
}

void WorkerPool::run(int64_t count, const std::function<void(int64_t, int32_t)>& body) {
  if (count <= 0) return;
  if (runs_here()) throw std::logic_error("a worker pool's run was started from one of its own workers");
  const int32_t worker = number_in(this);
  // No thread to share it with, now or once a run it helps with ends (every other thread grows
  // something of its own): the caller's alone, with nothing to publish.
  if (threads_.empty() || count == 1 ||
      looking_.load(std::memory_order_relaxed) + helping_.load(std::memory_order_relaxed) == 0) {
    const InPool in(this);
    for (int64_t i = 0; i < count; ++i) body(i, worker);
    return;
  }
  // Chunks small enough to share the work out evenly, large enough to be taken rarely.
  Run run{&body, count, std::max<int64_t>(1, count / (int64_t{size()} * 16)), {0}, {0}, nullptr};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    runs_.push_back(&run);
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  take_indices(run, worker);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    runs_.erase(std::find(runs_.begin(), runs_.end(), &run));
    lock.unlock();
    // A thread in the run takes its last chunk and leaves within microseconds.
    comes_soon([&] { return run.joined.load() == 0; });
    lock.lock();
    left_.wait(lock, [&] { return run.joined.load() == 0; });
    failure = run.failure;
  }
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::spawn(Task& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task.failure = nullptr;
    task.state = Task::State::queued;
    tasks_.push_back(&task);
    generation_.fetch_add(1);
  }
  wake_.notify_one();
}

bool WorkerPool::withdraw(Task& task) noexcept {
  const int32_t worker = number_in(this);
  std::unique_lock<std::mutex> lock(mutex_);
  if (task.state == Task::State::queued) {
    tasks_.erase(std::find(tasks_.begin(), tasks_.end(), &task));
    task.state = Task::State::idle;
    return false;
  }
  serve(worker, lock, false, [&] { return task.state == Task::State::done; });
  return true;
}

void WorkerPool::finish(std::vector<Task>& tasks) noexcept {
  const int32_t worker = number_in(this);
  std::unique_lock<std::mutex> lock(mutex_);
  const auto done = [&] {
    return std::all_of(tasks.begin(), tasks.end(), [](const Task& t) { return t.state != Task::State::queued &&
                                                                              t.state != Task::State::taken; });
  };
  serve(worker, lock, true, done);
}

}  // namespace ardel
