/*
 * Implements the process exchanges for a lone process: gathering copies its own list, summing and
 * broadcasting do nothing.
 */
#include "tree/distribution.h"

namespace ardel {
namespace {

class Alone final : public Distribution {
 public:
  int32_t rank() const override { return 0; }
  int32_t ranks() const override { return 1; }
  void gather_bests(const std::vector<CandidateRank>& mine, std::vector<CandidateRank>& all) const override {
    all = mine;
  }
  void sum_counters(NodeCounters&) const override {}
  void broadcast_line(DistanceLine&, int32_t) const override {}
};

}  // namespace

const Distribution& alone() {
  // Built at the first call, thread-safely; it has no state, so callers share it.
  static const Alone one;
  return one;
}

}  // namespace ardel
