#pragma once

#include <string>
#include <vector>

#include "tests/e2e/run_program.h"

namespace ardel::test {

// Runs `program` on every expected-output case of the shared folder and compares the console
// text (times masked), the tree file and the exit status byte for byte. `extra` goes before
// the other arguments (options are accepted anywhere); a non-empty `launcher` is the command
// that starts the program (as mpirun does), and `expected` names the program whose expected
// outputs apply (by default the program's own file name).
// The matrix program's pruned counts are the one figure its expected outputs do not fix: they
// are masked there, checked to lie within each node's candidates, and returned (per case,
// every node's counts) for callers to compare between runs.
std::vector<std::vector<CandidateCounts>> check_golden(const std::string& program,
                                                       const std::vector<std::string>& extra = {},
                                                       const std::vector<std::string>& launcher = {},
                                                       const std::string& expected = "");

}  // namespace ardel::test
