#pragma once

#include <cstdint>
#include <functional>

#include "base/worker_pool.h"

namespace ardel {

// Chains of steps, run side by side on a pool's workers: the tasks of one step of a chain may
// run at once, and a chain's next step begins when every task of its step is done, while the
// other chains go on. A worker that finds no task waits for one instead of for every chain.
//
// `next_step(chain)` is called once per chain at the start and again whenever the chain's
// step is done; it returns the number of tasks of the chain's next step, 0 when the chain is
// done. It runs under the runner's lock, one call at a time: it sets up the step and should
// do little else. `task(chain, index, worker)` runs task `index` of the chain's current step.
// Results must not depend on which worker takes which task. The first exception thrown by
// either stops the hand-out of tasks and is rethrown once the running tasks are done.
void run_chains(WorkerPool& pool, int32_t chains, const std::function<int64_t(int32_t chain)>& next_step,
                const std::function<void(int32_t chain, int64_t index, int32_t worker)>& task);

}  // namespace ardel
