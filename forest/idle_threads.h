#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <vector>

#include "tree/search_step.h"

namespace ardel {

// A forest's threads once no tree is left to start: each lends itself to the trees still
// growing, taking a subtree offered (the larger work) or else candidate series of a node's
// search (see SeriesShare), until every tree is done. The trees are the same whoever grows or
// searches what. The first failure anywhere (a tree's, a helper's search or subtree) stops the
// whole forest: every tree at its next check, through lines that read stop_flag().
class IdleThreads final : public NodeSearchHelpers, public SubtreeHelpers {
 public:
  // `step` makes a helper's own search of a node; `trees` are to be grown.
  IdleThreads(SearchStep step, int64_t trees);

  void open(SharedNode& node) override;
  void close(SharedNode& node) noexcept override;
  void offer(SharedSubtree& subtree) override;
  // Waiting for a helper's subtree, the thread helps the searches open.
  bool withdraw(SharedSubtree& subtree, std::exception_ptr& failure) noexcept override;
  // Stops the forest; the first failure is the one kept.
  void fail(std::exception_ptr failure) noexcept override;

  // One tree grown.
  void tree_done();
  // Whether the forest stopped: no more trees start, the helpers stop helping.
  bool stopped() const { return stopped_.load(); }
  // Set once the forest stops: the trees' lines (ProgressLine::silent_until) end their
  // searches at their next check.
  const std::atomic<bool>& stop_flag() const { return stopped_; }
  // The failure that stopped the forest, none when it did not stop.
  std::exception_ptr failure();
  // Helps open searches, waiting for them, until every tree is done or the forest stops.
  void help_until_done();

 private:
  // A node's search opened to the helpers, until it has closed and no helper is left in it.
  struct OpenSearch {
    SharedNode* node;
    int32_t helpers = 0;   // threads in it besides its own
    bool closing = false;  // no thread joins it
  };
  // A subtree a helper took, until its node withdraws it.
  struct TakenSubtree {
    SharedSubtree* subtree;
    bool done = false;
    std::exception_ptr failure;
  };

  // The open search that most needs a thread (series left per thread in it), if any.
  OpenSearch* neediest();
  // Takes series of the node's search until none is left (with the lock held on entry and on
  // return; the node cannot close meanwhile).
  void help_in(OpenSearch& search, std::unique_lock<std::mutex>& lock);
  void search_in(SharedNode& node);
  // Grows a subtree taken (with the lock held on entry and on return).
  void grow_taken(TakenSubtree& taken, std::unique_lock<std::mutex>& lock);
  // fail, with the lock held.
  void stop_with(std::exception_ptr failure);

  SearchStep step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by the lock, as is what their records hold; a list, so that a record stays where
  // it is while a thread works in it without the lock.
  std::list<OpenSearch> open_;
  std::vector<SharedSubtree*> offered_;  // not yet taken
  std::list<TakenSubtree> taken_;
  int64_t growing_;  // trees not yet done
  std::atomic<bool> stopped_{false};  // set under the lock; read without it by the trees' lines
  std::exception_ptr failure_;        // the first
};

}  // namespace ardel
