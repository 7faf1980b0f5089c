#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "split/distance_line.h"
#include "tree/distribution.h"

namespace ardel {

// The candidate series of one node, shared out among the threads that search the node
// together: each takes the next series no one has taken, searches it alone and hands in its
// best. A series is searched against the best gain of the series handed in so far (or of the
// sample the search started from): a gain some candidate of the node reaches, so that what it
// abandons can neither win nor tie, whoever searched what. The node's best, the best of the
// bests handed in by their ranks, is then the same as one thread's, in whatever order they came.
class SeriesShare {
 public:
  // `first_copy` as first_copies gives it (later copies of a series are not searched); the
  // sample's best gain and line (none: no sample).
  SeriesShare(const std::vector<int32_t>& first_copy, double sampled_gain, const DistanceLine* sampled);

  // The next series to search, -1 when none is left; with the gain to abandon below and the
  // line to order its targets by (the best handed in, or the sample's; left as it is when
  // `order` already holds it; none when there is neither).
  int32_t take(double& threshold, std::optional<DistanceLine>& order, uint64_t& order_version);
  // Series c's best, when any candidate of it beat a gain and gap of 0.
  void hand_in(int32_t c, const CandidateRank& rank, std::optional<DistanceLine> line);
  // Stops the hand-out: a search of one of the series failed.
  void fail(std::exception_ptr failure);
  // Series not yet taken.
  int32_t series_left();

  // After every taker has left: rethrows a failure, else the node's best.
  std::optional<DistanceLine> best();

 private:
  struct SeriesBest {
    CandidateRank rank;
    std::optional<DistanceLine> line;
  };

  std::mutex mutex_;
  std::vector<int32_t> to_search_;  // the first copy of every series, in candidate order
  size_t next_ = 0;                 // the first of them not yet taken
  double sampled_gain_;
  const DistanceLine* sampled_;
  std::vector<SeriesBest> found_;
  // The best handed in so far and its version: what the next series abandon below and order
  // their targets by.
  int32_t leader_ = -1;
  uint64_t leader_version_ = 0;
  std::exception_ptr failure_;
};

}  // namespace ardel
