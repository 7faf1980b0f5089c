#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "series/shapelet_distance.h"

namespace ardel {

// One search of a node's candidates: those of the series marked in `series` (empty: every
// series of the node), by `distance`.
struct DistancePass {
  ShapeletDistance distance;
  std::vector<bool> series;
};

// The passes of node `node_number` of `series_count` series, of which `searched` are searched
// (none: all), the normalised distance's first: the best of all passes is that of one search
// in which every candidate of the first pass comes before every one of the second. A distance
// that no candidate series takes has no pass.
std::vector<DistancePass> distance_passes(const DistanceChoice& choice, int32_t series_count,
                                          const std::vector<bool>* searched, int64_t node_number);

}  // namespace ardel
