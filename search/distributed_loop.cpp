#include "search/distributed_loop.h"

#include <limits>

namespace ardel {

size_t DistributedLoop::block_lengths(size_t limit) const {
  return limit * static_cast<size_t>(processes_.ranks());
}

CandidateGroup DistributedLoop::block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from,
                                            size_t to) {
  const auto ranks = static_cast<size_t>(processes_.ranks());
  CandidateGroup group = new_group(c);
  for (size_t k = from + static_cast<size_t>(processes_.rank()); k < to; k += ranks) add_length(group, lengths, k);
  return group;
}

void DistributedLoop::exchange_block(const GroupMatcher& matcher, const CandidateGroup& group, size_t limit,
                                     size_t count) {
  constexpr double kLowest = -std::numeric_limits<double>::infinity();
  const auto ranks = static_cast<size_t>(processes_.ranks());
  const auto rank = static_cast<size_t>(processes_.rank());
  std::vector<CandidateRank> maxima(limit, CandidateRank{kLowest, kLowest, -1}), all;
  int64_t winner = -1;  // not needed: the ordered pass finds it
  for (size_t g = 0; g < group.lengths.size(); ++g) maxima[g] = length_best(matcher, group, g, maxima[g], winner);
  processes_.gather_bests(maxima, all);
  // Length q of the block is process q % P's slot q / P.
  CandidateRank running = best_;
  prefixes_.clear();
  for (size_t q = 0; q < count; ++q) {
    if (q % ranks == rank) prefixes_.push_back(running);
    const CandidateRank& found = all[(q % ranks) * limit + q / ranks];
    if (found > running) running = found;
  }
  after_ = running;
}

void DistributedLoop::finish_series(NodeBest& best) {
  // The best of every process's last new best is the node's best so far: its process hands
  // its line to the others.
  std::vector<CandidateRank> all;
  processes_.gather_bests({best.rank}, all);
  const size_t owner = best_place(all);
  if (all[owner].position < 0) return;
  if (!best.line) best.line.emplace();
  processes_.broadcast_line(*best.line, static_cast<int32_t>(owner));
  best.rank = all[owner];
}

}  // namespace ardel
