#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "series/shapelet_distance.h"

namespace ardel {

// How the nodes of a tree choose between the two distances. `fixed`: every candidate takes the
// tree's one distance. `both`: every candidate is tried with each. `node`: each node draws one
// distance for all its candidates, the raw one with the share `raw_share`. `candidate`: each
// node gives that share of its candidate series (rounded by a draw) the raw distance and the
// others the normalised one.
enum class DistanceMix { fixed, both, node, candidate };

struct DistanceChoice {
  DistanceMix mix = DistanceMix::fixed;
  ShapeletDistance distance = ShapeletDistance::normalised;  // of `fixed`
  double raw_share = 0.0;                                    // of `node` and `candidate`
  uint64_t seed = 0;  // the draws of `node` and `candidate`, with the node's number
};

// "fixed", "both", "node" or "candidate"; and back (nothing for any other word).
std::string_view mix_name(DistanceMix mix);
std::optional<DistanceMix> mix_of_name(std::string_view name);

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
