// Which candidate loop searches a node.
#include "search/candidate_loop.h"
#include "search/distributed_loop.h"
#include "search/shared_loop.h"

namespace ardel {

std::unique_ptr<CandidateLoop> make_candidate_loop(const NodeSearchInput& input, const GroupMatcher& matcher) {
  const Distribution& processes = input.distribution != nullptr ? *input.distribution : alone();
  if (processes.ranks() > 1) return std::make_unique<DistributedLoop>(input);
  // Only a search that abandons shares a node: the best is the same, what it abandons is not,
  // which a trace would show.
  if (input.helpers != nullptr && matcher.abandons() && input.trace == nullptr)
    return std::make_unique<SharedLoop>(input);
  return std::make_unique<CandidateLoop>(input);
}

}  // namespace ardel
