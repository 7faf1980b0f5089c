#include "series/series_view.h"

namespace ardel {

Series differences_of(const Series& series) {
  std::vector<double> steps;
  for (int32_t t = 1; t < series.length; ++t) steps.push_back(series.values[t] - series.values[t - 1]);
  if (steps.empty()) steps.push_back(series.values[0]);
  return make_series(series.label_class, static_cast<int32_t>(steps.size()), steps.data(), series.index);
}

std::vector<Series> differences_of(const std::vector<Series>& series) {
  std::vector<Series> out;
  out.reserve(series.size());
  for (const Series& s : series) out.push_back(differences_of(s));
  return out;
}

}  // namespace ardel
