#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "search/group_matcher.h"
#include "search/node_candidates.h"
#include "search/scored_candidates.h"
#include "search/window_table.h"
#include "split/distance_line.h"
#include "tree/search_step.h"

namespace ardel {

// The search of one node, shared by both programs: candidate series in node order, their
// lengths from min_length by step up to the longest that gives a window, in groups of lengths
// whose memory stays within a budget; each group's candidates matched by the search, their
// lines filled and scored side by side, then the best so far taken in candidate order. This is
// the loop of one process; the run among processes is a variant of it that overrides its hooks
// (see DistributedLoop).
class CandidateLoop {
 public:
  explicit CandidateLoop(const NodeSearchInput& input);
  virtual ~CandidateLoop() = default;
  CandidateLoop(const CandidateLoop&) = delete;
  CandidateLoop& operator=(const CandidateLoop&) = delete;

  std::optional<DistanceLine> run(GroupMatcher& matcher, const DistanceLine& working,
                                  NodeCounters& counters);
  const NodeSearchInput& input() const { return input_; }
  const Distribution& processes() const { return processes_; }

 protected:
  // The best of the sample the node's search starts from: its gain and the line that holds it.
  struct Sample {
    double gain = 0.0;
    std::optional<DistanceLine> line;
  };
  // The last new best so far (its line and rank; position -1: none yet).
  struct NodeBest {
    std::optional<DistanceLine> line;
    CandidateRank rank;
  };

  // Hooks. Every candidate series of the node after the sample: one after the other.
  virtual std::optional<DistanceLine> search_node(GroupMatcher& matcher, const DistanceLine& working,
                                                  const Sample& sample, NodeCounters& counters);
  // Lengths per block of a series (a group's `limit` each), and this loop's group of the block
  // lengths[from..to) of candidate series c.
  virtual size_t block_lengths(size_t limit) const { return limit; }
  virtual CandidateGroup block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from, size_t to);
  // After the group of a block is scored (its lengths may be none): what the ordered pass needs
  // from elsewhere. Then, on the pass, before each length g of the group; then after the block.
  virtual void exchange_block(const GroupMatcher&, const CandidateGroup&, size_t /*limit*/, size_t /*count*/) {}
  virtual void enter_length(size_t /*g*/) {}
  virtual void leave_block() {}
  // After each candidate series of the node, searched or not.
  virtual void finish_series(NodeBest&) {}

  // A group of candidate series c with no length yet; lengths [from, to) of candidate series c
  // as one group (series_lengths gave `lengths`).
  CandidateGroup new_group(int32_t c);
  CandidateGroup contiguous_group(int32_t c, const std::vector<int32_t>& lengths, size_t from, size_t to);
  // Length k of `lengths` into the group, with the place of its first candidate.
  void add_length(CandidateGroup& group, const std::vector<int32_t>& lengths, size_t k);
  // The best of the measured candidates of the group's length g and `best`; `winner` becomes
  // the index of one that is better than `best`, when any is.
  CandidateRank length_best(const GroupMatcher& matcher, const CandidateGroup& group, size_t g,
                            CandidateRank best, int64_t& winner) const;

  NodeSearchInput input_;
  const Distribution& processes_;
  CandidateRank best_;  // the best so far on the ordered pass

 private:
  struct Worker {
    DistanceLine line;
    std::vector<DistanceLineEntry> entries;
    std::vector<int32_t> order;  // the last line's order: where the next sort starts
  };
  // For every thread, the node's line; the places of the node's candidates.
  void start(const DistanceLine& working);
  // Candidate series c's lengths, and the places of each one's first candidate.
  std::vector<int32_t> series_lengths(int32_t c);
  // Every candidate of candidate series c, block by block of lengths.
  void search_series(GroupMatcher& matcher, int32_t c, NodeBest& best, NodeCounters& counters);
  // Matches and scores the group's candidates side by side.
  void score_group(GroupMatcher& matcher, CandidateGroup& group);
  // The ordered pass: each length from the best so far before it; sets winner_ to the last
  // candidate that was a new best, -1 when none was.
  void order_group(GroupMatcher& matcher, const CandidateGroup& group, NodeCounters& counters);
  // One candidate of the ordered pass that the search abandoned, or that it scored.
  void record(const CandidateGroup& group, size_t g, int32_t start, bool abandoned, int64_t index);
  // Lengths per group of candidate series c: as many as the memory budget of the input's
  // group_threads holds.
  size_t group_limit(const GroupMatcher& matcher, int32_t c) const;
  // The line of the group's candidate `index` again, as its split scan leaves it, into `line`.
  void take_line(GroupMatcher& matcher, const CandidateGroup& group, int64_t index,
                 std::optional<DistanceLine>& line);
  CandidateRank rank_of(const CandidateGroup& group, size_t g, int64_t index) const;
  // The best of a sample of the node's candidates, all lengths of a few candidate series and a
  // few starts of each (see candidate_sample.cpp). Every process scores the same sample in full.
  Sample sample_best(GroupMatcher& matcher);

  EntropyTerms terms_;
  std::vector<Worker> workers_;
  std::vector<WindowTable> windows_;      // per length of the group
  std::vector<int32_t> windows_lengths_;  // the lengths windows_ holds
  ScoredCandidates scored_;
  std::vector<int64_t> series_places_;   // per series of the node, its first candidate's place
  std::vector<int64_t> length_places_;   // per length of the current series, the same
  std::vector<int64_t> group_places_;    // per length of the current group, the same
  double series_threshold_ = 0.0;  // the best gain before the current candidate series
  int64_t winner_ = -1;  // in the last group
  CandidateRank winner_rank_;
};

// The loop for a node's search with this matcher: among processes or alone.
std::unique_ptr<CandidateLoop> make_candidate_loop(const NodeSearchInput& input, const GroupMatcher& matcher);

// A node's search: the candidate loop with the search's matcher.
template <typename Matcher>
class LoopSearch final : public NodeSearch {
 public:
  explicit LoopSearch(const NodeSearchInput& input) : matcher_(input), loop_(make_candidate_loop(input, matcher_)) {}
  std::optional<DistanceLine> search(const DistanceLine& working, NodeCounters& counters) override {
    matcher_.start_node(working);
    std::optional<DistanceLine> best = loop_->run(matcher_, working, counters);
    matcher_.finish_node(counters);
    loop_->processes().sum_counters(counters);
    return best;
  }

 private:
  Matcher matcher_;
  std::unique_ptr<CandidateLoop> loop_;
};

}  // namespace ardel
