#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "series/length_grid.h"
#include "series/series.h"
#include "series/shapelet_distance.h"
#include "tree/channel_search.h"
#include "tree/distance_passes.h"
#include "tree/search_step.h"
#include "tree/tree_file.h"

namespace ardel {

// What one node reports, for callers that keep the figures (the console has them as text).
struct NodeSummary {
  int64_t node_number = 0;
  bool leaf = false;
  int32_t label_class = 0;        // a leaf's class
  int32_t series_count = 0;       // series in the node (of a leaf: on its side)
  double entropy = 0.0;
  // An internal node: its shapelet and split.
  int32_t series_index = -1;      // within the node
  int32_t source_series = -1;     // within the training set (Series::index)
  int32_t start = 0, length = 0;
  double gain = 0.0, gap = 0.0, split_distance = 0.0;
  int32_t split_position = -1;
  NodeCounters counters;
  double seconds = 0.0;
  // A leaf's series per label class, by label class (more than one at a depth limit).
  std::vector<std::pair<int32_t, int32_t>> leaf_classes;
  // A leaf's series (their Series::index), in the order the node held them.
  std::vector<int32_t> leaf_series;
  int32_t channel = 0;  // the shapelet's, from 0 (a training set of several channels)
  ShapeletDistance distance = ShapeletDistance::normalised;  // an internal node's
};


// What a tree is grown from and with: the same for every node of it.
struct TreeGrowth {
  const LengthGrid& lengths;
  SearchStep search_step;
  // Nodes at this depth (the root's is 0) are leaves of their majority class, searched for
  // no split (0: the root is the only leaf); -1 is no limit.
  int32_t max_depth = -1;
  // Below 1, each node searches the candidates of only this fraction of its series (see
  // draw_candidate_series), drawn from candidate_seed and the node's number alone.
  double candidate_fraction = 1.0;
  uint64_t candidate_seed = 0;
  // A training set of several channels: its channels after the first (the node's series are
  // the first); a node searches every channel (search_channels). None, or empty: one channel.
  const OtherChannels* other_channels = nullptr;
  DistanceChoice distances = {};  // how each node's candidates meet windows
  const Distribution* distribution = nullptr;  // the processes searching together
  int32_t group_threads = 0;  // every node's search's (see NodeSearchInput)
};

// Where a tree's output goes: a side grown apart has its own, copied out after its sibling's.
struct TreeOutput {
  std::ostream& tree;              // the tree file's records
  const std::string& tree_name;    // names it in messages
  ProgressLine& progress;
  std::FILE* console = stdout;     // the node reports; none when null
  std::vector<NodeSummary>* summaries = nullptr;  // every node and leaf, in pre-order
};

// One tree's growing: what from, where to, the run's threads it grows on, and the stop it ends
// at (none: it grows to its end).
struct TreeBuild {
  TreeGrowth growth;
  TreeOutput output;
  WorkerPool& workers;
  const StopToken* stop = nullptr;
};

// The series of one node and their classes within it: the label classes present, numbered
// 0..k-1 in their order. The series themselves are only read.
struct NodeSet {
  std::vector<const Series*> series;
  std::vector<int32_t> classes;
  int32_t class_count = 0;
};

NodeSet node_set(std::vector<const Series*> series);

// Per series of a node, whether its candidates are searched: `fraction` of its series (rounded, at
// least 1), drawn without replacement from `seed` and the node's number. A series the node
// holds twice is two places, drawn or not each, as two lines of a file holding it twice are.
std::vector<bool> draw_candidate_series(int32_t series_count, double fraction, uint64_t seed, int64_t node_number);

// Grows node `node_number` of `node` and, depth first, its whole subtree: report on the
// console, records in the tree file, lower side first.
void build_node(TreeBuild& build, const NodeSet& node, int64_t node_number);

// Grows the tree of the training set `series` from its root, node 1.
void grow_tree(TreeBuild& build, const std::vector<Series>& series);
// The same for the series a tree reads of a larger set (a forest's tree: its sample).
void grow_tree(TreeBuild& build, std::vector<const Series*> series);

}  // namespace ardel
