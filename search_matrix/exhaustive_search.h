#pragma once

#include <memory>

#include "tree/search_step.h"

namespace ardel {

// Search step of ardel_shapelet_matrix: every window dot product from a cross-product table.
std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input);

}  // namespace ardel
