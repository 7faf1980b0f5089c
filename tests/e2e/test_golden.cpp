// Both programs against the expected outputs of an independent run, byte for byte.
#include <gtest/gtest.h>

#include "tests/e2e/golden_cases.h"
#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

TEST(Golden, BoundedSearchProgramMatchesEveryCase) {
  ARDEL_REQUIRE_SHARED();
  check_golden(kBoundProgram);
}

TEST(Golden, MatrixProgramMatchesEveryCase) {
  ARDEL_REQUIRE_SHARED();
  long long pruned = 0;
  for (const auto& nodes : check_golden(kMatrixProgram))
    for (const CandidateCounts& node : nodes) pruned += node.pruned;
  EXPECT_GT(pruned, 0) << "no candidate was abandoned on any case";
}

// The output, the matrix program's pruned counts included, is the same for every thread count.
TEST(Golden, EveryThreadCountGivesTheSameOutput) {
  ARDEL_REQUIRE_SHARED();
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const auto one = check_golden(program, {"--threads=1"});
    EXPECT_EQ(check_golden(program, {"--threads=4"}), one);
    EXPECT_EQ(check_golden(program, {"--threads=0"}), one);
  }
}

}  // namespace
}  // namespace ardel::test
