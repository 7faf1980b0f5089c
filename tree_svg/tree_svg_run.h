#pragma once

namespace ardel {

// The whole run of ardel_tree_svg: tree_file [test_file N C]. Writes tree_file + ".svg" and
// prints its name. Returns 0; every failure ends the program with 1.
int run_tree_svg(int argc, const char* const* argv);

}  // namespace ardel
