#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "series/channels.h"
#include "series/segment_stats.h"
#include "series/series.h"
#include "series/shapelet_distance.h"
#include "tree/tree_reader.h"

namespace ardel {

// A tree ready to route series: each internal node's shapelet with its statistics.
struct Classifier {
  struct Shapelet {
    Series series;  // the stored values, with their running sums
    CandidateTerms terms;
    ShapeletDistance distance = ShapeletDistance::normalised;
    RawWindow raw{};  // the whole shapelet's sum and sum of squares
  };
  const TreeModel* model = nullptr;
  std::unordered_map<int64_t, Shapelet> shapelets;
};

// Prepares every internal node. A shapelet's mean and deviation come from its stored values by
// the learners' window statistics; a flat shapelet (variance 0 or less) takes the deviation 1,
// as a flat target window does, so its distance to any window is defined (about sqrt(2L)).
Classifier make_classifier(const TreeModel& model);

// The best match of `series` to an internal node's shapelet: the smallest distance (the
// learners' distance, statistics and flat-window rule for a target series) and the earliest
// window start that has it; 9999999999999.99 and start -1 when the series is shorter than the
// shapelet.
struct ShapeletMatch {
  double distance;
  int32_t start;
};
ShapeletMatch best_match(const Classifier::Shapelet& shapelet, const Series& series);

// The shapelet's distance to every window of `series`, window k at k (none when the series is
// shorter): the distances best_match takes the smallest of.
std::vector<double> distance_profile(const Classifier::Shapelet& shapelet, const Series& series);
inline double shapelet_distance(const Classifier::Shapelet& shapelet, const Series& series) {
  return best_match(shapelet, series).distance;
}

struct Route {
  int32_t predicted_class;
  std::vector<int64_t> nodes;  // from the root to the leaf
};

// From the root down: a distance not greater than the split distance goes to node 2a,
// otherwise to 2a+1, until a leaf.
Route route_series(const Classifier& classifier, const Series& series);
// The same for a case of several channels, its channel d at d (a tree of several channels
// matches each node's shapelet to the case's channel of that shapelet).
Route route_case(const Classifier& classifier, const std::vector<const Series*>& channels);

// Case k's channels: its series in `first`, then its series in each of the other channels.
std::vector<const Series*> case_channels(const std::vector<Series>& first, const OtherChannels& other_channels,
                                         size_t k);

// The error line for a tree (`tree_kind` "tree" or "forest") of `tree_channels` channels given
// a test file of `test_channels`, naming both files; empty when they are the same.
std::string channel_mismatch(std::string_view tree_kind, const std::string& tree_name, int32_t tree_channels,
                             const std::string& test_name, int32_t test_channels);

// One series' way through a tree: at each internal node from the root, where its shapelet
// matches the series best and how close, as route_series routes by them; then the leaf.
struct PathStep {
  int64_t node;
  int32_t length;         // the shapelet's
  int32_t start;          // of the best-matching window; -1 for a series shorter than the shapelet
  double distance, split_distance;  // kNoMatchDistance when start is -1
  bool lower;             // distance <= split distance: to node 2a
  int32_t channel = 0;    // the shapelet's, from 0
  ShapeletDistance distance_kind = ShapeletDistance::normalised;  // the shapelet's
};
struct Path {
  std::vector<PathStep> steps;
  int64_t leaf;
  int32_t predicted_class;
};
Path explain_series(const Classifier& classifier, const Series& series);
Path explain_case(const Classifier& classifier, const std::vector<const Series*>& channels);

// A step with no window to match: the series is shorter than the shapelet. Its distance is then
// the no-match distance, above any split distance between two real distances: the upper side.
inline bool no_match(const PathStep& step) { return step.start < 0; }

// Such a step in words: "the series (n values) is shorter than the shapelet (length L)".
std::string no_match_reason(const PathStep& step, int32_t series_length);

}  // namespace ardel
