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

}  // namespace ardel
