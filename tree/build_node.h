#pragma once

#include <cstdint>

#include "core/run_parameters.h"
#include "core/series.h"
#include "tree/search_step.h"
#include "tree/tree_file.h"

namespace ardel {

// What every node of one run shares.
struct TreeBuild {
  const RunParameters& parameters;
  TreeFile& tree;
  SearchStep search_step;
  WorkerPool& workers;
  ProgressLine& progress;
};

// Renumbers the class indices of the series so that the classes present become 0..k-1 in the
// order of their old indices; returns k.
int32_t renumber_classes(Series* const* series, int32_t series_count);

// Grows node `node_number` from `series` (class indices 0..class_count-1) and, depth first,
// its whole subtree: report on the console, records in the tree file, lower side first.
void build_node(TreeBuild& build, Series* const* series, int32_t series_count,
               int32_t class_count, int64_t node_number);

}  // namespace ardel
