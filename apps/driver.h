#pragma once

#include <string_view>

#include "tree/search_step.h"

namespace ardel {

// What tells the two learners apart.
struct Learner {
  std::string_view name;         // the program's name, as its help text shows it
  std::string_view description;  // how it searches a node, for the help text
  SearchStep search_step;
};

// The whole run of either program: arguments, training file, tree file, the tree, the total
// time. Returns the exit status of a completed run; every failure ends the program with 1.
int run_driver(int argc, const char* const* argv, const Learner& learner);

}  // namespace ardel
