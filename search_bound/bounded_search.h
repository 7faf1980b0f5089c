#pragma once

#include <memory>

#include "search_bound/nearest_window.h"
#include "tree/search_step.h"

namespace ardel {

// Search step of ardel_shapelet: direct dot products, with a reference pool per node.
std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input);

}  // namespace ardel
