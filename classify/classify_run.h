#pragma once

namespace ardel {

// The whole run of ardel_classify: tree_file test_file N C. Returns the exit status of a
// completed run; every failure ends the program with 1.
int run_classify(int argc, const char* const* argv);

}  // namespace ardel
