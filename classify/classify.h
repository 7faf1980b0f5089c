#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "series/segment_stats.h"
#include "series/series.h"
#include "tree/tree_reader.h"

namespace ardel {

// A tree ready to route series: each internal node's shapelet with its statistics.
struct Classifier {
  struct Shapelet {
    Series series;  // the stored values, with their running sums
    CandidateTerms terms;
  };
  const TreeModel* model = nullptr;
  std::unordered_map<int64_t, Shapelet> shapelets;
};

// Prepares every internal node. A shapelet's mean and deviation come from its stored values by
// the learners' window statistics; a flat shapelet (variance 0 or less) takes the deviation 1,
// as a flat target window does, so its distance to any window is defined (about sqrt(2L)).
Classifier make_classifier(const TreeModel& model);

// The best-match distance of `series` to an internal node's shapelet: the learners' distance,
// statistics and flat-window rule for a target series; 9999999999999.99 when the series is
// shorter than the shapelet.
double shapelet_distance(const Classifier::Shapelet& shapelet, const Series& series);

struct Route {
  int32_t predicted_class;
  std::vector<int64_t> nodes;  // from the root to the leaf
};

// From the root down: a distance not greater than the split distance goes to node 2a,
// otherwise to 2a+1, until a leaf.
Route route_series(const Classifier& classifier, const Series& series);

}  // namespace ardel
