#pragma once

#include <vector>

#include "search/candidate_loop.h"

namespace ardel {

// The candidate loop of one of P processes searching a node together: each takes every P-th
// length of a block of P groups' lengths. The best of each length is shared before the ordered
// pass, so that each process starts every length from the best of all the candidates before
// it, as one process would; after each candidate series every process takes the line of the
// best of all, so that each holds the same best line.
class DistributedLoop final : public CandidateLoop {
 public:
  using CandidateLoop::CandidateLoop;

 private:
  size_t block_lengths(size_t limit) const override;
  CandidateGroup block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from, size_t to) override;
  // The best of all processes before each length of this process's group, in candidate order,
  // and after the whole block.
  void exchange_block(const GroupMatcher& matcher, const CandidateGroup& group, size_t limit,
                      size_t count) override;
  void enter_length(size_t g) override { best_ = prefixes_[g]; }
  void leave_block() override { best_ = after_; }
  void finish_series(NodeBest& best) override;

  std::vector<CandidateRank> prefixes_;
  CandidateRank after_;
};

}  // namespace ardel
