/*
 * Maps distances and mixes to their words and back, and tests whether all series of several sets
 * share one level and scale by holding each against the first.
 */
#include "series/shapelet_distance.h"

#include <algorithm>
#include <cmath>

namespace ardel {

std::string_view distance_name(ShapeletDistance distance) {
  return distance == ShapeletDistance::raw ? "raw" : "normalised";
}

std::optional<ShapeletDistance> distance_of_name(std::string_view name) {
  if (name == "normalised") return ShapeletDistance::normalised;
  if (name == "raw") return ShapeletDistance::raw;
  return std::nullopt;
}

std::string_view mix_name(DistanceMix mix) {
  switch (mix) {
    case DistanceMix::fixed: return "fixed";
    case DistanceMix::both: return "both";
    case DistanceMix::node: return "node";
    case DistanceMix::candidate: return "candidate";
  }
  return "fixed";
}

std::optional<DistanceMix> mix_of_name(std::string_view name) {
  // Matching against mix_name keeps both directions in step; a new mix must join this list too, or
  // its word is not recognised.
  for (const DistanceMix mix : {DistanceMix::fixed, DistanceMix::both, DistanceMix::node, DistanceMix::candidate})
    if (name == mix_name(mix)) return mix;
  return std::nullopt;
}

bool levels_equalised(const std::vector<const std::vector<Series>*>& sets) {
  std::vector<Spread> spreads;
  for (const std::vector<Series>* set : sets) {
    for (const Series& series : *set) {
      Spread spread = spread_of(series.values.data(), series.values.size());
      spread.mean += series.offset;  // the level as read
      spreads.push_back(spread);
    }
  }
  if (spreads.empty()) return false;
  double widest = 0.0;
  for (const Spread& s : spreads) widest = std::max(widest, s.deviation);
  // A widest deviation of 2 allows 0.002 either way; if every series is flat, the means must be
  // equal.
  const double tolerance = 1e-3 * widest;
  // The negated test also refuses NaN, which spread_of gives for an empty series.
  for (const Spread& s : spreads)
    if (!(std::abs(s.mean - spreads[0].mean) <= tolerance && std::abs(s.deviation - spreads[0].deviation) <= tolerance))
      return false;
  return true;
}

}  // namespace ardel
