#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "search_matrix/live_starts.h"
#include "search_matrix/target_scan.h"

namespace ardel {

constexpr int32_t kLargestChunks = 16;  // parts a target series' diagonals are cut into
constexpr int32_t kCheckBlock = 64;     // candidate starts a task of a check takes at least
// Lengths a task of a target series takes among threads: at least 4, since each task fills
// the diagonals it scans, and at most 12, so that its trackers stay in the core's cache (the
// groups of lengths are larger with threads). One thread takes a group's lengths together.
constexpr int32_t kLengthsPerTask = 4;
constexpr int32_t kMostLengthsPerTask = 12;

// One wave of a group's measuring: targets order[from..to), then a check at each point.
struct Wave {
  int32_t from, to;
  std::vector<int32_t> points;
  std::vector<int32_t> counts;  // [point][class]: the series measured by each point
};

// A task of a check: length lengths[g]'s live blocks blocks[g][first..last).
struct CheckTask {
  size_t g;
  int32_t first, last;
};

// The measuring of one subset of a group's lengths (g % subsets == subset), as a chain of
// steps: each batch of a wave's targets scanned (and, in parts, merged), then the wave's
// check, then the blocks that still measure; the chains of other subsets go on meanwhile.
struct Chain {
  enum class Step { kStart, kScan, kMerge, kCheck, kBlocks, kDone };
  Step step = Step::kStart;
  int32_t subset = 0;
  std::vector<size_t> lengths;  // its g
  size_t wave = 0;
  int32_t first = 0, last = 0;  // the batch: targets order[first..last)
  int32_t parts = 1, per_batch = 1;
  std::vector<TaskTrackers> trackers;  // per task of a batch, when in parts
  std::vector<CheckTask> checks;       // the tasks of its check
};

// A group's waves and chains, for `threads` threads.
struct WavePlan {
  std::vector<Wave> waves;
  std::vector<Chain> chains;
  int32_t subsets = 1;
  int32_t threads = 1;
  int64_t series_measured = 0;  // candidates times series, summed as waves start
};

// The waves of a candidate series' groups: the node's series in `order` (of classes
// `class_of`, of `class_count` classes), a check at each of `points` (none: one wave).
void plan_waves(WavePlan& plan, std::span<const int32_t> points, const std::vector<int32_t>& order,
                const int32_t* class_of, int32_t class_count);

// The chains of a group of `lengths` lengths.
void plan_chains(WavePlan& plan, size_t lengths);

// Moves the chain to its next step; the step's number of tasks (0: the chain is done).
int64_t next_step(WavePlan& plan, Chain& chain, const LiveStarts& live);

}  // namespace ardel
