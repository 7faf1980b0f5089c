#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "search/group_matcher.h"
#include "search/node_candidates.h"
#include "search/scored_candidates.h"
#include "search/series_share.h"
#include "search/window_table.h"
#include "split/distance_line.h"
#include "tree/search_step.h"

namespace ardel {

// The rule between candidates, written once: a higher gain wins, at equal gain a higher gap;
// both strict, so of equally good candidates the first one enumerated stays.
inline bool better_than(double gain, double gap, double best_gain, double best_gap) {
  return gain > best_gain || (gain == best_gain && gap > best_gap);
}

// The search of one node, shared by both programs: candidate series in node order, their
// lengths from min_length by step up to the longest that gives a window, in groups of lengths
// whose memory stays within a budget; each group's candidates matched by the search, their
// lines filled and scored side by side, then the best so far taken in candidate order.
// With P processes, each takes every P-th length of a block of P groups' lengths: the best of
// each length is shared before the ordered pass, so that each process starts every length from
// the best of all the candidates before it, as one process would (a process alone is a
// distribution of one, whose block is one group).
class CandidateLoop {
 public:
  explicit CandidateLoop(const NodeSearchInput& input);
  std::optional<DistanceLine> run(GroupMatcher& matcher, const DistanceLine& working,
                                  NodeCounters& counters);
  // Searches series of `share` one after the other until none is left, handing in each one's
  // best: a part of the run of another loop of the same node (the matcher started on it).
  void help(GroupMatcher& matcher, const DistanceLine& working, SeriesShare& share, NodeCounters& counters);
  const NodeSearchInput& input() const { return input_; }
  const Distribution& processes() const { return processes_; }

 private:
  // The node's best so far: its line and its length, numbered over the node's candidate
  // lengths (-1: none yet).
  struct NodeBest {
    std::optional<DistanceLine> line;
    int64_t length = -1;
  };
  struct Worker {
    DistanceLine line;
    std::vector<DistanceLineEntry> entries;
    std::vector<int32_t> order;  // the last line's order: where the next sort starts
  };
  // Every candidate of candidate series c, block by block of lengths; `before` counts the
  // node's candidate lengths of the series before c.
  void search_series(GroupMatcher& matcher, int32_t c, int64_t before, NodeBest& best,
                     NodeCounters& counters);
  // This process's lengths of the block lengths[from..to) of candidate series c.
  CandidateGroup block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from, size_t to) const;
  // The best of all processes before each length of this process's group, in candidate order,
  // into `prefixes`; returns the best after the whole block.
  CandidateBest block_prefixes(const GroupMatcher& matcher, const CandidateGroup& group, size_t limit,
                               size_t block_lengths, std::vector<CandidateBest>& prefixes);
  // Matches and scores the group's candidates side by side.
  void score_group(GroupMatcher& matcher, CandidateGroup& group);
  // The best of each length's scored candidates, into `maxima`.
  void length_maxima(const GroupMatcher& matcher, const CandidateGroup& group,
                     std::vector<CandidateBest>& maxima) const;
  // The ordered pass: each length from the best so far before it, `prefixes`; sets winner_ to
  // the last candidate that was a new best, -1 when none was.
  void order_group(GroupMatcher& matcher, const CandidateGroup& group,
                   const std::vector<CandidateBest>& prefixes, NodeCounters& counters);
  // Lengths per group of candidate series c: as many as the memory budget holds.
  size_t group_limit(const GroupMatcher& matcher, int32_t c) const;
  // The line of the group's candidate `index` again, as its split scan leaves it, into `line`.
  void take_line(GroupMatcher& matcher, const CandidateGroup& group, int64_t index,
                 std::optional<DistanceLine>& line);
  // The best gain of a sample of the node's candidates, all lengths of a few candidate series
  // and a few starts of each, and the line of the candidate that holds it (when above 0).
  // Every process scores the same sample in full.
  double sample_best(GroupMatcher& matcher, std::optional<DistanceLine>& line);
  // The run with the node's series shared out among its own thread and helpers.
  std::optional<DistanceLine> run_shared(GroupMatcher& matcher, const DistanceLine& working, double sampled_gain,
                                         const std::optional<DistanceLine>& sampled, NodeCounters& counters);
  // Every process takes the line of the last new best of all, so that each holds the same best
  // line; returns that candidate's rank-numbered length (-1: none).
  int64_t share_best(NodeBest& best) const;

  NodeSearchInput input_;
  const Distribution& processes_;
  EntropyTerms terms_;
  std::vector<Worker> workers_;
  std::vector<WindowTable> windows_;      // per length of the group
  std::vector<int32_t> windows_lengths_;  // the lengths windows_ holds
  ScoredCandidates scored_;
  double best_gain_ = 0.0, best_gap_ = 0.0;
  double series_threshold_ = 0.0;  // the best gain before the current candidate series
  int64_t winner_ = -1;  // in the last group
};

// A node's search: the candidate loop with the search's matcher.
template <typename Matcher>
class LoopSearch final : public NodeSearch {
 public:
  explicit LoopSearch(const NodeSearchInput& input) : loop_(input), matcher_(input) {}
  std::optional<DistanceLine> search(const DistanceLine& working, NodeCounters& counters) override {
    matcher_.start_node(working);
    std::optional<DistanceLine> best = loop_.run(matcher_, working, counters);
    matcher_.finish_node(counters);
    loop_.processes().sum_counters(counters);
    return best;
  }
  void help(const DistanceLine& working, SeriesShare& share) override {
    NodeCounters counters;  // a helper's figures are not reported: they vary with the timing
    matcher_.start_node(working);
    loop_.help(matcher_, working, share, counters);
    matcher_.finish_node(counters);
  }

 private:
  CandidateLoop loop_;
  Matcher matcher_;
};

}  // namespace ardel
