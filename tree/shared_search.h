#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "split/distance_line.h"

namespace ardel {

struct NodeSearchInput;
class SeriesShare;

// A node's search open to helpers: its input (the node's series and lengths), the node's
// working line and the share of its series.
struct SharedNode {
  const NodeSearchInput* input;
  const DistanceLine* working;
  SeriesShare* share;
  int32_t helpers = 0;  // threads in it besides its own; kept by the SearchHelpers
};

// A subtree that another thread may grow while the node's own thread grows its sibling: `grow`
// runs once, on the thread that takes it, and leaves its records where the node reads them.
struct SharedSubtree {
  std::function<void()> grow;
  // Kept by the SearchHelpers: whether a helper took it, and whether it is done (its failure,
  // if any).
  bool taken = false, done = false;
  std::exception_ptr failure;
};

// Threads with nothing else to do, lent to the growing of trees: a node's search opens itself
// to them when it starts on its candidate series and closes itself when none is left; a node
// offers one of its subtrees while it grows the other, and withdraws it when done with that.
// A node whose search or lower side failed says so before it closes or withdraws, so that the
// helpers need not finish work whose result is thrown away.
class SearchHelpers {
 public:
  virtual ~SearchHelpers() = default;
  virtual void open(SharedNode& node) = 0;
  // Returns once no helper is left in the node; throws nothing.
  virtual void close(SharedNode& node) noexcept = 0;
  virtual void offer(SharedSubtree& subtree) = 0;
  // True when no helper took the subtree (the caller grows it or drops it); otherwise returns
  // once the helper is done with it. Throws nothing.
  virtual bool withdraw(SharedSubtree& subtree) noexcept = 0;
  // The calling thread's search or subtree failed with `failure` (which the caller still
  // throws): the helpers may stop what they do at their next check. Throws nothing.
  virtual void fail(std::exception_ptr /*failure*/) noexcept {}
};

}  // namespace ardel
