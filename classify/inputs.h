#pragma once

#include <string>
#include <vector>

#include "core/series.h"
#include "tree/tree_reader.h"

namespace ardel {

// The inputs of the programs that use a learned tree; each ends the program with its one
// message when the input cannot be had.

// A tree file read and checked.
TreeModel load_tree(const std::string& name);

// The first N series of a test file, classes from the labels with C: N and C as typed, by the
// learners' rules.
std::vector<Series> load_series(const std::string& name, const char* count, const char* classes);

}  // namespace ardel
