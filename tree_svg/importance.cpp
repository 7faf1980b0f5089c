/*
 * Works out how much information gain a forest's shapelet matches put on each position of each
 * class's series. importance_of lays out one entry per class that occurs and fills the mean
 * series, then takes the trees in turn: it routes the series in the tree's view, gets the nodes'
 * gains from those paths and adds them over the spans of the matches. Paths, viewed series and
 * given series share the index k, which ties a match back to its class and length. The sums become
 * averages only after the last tree.
 */
#include "tree_svg/importance.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "classify/classify.h"
#include "split/distance_line.h"

namespace ardel {

Span window_span(const View& view, int32_t start, int32_t length, int32_t series_length) {
  const Dilation& dilation = view.dilation;
  const int64_t every = std::max(dilation.every, 1);
  // A window of first differences reads the value after its last difference too.
  const int64_t last_index = static_cast<int64_t>(start) + length - 1 + (view.kind == SeriesView::differences ? 1 : 0);
  // With from 2, every 3, start 4 and length 5 the span is 2 + 3 x 4 = 14 to 2 + 3 x 8 = 26, or to
  // 29 for differences. The products are taken in 64 bits, as they may pass the 32-bit range
  // before the clip.
  const int64_t first = dilation.from + every * start;
  const int64_t last = std::min<int64_t>(dilation.from + every * last_index, static_cast<int64_t>(series_length) - 1);
  // The default Span runs from 0 to -1, so a loop from first to last does nothing for it.
  if (start < 0 || length < 1 || first > last) return Span{};
  return Span{static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

double split_gain(const std::vector<int32_t>& all, const std::vector<int32_t>& lower) {
  const auto class_count = static_cast<int32_t>(all.size());
  std::vector<int32_t> upper(all.size());
  int32_t total = 0, lower_total = 0;
  for (size_t c = 0; c < all.size(); ++c) {
    upper[c] = all[c] - lower[c];
    total += all[c];
    lower_total += lower[c];
  }
  const int32_t upper_total = total - lower_total;
  if (total == 0) return 0.0;
  // The node's entropy less each side's, weighted by its share of the series: all {4, 4} with
  // lower {4, 0} leaves two pure sides and gains ln 2, about 0.693; lower {2, 2} gains 0. An empty
  // side has no entropy to weigh and is skipped.
  double gain = class_entropy(all.data(), class_count, total);
  if (lower_total > 0) gain -= class_entropy(lower.data(), class_count, lower_total) * lower_total / total;
  if (upper_total > 0) gain -= class_entropy(upper.data(), class_count, upper_total) * upper_total / total;
  return std::max(gain, 0.0);  // a split of one side only gains nothing, not a rounding below it
}

namespace {

// Each internal node's gain over the series that reach it, from their paths through the tree.
std::unordered_map<int64_t, double> node_gains(const std::vector<Path>& paths, const std::vector<Series>& series,
                                               int32_t class_count) {
  std::unordered_map<int64_t, std::pair<std::vector<int32_t>, std::vector<int32_t>>> counts;
  for (size_t k = 0; k < paths.size(); ++k)
    for (const PathStep& step : paths[k].steps) {
      auto& [all, lower] = counts[step.node];
      // A node's first visit sizes both lists; lower copies all while that holds only zeros, so
      // this must come before the counting.
      if (all.empty()) all.assign(static_cast<size_t>(class_count), 0), lower = all;
      const auto c = static_cast<size_t>(series[k].label_class);
      all[c] += 1;
      if (step.lower) lower[c] += 1;
    }
  std::unordered_map<int64_t, double> gains;
  for (const auto& [node, sides] : counts) gains[node] = split_gain(sides.first, sides.second);
  return gains;
}

// The class means of the series' values, and every class's series count.
void add_means(Importance& importance, const std::vector<Series>& series, std::vector<int32_t>& class_of) {
  // Counted per position because lengths differ: if two of three series reach p, with 2 and 4, the
  // mean there is 3. Positions that no series of the class reaches keep 0 instead of dividing 0 by
  // 0.
  std::vector<std::vector<int32_t>> reaching(importance.classes.size(),
                                             std::vector<int32_t>(static_cast<size_t>(importance.length), 0));
  for (const Series& s : series) {
    const auto c = static_cast<size_t>(class_of[static_cast<size_t>(s.label_class)]);
    ClassImportance& of_class = importance.classes[c];
    of_class.series_count += 1;
    for (int32_t p = 0; p < s.length; ++p) {
      of_class.mean[static_cast<size_t>(p)] += s.values[static_cast<size_t>(p)] + s.offset;
      reaching[c][static_cast<size_t>(p)] += 1;
    }
  }
  for (size_t c = 0; c < importance.classes.size(); ++c)
    for (size_t p = 0; p < reaching[c].size(); ++p)
      if (reaching[c][p] > 0) importance.classes[c].mean[p] /= reaching[c][p];
}

}  // namespace

Importance importance_of(const ForestModel& forest, const std::vector<Series>& series, int32_t class_count) {
  Importance importance;
  importance.length = length_range(series).longest;
  importance.tree_count = static_cast<int32_t>(forest.trees.size());
  for (const Series& s : series) class_count = std::max(class_count, s.label_class + 1);  // word classes past C
  // class_of[c]: the place of class c among the classes that occur, -1 for none.
  std::vector<int32_t> class_of(static_cast<size_t>(class_count), -1);
  // A mark for each class that occurs, which the next loop replaces by its place: labels 0 and 2
  // of three classes give {0, -1, 1}. Labels serve as indexes, so none may be negative.
  for (const Series& s : series) class_of[static_cast<size_t>(s.label_class)] = 0;
  for (int32_t c = 0; c < class_count; ++c) {
    if (class_of[static_cast<size_t>(c)] < 0) continue;
    class_of[static_cast<size_t>(c)] = static_cast<int32_t>(importance.classes.size());
    ClassImportance of_class;
    of_class.label_class = c;
    of_class.mean.assign(static_cast<size_t>(importance.length), 0.0);
    of_class.weight.assign(static_cast<size_t>(importance.length), 0.0);
    importance.classes.push_back(std::move(of_class));
  }
  add_means(importance, series, class_of);

  for (const ForestModel::Tree& tree : forest.trees) {
    // Matches are found in the view, but classes and lengths come from the given series, so
    // in_view must keep their order and number.
    const std::vector<Series> in_view = series_in_view(series, tree.view);
    const Classifier classifier = make_classifier(tree.model);
    std::vector<Path> paths;
    paths.reserve(in_view.size());
    for (const Series& s : in_view) paths.push_back(explain_series(classifier, s));
    const std::unordered_map<int64_t, double> gains = node_gains(paths, series, class_count);
    for (size_t k = 0; k < paths.size(); ++k) {
      std::vector<double>& weight =
          importance.classes[static_cast<size_t>(class_of[static_cast<size_t>(series[k].label_class)])].weight;
      for (const PathStep& step : paths[k].steps) {
        const Span span = window_span(tree.view, step.start, step.length, series[k].length);
        // The span is clipped to this series, so p stays inside weight, and node_gains counted
        // these same steps, so at() finds the node.
        for (int32_t p = span.first; p <= span.last; ++p) weight[static_cast<size_t>(p)] += gains.at(step.node);
      }
    }
  }
  for (ClassImportance& of_class : importance.classes)
    for (double& w : of_class.weight) {
      // Only classes that occur have an entry, so series_count is at least 1. A sum of 3.0 over 2
      // series and 5 trees becomes 0.3; the largest is taken after the division, so that classes
      // of different sizes compare.
      w /= static_cast<double>(of_class.series_count) * std::max(importance.tree_count, 1);
      importance.largest_weight = std::max(importance.largest_weight, w);
    }
  return importance;
}

}  // namespace ardel
