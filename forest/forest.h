#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "series/length_grid.h"
#include "series/series.h"
#include "series/series_view.h"
#include "tree/search_step.h"

namespace ardel {

// One tree's draw: its series (training-set indices, ascending), its length grid and its view.
struct TreePlan {
  std::vector<int32_t> sample;
  LengthGrid lengths;
  SeriesView view = SeriesView::values;
};

struct ForestSettings {
  int32_t trees = 1;
  uint64_t seed = 0;
  double sample_share = 0.5;  // of the series, drawn without replacement (at least 2)
  LengthGrid lengths;         // the given grid; each tree starts it at its own offset below the step
};

// The draws of every tree, fixed by the settings and the number of series alone: tree k reads
// the values when k is even and their first differences when it is odd.
std::vector<TreePlan> plan_forest(int32_t series_count, const ForestSettings& settings);

// One grown tree: its plan and its records, as a tree file holds them.
struct GrownTree {
  TreePlan plan;
  std::string records;
};

// Grows every planned tree from the series of its view, `values` or `differences`
// (differences_of(values)): side by side on the pool's workers, each tree's search on one
// thread, or, with fewer trees than workers, one after the other with every worker searching
// its nodes. The trees do not depend on the number of workers.
std::vector<GrownTree> grow_forest(const std::vector<Series>& values, const std::vector<Series>& differences,
                                   const std::vector<TreePlan>& plans, SearchStep search_step,
                                   WorkerPool& workers);

}  // namespace ardel
