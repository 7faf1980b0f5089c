#include "search/shared_loop.h"

#include <exception>

namespace ardel {
namespace {

// A node's search open to helpers while it lives.
class OpenNode {
 public:
  OpenNode(NodeSearchHelpers& helpers, SharedNode& node) : helpers_(helpers), node_(node) { helpers_.open(node_); }
  ~OpenNode() { helpers_.close(node_); }
  OpenNode(const OpenNode&) = delete;
  OpenNode& operator=(const OpenNode&) = delete;

 private:
  NodeSearchHelpers& helpers_;
  SharedNode& node_;
};

}  // namespace

std::optional<DistanceLine> SharedLoop::search_node(GroupMatcher& matcher, const DistanceLine& working,
                                                    const Sample& sample, NodeCounters& counters) {
  SeriesShare share(searched_copies(input_.series, input_.series_count, input_.candidate_series), sample.gain,
                    sample.line ? &*sample.line : nullptr);
  SharedNode node{&input_, &working, &share};
  {
    const OpenNode open(*input_.helpers, node);
    try {
      help(matcher, working, share, counters);
    } catch (...) {
      share.fail(std::current_exception());
      // Before the node waits for its helpers: they need not finish their series.
      input_.helpers->fail(std::current_exception());
    }
  }
  // Every helper has left: the share holds the best of every series.
  return share.best();
}

}  // namespace ardel
