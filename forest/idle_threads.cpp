#include "forest/idle_threads.h"

#include <algorithm>
#include <exception>

#include "base/progress_line.h"
#include "base/worker_pool.h"
#include "search/series_share.h"

namespace ardel {
namespace {

// Makes a change under the lock, then wakes every thread that waits to see it.
template <typename Change>
void announce(std::mutex& mutex, std::condition_variable& changed, const Change& change) {
  {
    const std::lock_guard<std::mutex> lock(mutex);
    change();
  }
  changed.notify_all();
}

}  // namespace

IdleThreads::IdleThreads(SearchStep step, int64_t trees) : step_(step), growing_(trees) {}

void IdleThreads::open(SharedNode& node) {
  announce(mutex_, changed_, [&] { open_.push_back(OpenSearch{&node}); });
}

void IdleThreads::close(SharedNode& node) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto search =
      std::find_if(open_.begin(), open_.end(), [&](const OpenSearch& open) { return open.node == &node; });
  search->closing = true;
  // The helpers still in it read the node's series and line: they go first.
  changed_.wait(lock, [&] { return search->helpers == 0; });
  open_.erase(search);
}

void IdleThreads::offer(SharedSubtree& subtree) {
  announce(mutex_, changed_, [&] { offered_.push_back(&subtree); });
}

bool IdleThreads::withdraw(SharedSubtree& subtree, std::exception_ptr& failure) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto offered = std::find(offered_.begin(), offered_.end(), &subtree);
  if (offered != offered_.end()) {
    offered_.erase(offered);
    return true;
  }
  const auto taken =
      std::find_if(taken_.begin(), taken_.end(), [&](const TakenSubtree& t) { return t.subtree == &subtree; });
  // Its helper reads what the node holds: the node waits for it, meanwhile taking series of
  // the searches open (never a subtree, which could keep it from its own tree for long).
  for (;;) {
    OpenSearch* search = nullptr;
    changed_.wait(lock, [&] {
      if (taken->done) return true;
      search = neediest();
      return search != nullptr;
    });
    if (taken->done) break;
    help_in(*search, lock);
  }
  failure = taken->failure;
  taken_.erase(taken);
  return false;
}

void IdleThreads::grow_taken(TakenSubtree& taken, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    taken.subtree->grow();
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  // Its node rethrows the failure once done with its own side: the forest stops now.
  if (failure) stop_with(failure);
  taken.failure = std::move(failure);
  taken.done = true;
  changed_.notify_all();
}

void IdleThreads::tree_done() {
  announce(mutex_, changed_, [&] { --growing_; });
}

void IdleThreads::fail(std::exception_ptr failure) noexcept {
  announce(mutex_, changed_, [&] { stop_with(std::move(failure)); });
}

void IdleThreads::stop_with(std::exception_ptr failure) {
  if (!failure_) failure_ = std::move(failure);
  stopped_ = true;
}

std::exception_ptr IdleThreads::failure() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

IdleThreads::OpenSearch* IdleThreads::neediest() {
  // A stopped forest's searches end at their next check: no thread joins them.
  if (stopped_) return nullptr;
  OpenSearch* best = nullptr;
  double most = 0.0;
  for (OpenSearch& search : open_) {
    if (search.closing) continue;
    const double need = static_cast<double>(search.node->share->series_left()) / (search.helpers + 1);
    if (need > most) {
      best = &search;
      most = need;
    }
  }
  return best;
}

void IdleThreads::help_until_done() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    OpenSearch* search = nullptr;
    changed_.wait(lock, [&] {
      if (stopped_ || growing_ == 0 || !offered_.empty()) return true;
      search = neediest();
      return search != nullptr;
    });
    if (search == nullptr && !offered_.empty() && !stopped_) {
      // The subtree offered first: the one nearest its tree's root.
      SharedSubtree& subtree = *offered_.front();
      offered_.erase(offered_.begin());
      grow_taken(taken_.emplace_back(TakenSubtree{&subtree, false, nullptr}), lock);
      continue;
    }
    if (search == nullptr) return;
    help_in(*search, lock);
  }
}

void IdleThreads::help_in(OpenSearch& search, std::unique_lock<std::mutex>& lock) {
  ++search.helpers;
  lock.unlock();
  search_in(*search.node);
  lock.lock();
  if (--search.helpers == 0) changed_.notify_all();
}

void IdleThreads::search_in(SharedNode& node) {
  const NodeSearchInput& owner = *node.input;
  try {
    // A search of its own on this thread alone, of the same node.
    WorkerPool alone(1);
    ProgressLine silent = owner.progress.line.silent();
    const NodeProgress progress{silent, owner.progress.node, owner.progress.start_milliseconds};
    NodeSearchInput input{owner.series, owner.classes, owner.series_count, owner.lengths, alone, progress,
                          owner.distribution};
    input.abandon_candidates = owner.abandon_candidates;
    input.distance = owner.distance;
    const std::unique_ptr<NodeSearch> search = step_(input);
    search->help(*node.working, *node.share);
  } catch (...) {
    node.share->fail(std::current_exception());
    fail(std::current_exception());
  }
}

}  // namespace ardel
