#include "classify/classify.h"

namespace ardel {

Classifier make_classifier(const TreeModel& model) {
  Classifier classifier;
  classifier.model = &model;
  for (const TreeRecord& record : model.records) {
    if (record.leaf) continue;
    Classifier::Shapelet shapelet;
    shapelet.series = make_series(0, record.length, record.shapelet.data());
    const WindowStats stats = segment_stats(shapelet.series, 0, record.length);
    shapelet.terms = candidate_terms(record.length, stats.mean, target_deviation(stats.variance));
    classifier.shapelets.emplace(record.number, std::move(shapelet));
  }
  return classifier;
}

double shapelet_distance(const Classifier::Shapelet& shapelet, const Series& series) {
  const int32_t L = shapelet.series.length;
  double best = kNoMatchDistance;
  for (int32_t k = 0; k + L <= series.length; ++k) {
    const WindowStats stats = segment_stats(series, k, L);
    const double dot = dot_product(shapelet.series.values.data(), 0, series.values.data(), k, L);
    const double d = normalised_distance(dot, shapelet.terms, stats.mean, target_deviation(stats.variance));
    if (d < best) best = d;
  }
  return best;
}

Route route_series(const Classifier& classifier, const Series& series) {
  Route route;
  int64_t number = 1;
  for (;;) {
    route.nodes.push_back(number);
    const TreeRecord& record = classifier.model->node(number);
    if (record.leaf) {
      route.predicted_class = record.label_class;
      return route;
    }
    const double d = shapelet_distance(classifier.shapelets.at(number), series);
    number = d <= record.split_distance ? 2 * number : 2 * number + 1;
  }
}

}  // namespace ardel
