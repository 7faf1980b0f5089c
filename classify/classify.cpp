/*
 * Routes series through a learned tree. The tree's shapelets are first prepared once, with their
 * statistics, and each case then walks from the root, sliding the node's shapelet over the channel
 * it names and comparing the best distance with the split distance. One walk serves both the
 * detailed path and the plain route, so the two agree. Window distances likewise come from one
 * function, whether the smallest or the whole profile is wanted.
 */
#include "classify/classify.h"

#include "base/fatal.h"

namespace ardel {

// The pointers borrow from both arguments, which must outlive the result and not be resized
// meanwhile. The indexing is unchecked: k must be a valid index in every channel.
std::vector<const Series*> case_channels(const std::vector<Series>& first, const OtherChannels& other_channels,
                                         size_t k) {
  std::vector<const Series*> channels{&first[k]};
  for (const std::vector<Series>& channel : other_channels) channels.push_back(&channel[k]);
  return channels;
}

namespace {
std::string channels_text(int32_t count) { return std::to_string(count) + (count == 1 ? " channel" : " channels"); }
}  // namespace

std::string channel_mismatch(std::string_view tree_kind, const std::string& tree_name, int32_t tree_channels,
                             const std::string& test_name, int32_t test_channels) {
  if (tree_channels == test_channels) return {};
  return "ERROR : the " + std::string(tree_kind) + " file " + printable_name(tree_name) + " reads cases of " +
         channels_text(tree_channels) + ", but the test file " + printable_name(test_name) + " holds cases of " +
         channels_text(test_channels) + "\n";
}

// Keeps the model's address, not a copy, so the model must outlive the classifier. Shapelets are
// stored under their node's number, the key by which the walk looks them up; leaves have none.
Classifier make_classifier(const TreeModel& model) {
  Classifier classifier;
  classifier.model = &model;
  for (const TreeRecord& record : model.records) {
    if (record.leaf) continue;
    Classifier::Shapelet shapelet;
    shapelet.series = make_series(0, record.length, record.shapelet.data());
    const WindowStats stats = segment_stats(shapelet.series, 0, record.length);
    shapelet.terms = candidate_terms(record.length, stats.mean, target_deviation(stats.variance));
    shapelet.distance = record.distance;
    shapelet.raw = raw_window(shapelet.series, 0, record.length);
    classifier.shapelets.emplace(record.number, std::move(shapelet));
  }
  return classifier;
}

namespace {

// The shapelet's distance to the window of `series` that starts at k.
double window_distance(const Classifier::Shapelet& shapelet, const Series& series, int32_t k) {
  // The window must fit: callers keep k + L within the series' length.
  const int32_t L = shapelet.series.length;
  const double dot = dot_product(shapelet.series.values.data(), 0, series.values.data(), k, L);
  // A raw distance depends on the level of the values, so it also needs the difference between the
  // two series' offsets; the normalised one goes by each window's mean and deviation.
  if (shapelet.distance == ShapeletDistance::raw)
    return raw_distance(dot, L, shapelet.raw, raw_window(series, k, L), shapelet.series.offset - series.offset);
  const WindowStats stats = segment_stats(series, k, L);
  return normalised_distance(dot, shapelet.terms, stats.mean, target_deviation(stats.variance));
}

}  // namespace

ShapeletMatch best_match(const Classifier::Shapelet& shapelet, const Series& series) {
  // This start value is also the answer when no window fits, since the loop then never runs. A
  // shapelet of 3 values in a series of 5 is tried at starts 0, 1 and 2.
  ShapeletMatch best{kNoMatchDistance, -1};
  for (int32_t k = 0; k + shapelet.series.length <= series.length; ++k) {
    const double d = window_distance(shapelet, series, k);
    if (d < best.distance) best = ShapeletMatch{d, k};  // of equals, the earliest
  }
  return best;
}

std::vector<double> distance_profile(const Classifier::Shapelet& shapelet, const Series& series) {
  std::vector<double> profile;
  for (int32_t k = 0; k + shapelet.series.length <= series.length; ++k)
    profile.push_back(window_distance(shapelet, series, k));
  return profile;
}

Path explain_series(const Classifier& classifier, const Series& series) { return explain_case(classifier, {&series}); }

// Nodes are numbered from 1 at the root, so a child's number follows from its parent's without
// stored links: lower and then upper leads from 1 to 2 to 5.
Path explain_case(const Classifier& classifier, const std::vector<const Series*>& channels) {
  Path path;
  int64_t number = 1;
  for (;;) {
    const TreeRecord& record = classifier.model->node(number);
    if (record.leaf) {
      path.leaf = number;
      path.predicted_class = record.label_class;
      return path;
    }
    // Both lookups are checked: a node without a prepared shapelet, or a channel the case lacks,
    // throws instead of reading out of bounds.
    const ShapeletMatch match = best_match(classifier.shapelets.at(number), *channels.at(static_cast<size_t>(record.channel)));
    // An equal distance goes to the lower side.
    const bool lower = match.distance <= record.split_distance;
    path.steps.push_back(
        PathStep{number, record.length, match.start, match.distance, record.split_distance, lower, record.channel,
                 record.distance});
    number = lower ? 2 * number : 2 * number + 1;
  }
}

std::string no_match_reason(const PathStep& step, int32_t series_length) {
  return "the series (" + std::to_string(series_length) + (series_length == 1 ? " value" : " values") +
         ") is shorter than the shapelet (length " + std::to_string(step.length) + ")";
}

Route route_series(const Classifier& classifier, const Series& series) { return route_case(classifier, {&series}); }

// Drops the distances from the explained path and keeps the node numbers. The leaf is not among
// the steps, so it is added last: a tree that is a single leaf gives one node.
Route route_case(const Classifier& classifier, const std::vector<const Series*>& channels) {
  const Path path = explain_case(classifier, channels);
  Route route;
  for (const PathStep& step : path.steps) route.nodes.push_back(step.node);
  route.nodes.push_back(path.leaf);
  route.predicted_class = path.predicted_class;
  return route;
}

}  // namespace ardel
