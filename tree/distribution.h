#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "split/distance_line.h"

namespace ardel {

struct NodeCounters;

// A candidate's standing: the one comparison every best of the search is merged by. A higher
// gain wins, at equal gain a higher gap, at equal both the earlier candidate: `position` is its
// place in the node's candidate order, which no two candidates share, so the best of any set
// is the same in whatever order it is merged (threads, helpers, processes).
struct CandidateRank {
  double gain = 0.0;
  double gap = 0.0;
  int64_t position = -1;  // -1: none, before every candidate, so that a tie with it loses
};

// Whether `a` is the better of the two.
inline bool operator>(const CandidateRank& a, const CandidateRank& b) {
  if (a.gain != b.gain) return a.gain > b.gain;
  if (a.gap != b.gap) return a.gap > b.gap;
  return a.position < b.position;
}

// Where the best of `ranks` is (the first of identical ones; 0 when empty).
inline size_t best_place(const std::vector<CandidateRank>& ranks) {
  size_t best = 0;
  for (size_t k = 1; k < ranks.size(); ++k)
    if (ranks[k] > ranks[best]) best = k;
  return best;
}

// The processes that search one tree together. Every process holds the same series and
// builds the same nodes; at each node each takes its share of the candidates, and the calls
// below, made by every process in the same order, combine what they found. A process that
// searches alone is a distribution of one (see alone()).
class Distribution {
 public:
  virtual ~Distribution() = default;
  virtual int32_t rank() const = 0;
  virtual int32_t ranks() const = 0;
  // Every process's `mine` (the same size everywhere), one after the other in rank order.
  virtual void gather_bests(const std::vector<CandidateRank>& mine,
                            std::vector<CandidateRank>& all) const = 0;
  // The counters summed over the processes, on every process.
  virtual void sum_counters(NodeCounters& counters) const = 0;
  // Process `owner`'s line on every process.
  virtual void broadcast_line(DistanceLine& line, int32_t owner) const = 0;
};

// One process searching alone: rank 0 of 1, whose exchanges leave everything as it is.
const Distribution& alone();

}  // namespace ardel
