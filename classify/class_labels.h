#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "series/series.h"

namespace ardel {

// The labels of a tree's classes as the test file and the tree can tell them, class c's at c
// (empty where none is known): the words of the labels file beside the tree (`tree_name`);
// else those the test file writes (`test_labels`, series k's at k), class c's in the order the
// file first writes them, "0 or 2" where C made them one class; none without either.
std::vector<std::string> class_labels(const std::string& tree_name, const std::vector<Series>& test,
                                      const std::vector<std::string>& test_labels);

}  // namespace ardel
