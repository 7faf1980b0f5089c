#pragma once

namespace ardel {

// The whole run of ardel_importance_svg: tree_file train_file N C, tree_file a tree file or a
// forest file of one channel. Writes tree_file + "_importance.svg" and prints its name.
// Returns 0; every failure ends the program with 1.
int run_importance_svg(int argc, const char* const* argv);

}  // namespace ardel
