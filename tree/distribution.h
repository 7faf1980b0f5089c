#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"

namespace ardel {

struct NodeCounters;

// The best (gain, gap) of a stretch of candidates; the lowest possible when it has none.
struct CandidateBest {
  double gain;
  double gap;
};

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
  virtual void gather_bests(const std::vector<CandidateBest>& mine,
                            std::vector<CandidateBest>& all) const = 0;
  // The largest of every process's `value`.
  virtual int64_t max_over_ranks(int64_t value) const = 0;
  // The counters summed over the processes, on every process.
  virtual void sum_counters(NodeCounters& counters) const = 0;
  // Process `owner`'s line on every process.
  virtual void broadcast_line(DistanceLine& line, int32_t owner) const = 0;
};

// One process searching alone: rank 0 of 1, whose exchanges leave everything as it is.
const Distribution& alone();

}  // namespace ardel
