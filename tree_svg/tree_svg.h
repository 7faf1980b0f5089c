#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "classify/classify.h"
#include "tree_svg/svg_text.h"

#include "tree/tree_reader.h"

namespace ardel {

// Test series counted at one node: how many reach it and, at a leaf, how many of those it
// classifies correctly.
struct NodeCounts {
  int64_t reached = 0;
  int64_t correct = 0;
};

// How many of `test` reach each node, and how many each leaf classifies correctly; cases of
// several channels have their channels after the first in `other_channels`.
std::unordered_map<int64_t, NodeCounts> count_routes(const Classifier& classifier,
                                                     const std::vector<Series>& test,
                                                     const OtherChannels& other_channels = {});

// The tree drawn top-down as a standalone SVG (no scripts, no outside references), the root at
// the top and the lower child (2a) left of the upper (2a+1). `counts` is empty without test
// series; `title` heads the picture. A tree of several channels names each shapelet's channel
// (from 1) beside its length. A leaf names its class by `labels` (see svg_class_text).
std::string draw_tree(const TreeModel& model, const std::unordered_map<int64_t, NodeCounts>& counts,
                      const std::string& title, const ClassLabels& labels = {});

}  // namespace ardel
