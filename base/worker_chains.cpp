#include "base/worker_chains.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "base/look_awhile.h"

namespace ardel {

void run_chains(WorkerPool& pool, int32_t chains, const std::function<int64_t(int32_t chain)>& next_step,
                const std::function<void(int32_t chain, int64_t index, int32_t worker)>& task) {
  struct Step {
    int64_t tasks = 0, handed = 0, running = 0;
  };
  std::vector<Step> steps(static_cast<size_t>(chains));
  SpinMutex mutex;  // every task is handed out under it
  std::condition_variable_any changed;
  std::exception_ptr failure;
  int32_t open = 0;  // chains not yet done
  int32_t cursor = 0;  // the chain the next search for a task begins at
  // Steps begun: changed under the lock, looked at without it by a worker that waits awhile.
  std::atomic<uint64_t> generation{0};
  for (int32_t c = 0; c < chains; ++c) {
    steps[c].tasks = next_step(c);
    if (steps[c].tasks > 0) ++open;
  }
  pool.run(pool.size(), [&](int64_t, int32_t worker) {
    std::unique_lock<SpinMutex> lock(mutex);
    for (;;) {
      if (failure || open == 0) return;
      // The chains take turns: each of them moves on.
      int32_t chain = -1;
      for (int32_t k = 0; k < chains && chain < 0; ++k) {
        const int32_t c = (cursor + k) % chains;
        if (steps[c].handed < steps[c].tasks) chain = c;
      }
      if (chain < 0) {
        // A step of another chain usually ends within microseconds.
        const uint64_t seen = generation.load();
        lock.unlock();
        const bool moved = comes_soon([&] { return generation.load() != seen; });
        lock.lock();
        if (!moved && generation.load() == seen && !failure && open != 0) changed.wait(lock);
        continue;
      }
      cursor = (chain + 1) % chains;
      Step& step = steps[chain];
      const int64_t index = step.handed++;
      ++step.running;
      lock.unlock();
      try {
        task(chain, index, worker);
        lock.lock();
        if (--step.running == 0 && step.handed == step.tasks && !failure) {
          step = Step{next_step(chain), 0, 0};
          if (step.tasks == 0) --open;
          generation.fetch_add(1);
          changed.notify_all();
        }
      } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        if (!failure) failure = std::current_exception();
        // The tasks still running end on their own; none is handed out after this.
        changed.notify_all();
        return;
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace ardel
