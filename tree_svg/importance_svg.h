#pragma once

#include <string>

#include "tree_svg/importance.h"
#include "tree_svg/svg_text.h"

namespace ardel {

// Where the shapelets match, as a standalone SVG 1280 units wide: per class that occurs, in
// order, a panel with the class's mean series as a line over a band of one cell per position,
// each cell the darker the more weight its position has (see Importance; the darkest cell of
// the picture is the largest weight); under the panels, the scale of the darkness. `labels`
// name the classes (see svg_class_text).
std::string draw_importance(const Importance& importance, const std::string& title, const ClassLabels& labels = {});

}  // namespace ardel
