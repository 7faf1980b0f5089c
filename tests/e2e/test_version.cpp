// --version on every program: "<program> <version>", the project's version, wherever it stands
// on the line and before anything else is read.
#include <gtest/gtest.h>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

struct Program {
  std::string path;
  bool mpi = false;
};

// The programs of one process, or (`mpi`) the MPI programs.
std::vector<Program> programs(bool mpi) {
  if (!mpi)
    return {{kBoundProgram}, {kMatrixProgram}, {kForestProgram}, {ARDEL_CLASSIFY_PROGRAM}, {ARDEL_TREE_SVG_PROGRAM},
            {ARDEL_IMPORTANCE_SVG_PROGRAM}};
  std::vector<Program> found;
#ifdef ARDEL_MPIRUN
  for (const char* path : {ARDEL_BOUND_MPI_PROGRAM, ARDEL_MATRIX_MPI_PROGRAM, ARDEL_FOREST_MPI_PROGRAM})
    found.push_back({path, true});
#endif
  return found;
}

// Each program says its name and the version: alone; after arguments that would fail (no such
// file, a word for N, an unknown option); beside --help.
void expect_versions(const std::vector<Program>& programs) {
  const std::vector<std::vector<std::string>> lines = {
      {"--version"}, {"missing.txt", "N", "--bogus", "--version"}, {"--version", "--help"}, {"-h", "--version"}};
  for (const Program& program : programs) {
    const std::string name = fs::path(program.path).filename().string();
    for (const std::vector<std::string>& line : lines) {
      SCOPED_TRACE(name + " " + line[0]);
      ScratchFolder scratch;
      std::vector<std::string> arguments = line;
      std::string runner = program.path;
#ifdef ARDEL_MPIRUN
      if (program.mpi) {
        // Every process reads the line; one says the version.
        arguments.insert(arguments.begin(), {"--allow-run-as-root", "--oversubscribe", "-q", "-np", "2", program.path});
        runner = ARDEL_MPIRUN;
      }
#endif
      const RunResult run = run_program(runner, arguments, scratch.path());
      EXPECT_EQ(run.console, name + " " + ARDEL_VERSION + "\n");
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
  }
}

TEST(Version, EveryProgramSaysItsNameAndTheProjectsVersion) { expect_versions(programs(false)); }

// Apart, under the name the MPI runs are told by (Open MPI's own allocations are not checked
// for leaks).
TEST(Mpi, EveryMpiProgramSaysItsNameAndTheProjectsVersion) {
  const std::vector<Program> mpi = programs(true);
  if (mpi.empty()) GTEST_SKIP() << "the MPI programs were not built (no MPI found)";
  expect_versions(mpi);
}

}  // namespace
}  // namespace ardel::test
