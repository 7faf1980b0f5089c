#pragma once

#include <cstdint>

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

// Threads with nothing else to do, lent to the searches of nodes: a node's search opens itself
// to them when it starts on its candidate series and closes itself when none is left.
class SearchHelpers {
 public:
  virtual ~SearchHelpers() = default;
  virtual void open(SharedNode& node) = 0;
  // Returns once no helper is left in the node; throws nothing.
  virtual void close(SharedNode& node) noexcept = 0;
};

}  // namespace ardel
