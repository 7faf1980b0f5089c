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
  check_golden(kMatrixProgram);
}

TEST(Golden, EveryThreadCountGivesTheSameOutput) {
  ARDEL_REQUIRE_SHARED();
  for (const std::string& program : kPrograms) check_golden(program, {"--threads=4"});
  check_golden(kBoundProgram, {"--threads=0"});
}

}  // namespace
}  // namespace ardel::test
