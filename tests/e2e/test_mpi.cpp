// The learners over MPI processes give, for every number of processes and threads, the very
// output of the one-process programs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/golden_cases.h"
#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

#ifdef ARDEL_MPIRUN
const std::string kMpirun = ARDEL_MPIRUN;
const std::vector<std::pair<std::string, std::string>> kMpiPrograms = {
    {ARDEL_BOUND_MPI_PROGRAM, kBoundProgram}, {ARDEL_MATRIX_MPI_PROGRAM, kMatrixProgram}};
const std::string kForestMpiProgram = ARDEL_FOREST_MPI_PROGRAM;
#endif

#define ARDEL_REQUIRE_MPI()                                                              \
  do {                                                                                   \
    if (kMpiPrograms.empty()) {                                                          \
      if (running_in_ci()) FAIL() << "MPI was not found when the build was configured";  \
      GTEST_SKIP() << "MPI was not found when the build was configured";                 \
    }                                                                                    \
  } while (0)

#ifndef ARDEL_MPIRUN
const std::string kMpirun;
const std::vector<std::pair<std::string, std::string>> kMpiPrograms;
const std::string kForestMpiProgram;
#endif

// mpirun with P processes; as root it must be told that this is meant, and -q keeps its own
// notices off the console.
std::vector<std::string> launcher(int processes) {
  return {kMpirun, "--allow-run-as-root", "--oversubscribe", "-q", "-np", std::to_string(processes)};
}

TEST(Mpi, GoldenCasesWithOneTwoAndThreeProcesses) {
  ARDEL_REQUIRE_SHARED();
  ARDEL_REQUIRE_MPI();
  for (const auto& [program, single] : kMpiPrograms) {
    const std::string name = fs::path(single).filename().string();
    // Every figure, the pruned counts included, as one process without MPI gives them.
    const auto counts = check_golden(single);
    for (const int processes : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(processes) + " processes");
      EXPECT_EQ(check_golden(program, {}, launcher(processes), name), counts);
    }
    SCOPED_TRACE("2 processes of 2 threads");
    EXPECT_EQ(check_golden(program, {"--threads=2"}, launcher(2), name), counts);
  }
}

// The bundled example and a run whose input rank 0 refuses: console text, tree file and status
// as the one-process program gives them.
TEST(Mpi, BundledExampleAndBadInputAsOneProcess) {
  ARDEL_REQUIRE_MPI();
  const std::vector<std::vector<std::string>> runs = {
      {"cbf_train.txt", "30", "3"},
      {"cbf_train.txt", "30", "3", "40", "5", "3", "--threads=2"},
      {"cbf_train.txt", "30", "3", "--max-depth=1"},
      {"cbf_train.txt", "0", "3"},
      {"missing.txt", "30", "3"},
      {"cbf_train.txt", "30", "3", "--threads", "2"},
  };
  for (const auto& [program, single] : kMpiPrograms) {
    for (const std::vector<std::string>& arguments : runs) {
      ScratchFolder expected, actual;
      for (const fs::path& folder : {expected.path(), actual.path()})
        fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", folder / "cbf_train.txt");
      const RunResult one = run_program(single, arguments, expected.path());
      for (const int processes : {2, 3}) {
        SCOPED_TRACE(fs::path(program).filename().string() + " " + arguments[1] + " " +
                     std::to_string(processes) + " processes");
        std::vector<std::string> command = launcher(processes);
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
        EXPECT_EQ(mask_times(many.console), mask_times(one.console));
        EXPECT_EQ(many.status, one.status);
        const fs::path tree = "cbf_train.txt_tree";
        EXPECT_EQ(fs::exists(actual.path() / tree), fs::exists(expected.path() / tree));
        if (fs::exists(expected.path() / tree)) {
          EXPECT_EQ(read_file(actual.path() / tree), read_file(expected.path() / tree));
        }
      }
    }
  }
}

// A word where a number belongs is refused before the earlier file is touched; -h is --help.
TEST(Mpi, AWordWhereANumberBelongsIsRefusedAndShortHelpIsHelp) {
  ARDEL_REQUIRE_MPI();
  std::vector<std::string> programs = {kForestMpiProgram};
  for (const auto& [program, single] : kMpiPrograms) programs.push_back(program);
  for (const std::string& program : programs) {
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    ScratchFolder scratch;
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf_train.txt");
    const fs::path earlier = scratch.path() / (program == kForestMpiProgram ? "cbf_train.txt_forest" : "cbf_train.txt_tree");
    write_file(earlier, "an earlier run's file\n");
    for (const std::string word : {"forty", "-h"}) {
      std::vector<std::string> command = launcher(2);
      command.insert(command.end(), {program, "cbf_train.txt", "30", "3", word});
      const RunResult run = run_program(kMpirun, {command.begin() + 1, command.end()}, scratch.path());
      if (word == "-h") {
        EXPECT_EQ(run.console.rfind("usage: " + name + " train_file N C [maxln [minln [stepsize]]] [", 0), 0u);
        EXPECT_EQ(run.status, 0);
      } else {
        EXPECT_EQ(run.console, "ERROR!!! maxln must be a number, not \"forty\"\n");
        EXPECT_EQ(run.status, 1);
      }
      EXPECT_EQ(read_file(earlier), "an earlier run's file\n");
    }
  }
}

// Rank 0 alone reads the training file: labels that C made one class are said once, in the MPI
// program's name, and the console is the one-process program's.
TEST(Mpi, LabelsThatCMakesOneClassAreSaidOnce) {
  ARDEL_REQUIRE_MPI();
  std::vector<std::pair<std::string, std::string>> programs = kMpiPrograms;
  programs.emplace_back(kForestMpiProgram, kForestProgram);
  for (const auto& [program, single] : programs) {
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    ScratchFolder expected, actual;
    for (const fs::path& folder : {expected.path(), actual.path()})
      fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", folder / "cbf_train.txt");
    // The labels are 1 to 3: with C = 2, 1 and 3 are class 1.
    std::vector<std::string> arguments = {"cbf_train.txt", "30", "2", "40", "20"};
    if (single == kForestProgram) arguments.push_back("--trees=2");
    const RunResult one = run_program(single, arguments, expected.path());
    std::vector<std::string> command = launcher(2);
    command.push_back(program);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(mask_times(many.console), mask_times(one.console));
    EXPECT_EQ(many.errors, name + ": warning: cbf_train.txt: the labels 1 and 3 share class 1 with C = 2\n");
  }
}

// The forest over 1, 2 and 3 processes (each tree grown by one of them) is the forest file and
// console text of ardel_forest, and bad input gets its message and status.
TEST(Mpi, ForestIsTheOneProcessForestForEveryNumberOfProcesses) {
  ARDEL_REQUIRE_MPI();
  const std::vector<std::vector<std::string>> runs = {
      {"cbf_train.txt", "30", "3", "--trees=7", "--seed=3"},
      {"cbf_train.txt", "30", "3", "40", "8", "6", "--trees=4", "--no-bootstrap", "--max-depth=2", "--threads=2"},
      {"cbf_train.txt", "30", "3", "--trees=0"},
      {"missing.txt", "30", "3"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    ScratchFolder expected;
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", expected.path() / "cbf_train.txt");
    const RunResult one = run_program(kForestProgram, arguments, expected.path());
    const fs::path forest = "cbf_train.txt_forest";
    for (const int processes : {1, 2, 3}) {
      SCOPED_TRACE(arguments.back() + ", " + std::to_string(processes) + " processes");
      ScratchFolder actual;
      fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", actual.path() / "cbf_train.txt");
      std::vector<std::string> command = launcher(processes);
      command.push_back(kForestMpiProgram);
      command.insert(command.end(), arguments.begin(), arguments.end());
      const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
      EXPECT_EQ(mask_times(many.console), mask_times(one.console));
      EXPECT_EQ(many.status, one.status);
      ASSERT_EQ(fs::exists(actual.path() / forest), fs::exists(expected.path() / forest));
      if (fs::exists(expected.path() / forest)) {
        EXPECT_EQ(read_file(actual.path() / forest), read_file(expected.path() / forest));
      }
    }
  }
}

}  // namespace
}  // namespace ardel::test
