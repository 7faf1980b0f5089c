// Which candidate loop searches a node.
#include "search/candidate_loop.h"
#include "search/distributed_loop.h"

namespace ardel {

// Picks the loop by process count: a node without a distribution counts as alone, and just more
// than one rank gives the distributed loop.
std::unique_ptr<CandidateLoop> make_candidate_loop(const NodeSearchInput& input, const GroupMatcher&) {
  const Distribution& processes = input.distribution != nullptr ? *input.distribution : alone();
  if (processes.ranks() > 1) return std::make_unique<DistributedLoop>(input);
  return std::make_unique<CandidateLoop>(input);
}

}  // namespace ardel
