#pragma once

#include <exception>
#include <functional>

#include "split/distance_line.h"

namespace ardel {

struct NodeSearchInput;
class SeriesShare;

// A node's search open to helpers: its input (the node's series and lengths), the node's
// working line and the share of its series. What the helpers keep about it (who is in it) is
// theirs, under their own lock.
struct SharedNode {
  const NodeSearchInput* input;
  const DistanceLine* working;
  SeriesShare* share;
};

// A subtree that another thread may grow while the node's own thread grows its sibling: `grow`
// runs once, on the thread that takes it, and leaves its records where the node reads them.
// Whether a helper took it and how that went is the helpers' to keep.
struct SharedSubtree {
  std::function<void()> grow;
};

// Threads with nothing else to do, lent to the growing of trees. A node whose search or lower
// side failed says so before it closes or withdraws, so that the helpers need not finish work
// whose result is thrown away.
class LentThreads {
 public:
  virtual ~LentThreads() = default;
  // The calling thread's search or subtree failed with `failure` (which the caller still
  // throws): the helpers may stop what they do at their next check. Throws nothing.
  virtual void fail(std::exception_ptr /*failure*/) noexcept {}
};

// Helpers of a node's search: the search opens itself to them when it starts on its candidate
// series and closes itself when none is left.
class NodeSearchHelpers : public virtual LentThreads {
 public:
  virtual void open(SharedNode& node) = 0;
  // Returns once no helper is left in the node; throws nothing.
  virtual void close(SharedNode& node) noexcept = 0;
};

// Helpers of a node's children: a node offers one of its subtrees while it grows the other,
// and withdraws it when done with that.
class SubtreeHelpers : public virtual LentThreads {
 public:
  virtual void offer(SharedSubtree& subtree) = 0;
  // True when no helper took the subtree (the caller grows it or drops it); otherwise returns
  // once the helper is done with it, its failure, if any, in `failure`. Throws nothing.
  virtual bool withdraw(SharedSubtree& subtree, std::exception_ptr& failure) noexcept = 0;
};

}  // namespace ardel
