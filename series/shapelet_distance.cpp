#include "series/shapelet_distance.h"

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
  for (const DistanceMix mix : {DistanceMix::fixed, DistanceMix::both, DistanceMix::node, DistanceMix::candidate})
    if (name == mix_name(mix)) return mix;
  return std::nullopt;
}

}  // namespace ardel
