#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tree/search_step.h"

namespace ardel {

// A forest's threads once no tree is left to start: each lends itself to the trees still
// growing, taking a subtree offered (the larger work) or else candidate series of a node's
// search (see SeriesShare), until every tree is done. The trees are the same whoever grows or
// searches what.
class IdleThreads final : public SearchHelpers {
 public:
  // `step` makes a helper's own search of a node; `trees` are to be grown.
  IdleThreads(SearchStep step, int64_t trees);

  void open(SharedNode& node) override;
  void close(SharedNode& node) noexcept override;
  void offer(SharedSubtree& subtree) override;
  // Waiting for a helper's subtree, the thread helps the searches open.
  bool withdraw(SharedSubtree& subtree) noexcept override;

  // One tree grown.
  void tree_done();
  // A tree failed: the helpers stop waiting, no more trees start.
  void stop();
  bool stopped();
  // Helps open searches, waiting for them, until every tree is done or the forest stops.
  void help_until_done();

 private:
  // The open search that most needs a thread (series left per thread in it), if any.
  SharedNode* neediest();
  // Takes series of the node's search until none is left (with the lock held on entry and on
  // return; the node cannot close meanwhile).
  void help_in(SharedNode& node, std::unique_lock<std::mutex>& lock);
  void search_in(SharedNode& node);
  // Grows a subtree taken (with the lock held on entry and on return).
  void grow_taken(SharedSubtree& subtree, std::unique_lock<std::mutex>& lock);

  SearchStep step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SharedNode*> open_;
  std::vector<SharedSubtree*> offered_;  // not yet taken
  int64_t growing_;  // trees not yet done
  bool stopped_ = false;
};

}  // namespace ardel
