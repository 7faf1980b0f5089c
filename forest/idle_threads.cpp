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
  announce(mutex_, changed_, [&] { open_.push_back(&node); });
}

void IdleThreads::close(SharedNode& node) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  open_.erase(std::find(open_.begin(), open_.end(), &node));
  // The helpers still in it read the node's series and line: they go first.
  changed_.wait(lock, [&] { return node.helpers == 0; });
}

void IdleThreads::offer(SharedSubtree& subtree) {
  announce(mutex_, changed_, [&] { offered_.push_back(&subtree); });
}

bool IdleThreads::withdraw(SharedSubtree& subtree) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!subtree.taken) {
    offered_.erase(std::find(offered_.begin(), offered_.end(), &subtree));
    return true;
  }
  // Its helper reads what the node holds: the node waits for it, meanwhile taking series of
  // the searches open (never a subtree, which could keep it from its own tree for long).
  for (;;) {
    SharedNode* node = nullptr;
    changed_.wait(lock, [&] {
      if (subtree.done) return true;
      node = neediest();
      return node != nullptr;
    });
    if (subtree.done) return false;
    help_in(*node, lock);
  }
}

void IdleThreads::grow_taken(SharedSubtree& subtree, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  try {
    subtree.grow();
  } catch (...) {
    subtree.failure = std::current_exception();
  }
  lock.lock();
  // Its node rethrows the failure once done with its own side: the forest stops now.
  if (subtree.failure) stop_with(subtree.failure);
  subtree.done = true;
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

SharedNode* IdleThreads::neediest() {
  // A stopped forest's searches end at their next check: no thread joins them.
  if (stopped_) return nullptr;
  SharedNode* best = nullptr;
  double most = 0.0;
  for (SharedNode* node : open_) {
    const double need = static_cast<double>(node->share->series_left()) / (node->helpers + 1);
    if (need > most) {
      best = node;
      most = need;
    }
  }
  return best;
}

void IdleThreads::help_until_done() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    SharedNode* node = nullptr;
    changed_.wait(lock, [&] {
      if (stopped_ || growing_ == 0 || !offered_.empty()) return true;
      node = neediest();
      return node != nullptr;
    });
    if (node == nullptr && !offered_.empty() && !stopped_) {
      // The subtree offered first: the one nearest its tree's root.
      SharedSubtree& subtree = *offered_.front();
      offered_.erase(offered_.begin());
      subtree.taken = true;
      grow_taken(subtree, lock);
      continue;
    }
    if (node == nullptr) return;
    help_in(*node, lock);
  }
}

void IdleThreads::help_in(SharedNode& node, std::unique_lock<std::mutex>& lock) {
  ++node.helpers;
  lock.unlock();
  search_in(node);
  lock.lock();
  if (--node.helpers == 0) changed_.notify_all();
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
    const std::unique_ptr<NodeSearch> search = step_(input);
    search->help(*node.working, *node.share);
  } catch (...) {
    node.share->fail(std::current_exception());
    fail(std::current_exception());
  }
}

}  // namespace ardel
