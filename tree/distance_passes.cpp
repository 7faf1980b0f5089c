#include "tree/distance_passes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/draws.h"

namespace ardel {

namespace {

// Whether a share's draw falls to the raw distance.
bool raw_drawn(Draws& draws, double share) { return draws.unit() < share; }

}  // namespace

std::vector<DistancePass> distance_passes(const DistanceChoice& choice, int32_t series_count,
                                          const std::vector<bool>* searched, int64_t node_number) {
  // A node that searches every series keeps no marks: its passes search as a node of one
  // distance does.
  const std::vector<bool> given = searched != nullptr ? *searched : std::vector<bool>();
  const auto one = [&](ShapeletDistance distance) { return std::vector<DistancePass>{{distance, given}}; };
  // Apart from the draws of the node's candidate series, which use the same seed.
  Draws draws((choice.seed ^ 0x5bd1e9955bd1e995ULL) ^ (static_cast<uint64_t>(node_number) * 0xc2b2ae3d27d4eb4fULL));
  switch (choice.mix) {
    case DistanceMix::fixed:
      return one(choice.distance);
    case DistanceMix::both:
      return {{ShapeletDistance::normalised, given}, {ShapeletDistance::raw, given}};
    case DistanceMix::node:
      return one(raw_drawn(draws, choice.raw_share) ? ShapeletDistance::raw : ShapeletDistance::normalised);
    case DistanceMix::candidate:
      break;
  }
  // The share of the searched series, its fraction rounded up with that chance, and which of
  // them by a partial shuffle.
  const std::vector<bool> all = searched != nullptr ? *searched : std::vector<bool>(static_cast<size_t>(series_count), true);
  std::vector<int32_t> places;
  for (int32_t j = 0; j < series_count; ++j)
    if (all[static_cast<size_t>(j)]) places.push_back(j);
  const double wanted = choice.raw_share * static_cast<double>(places.size());
  auto raw_count = static_cast<size_t>(std::floor(wanted));
  if (raw_drawn(draws, wanted - std::floor(wanted))) ++raw_count;
  raw_count = std::min(raw_count, places.size());
  std::vector<bool> raw(static_cast<size_t>(series_count), false), normalised = all;
  for (size_t k = 0; k < raw_count; ++k) {
    std::swap(places[k], places[k + draws.below(places.size() - k)]);
    raw[static_cast<size_t>(places[k])] = true;
    normalised[static_cast<size_t>(places[k])] = false;
  }
  std::vector<DistancePass> passes;
  if (raw_count < places.size()) passes.push_back({ShapeletDistance::normalised, std::move(normalised)});
  if (raw_count > 0) passes.push_back({ShapeletDistance::raw, std::move(raw)});
  return passes;
}

}  // namespace ardel
