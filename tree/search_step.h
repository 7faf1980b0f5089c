#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/progress_line.h"
#include "base/stop_token.h"
#include "base/worker_pool.h"
#include "series/length_grid.h"
#include "series/series.h"
#include "series/shapelet_distance.h"
#include "split/distance_line.h"
#include "tree/distribution.h"

namespace ardel {

// Counted by the search and printed in the node report; zeroed at every node.
struct NodeCounters {
  int64_t total_candidates = 0;
  int64_t pruned_candidates = 0;
  int64_t bound_violations = 0;
  double bound_time = 0.0;  // seconds
  // Best matches (of one candidate in one series) that the search measured, and those it
  // would have measured without abandoning any candidate; not printed, for benchmarks.
  int64_t series_measured = 0;
  int64_t series_to_measure = 0;
};

// Adds the counters of one search to those of the node.
inline void add_counters(NodeCounters& node, const NodeCounters& search) {
  node.total_candidates += search.total_candidates;
  node.pruned_candidates += search.pruned_candidates;
  node.bound_violations += search.bound_violations;
  node.bound_time += search.bound_time;
  node.series_measured += search.series_measured;
  node.series_to_measure += search.series_to_measure;
}

// One enumerated candidate as the search's ordered pass saw it (for tests that compare
// searches): abandoned, or its gain and gap; `threshold` is the gain it was measured against.
struct CandidateRecord {
  int32_t series = 0, length = 0, start = 0;
  bool abandoned = false;
  double gain = 0.0, gap = 0.0, threshold = 0.0;
};

// What a node hands to its search step.
struct NodeSearchInput {
  const Series* const* series;
  const int32_t* classes;  // each series' class within the node, 0..k-1
  int32_t series_count;
  const LengthGrid& lengths;
  WorkerPool& workers;  // the run's threads; results never depend on how many
  const NodeProgress& progress;
  const Distribution* distribution = nullptr;  // the processes searching together; none: alone()
  // The threads the search's groups of lengths are sized for (0: the workers'). Processes
  // searching together exchange each group's bests, so theirs is one number on every process.
  int32_t group_threads = 0;
  // Whether a search may stop measuring a candidate that can no longer win (the output is the
  // same either way; only the work and the pruned count differ).
  bool abandon_candidates = true;
  std::vector<CandidateRecord>* trace = nullptr;  // every non-flat candidate, in order
  // Per series of the node, whether its candidates are searched (none: every series'). The
  // node's best is the best of those candidates, measured against every series of the node.
  const std::vector<bool>* candidate_series = nullptr;
  // The best of the node's candidates searched before this search (those of a node's earlier
  // channels), if any: a gain some candidate of the node reaches, which a search that abandons
  // starts from when its own sample's is lower, its targets ordered by that line.
  const DistanceLine* known_best = nullptr;
  ShapeletDistance distance = ShapeletDistance::normalised;  // how candidates meet windows
  // Checked before every group of candidates: once a stop is requested the search ends with
  // Cancelled. None: the search runs to its end.
  const StopToken* stop = nullptr;
};

// A node's search state, made when the node starts and held until it ends (after its
// children).
class NodeSearch {
 public:
  virtual ~NodeSearch() = default;
  // The node's best candidate, a copy of the node's line `working` as it stood after that
  // candidate's split scan; nothing when no candidate beats a gain and a gap of 0.
  virtual std::optional<DistanceLine> search(const DistanceLine& working,
                                             NodeCounters& counters) = 0;
};

// The one thing the two programs differ in: how a node's search state is made.
using SearchStep = std::unique_ptr<NodeSearch> (*)(const NodeSearchInput& input);

}  // namespace ardel
