#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/run_parameters.h"
#include "core/series.h"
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
  int32_t source_series = -1;     // within the training set
  int32_t start = 0, length = 0;
  double gain = 0.0, gap = 0.0, split_distance = 0.0;
  int32_t split_position = -1;
  NodeCounters counters;
  double seconds = 0.0;
};

// What every node of one run shares.
struct TreeBuild {
  const RunParameters& parameters;
  std::ostream& tree;              // the tree file's records
  const std::string& tree_name;    // names it in messages
  SearchStep search_step;
  WorkerPool& workers;
  ProgressLine& progress;
  std::FILE* console = stdout;     // the node reports; none when null
  std::vector<NodeSummary>* summaries = nullptr;  // every node and leaf, in pre-order
  const Series* first_series = nullptr;           // the training set, for source_series
  const Distribution* distribution = nullptr;     // the processes searching together
};

// Renumbers the class indices of the series so that the classes present become 0..k-1 in the
// order of their old indices; returns k.
int32_t renumber_classes(Series* const* series, int32_t series_count);

// Grows node `node_number` from `series` (class indices 0..class_count-1) and, depth first,
// its whole subtree: report on the console, records in the tree file, lower side first.
void build_node(TreeBuild& build, Series* const* series, int32_t series_count,
               int32_t class_count, int64_t node_number);

}  // namespace ardel
