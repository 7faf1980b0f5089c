#pragma once

#include <cstdint>
#include <vector>

#include "search/candidate_group.h"
#include "search/scored_candidates.h"
#include "split/distance_line.h"
#include "tree/search_step.h"

namespace ardel {

// What a search supplies to the candidate loop: the best matches of a group of candidates
// against the node's series, and, where it needs them, steps of its own on the ordered pass.
class GroupMatcher {
 public:
  virtual ~GroupMatcher() = default;
  // At the start of a node's search, with the node's line; at its end, the counters.
  virtual void start_node(const DistanceLine&) {}
  virtual void finish_node(NodeCounters&) {}
  // Bytes of the search's own that one length adds to a group of candidate series `c`.
  virtual int64_t bytes_per_length(int32_t c) const = 0;
  // Whether the scored lines keep their entries (read by steps on the ordered pass).
  virtual bool keeps_entries() const { return false; }
  // Whether the search abandons candidates below a best gain and measures samples: the loop
  // then scores a sample of the node's candidates first (see CandidateLoop::sample_best).
  virtual bool abandons() const { return false; }
  // Before the groups of candidate series `series`: a gain that some candidate of the node
  // reaches, and the line of the candidate that holds it (none before a first best). On the
  // ordered pass it is fixed by the data alone (the same for every thread and process count):
  // the best of the sample and of every candidate of the series before it. A helper's series
  // gets the best handed in so far or the sample's, whichever is higher, which depends on
  // timing: still a gain some candidate reaches, so what it abandons can neither win nor tie.
  virtual void start_series(int32_t /*series*/, double /*best_gain*/, const DistanceLine* /*best*/) {}
  // Finds the best match of every candidate of the group in every series of the node.
  virtual void match_group(const CandidateGroup& group) = 0;
  // Whether match_group stopped measuring the candidate (length g, start): its gain is below
  // the best gain start_series gave, so it can neither win nor tie.
  virtual bool abandoned(const CandidateGroup&, size_t /*g*/, int32_t /*start*/) const { return false; }
  // The entries of candidate (length g, start) in series order, as the search inserts them.
  virtual void fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                            std::vector<DistanceLineEntry>& entries) const = 0;

  // The ordered pass, in candidate order, after the group's lines are scored: a new length,
  // then every candidate that passed the candidate rule, before and after the best-so-far
  // rule (`best_gain` is the best after it), then the end of the group.
  virtual void start_length(const CandidateGroup&, size_t) {}
  virtual void before_rule(const CandidateGroup&, int64_t) {}
  virtual void after_rule(const CandidateGroup&, int64_t, double, double) {}
  virtual void finish_group(const CandidateGroup&, const ScoredCandidates&, NodeCounters&) {}
};

}  // namespace ardel
