#pragma once

#include "tree/search_step.h"

namespace ardel {

// The whole run of either program: arguments, training file, tree file, the tree, the total
// time. Returns the exit status of a completed run; every failure ends the program with 1.
int run_driver(int argc, const char* const* argv, SearchStep search_step);

}  // namespace ardel
