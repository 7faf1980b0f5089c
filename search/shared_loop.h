#pragma once

#include "search/candidate_loop.h"

namespace ardel {

// The candidate loop with the node's series shared out among its own thread and helpers: each
// series searched alone by whoever takes it (see SeriesShare), the node's best the best handed in.
class SharedLoop final : public CandidateLoop {
 public:
  using CandidateLoop::CandidateLoop;

 private:
  std::optional<DistanceLine> search_node(GroupMatcher& matcher, const DistanceLine& working,
                                          const Sample& sample, NodeCounters& counters) override;
};

}  // namespace ardel
