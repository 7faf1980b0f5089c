// The learners over MPI processes give, for every number of processes and threads, the very
// output of the one-process programs.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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
    // One process of several threads exchanges from one thread too: its nodes grow one after
    // the other.
    SCOPED_TRACE("1 process of 3 threads");
    EXPECT_EQ(check_golden(program, {"--threads=3"}, launcher(1), name), counts);
  }
}

// The bundled example and a run whose input rank 0 refuses: console text, standard error, tree
// file and status as the one-process program gives them.
TEST(Mpi, BundledExampleAndBadInputAsOneProcess) {
  ARDEL_REQUIRE_MPI();
  const std::vector<std::vector<std::string>> runs = {
      {"cbf_train.txt", "30", "3"},
      {"cbf_train.txt", "30", "3", "40", "5", "3", "--threads=2"},
      {"cbf_train.txt", "30", "3", "--max-depth=1"},
      // Both distances: each node's two searches, each's counters summed over the processes.
      {"cbf_train.txt", "30", "3", "40", "5", "3", "--distance=both"},
      {"cbf_train.txt", "30", "3", "--distance=raw"},
      {"cbf_train.txt", "0", "3"},
      {"missing.txt", "30", "3"},
      {"cbf_train.txt", "30", "3", "--threads", "2"},
      {"cbf_train.txt", "30"},
      {"cbf_train.txt", "30", "3", "40", "5", "3", "junk"},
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
        // Standard error too (why a file cannot be read, where the tree was written), once, in
        // the MPI program's name.
        std::string errors = one.errors;
        const std::string one_name = fs::path(single).filename().string();
        const std::string mpi_name = fs::path(program).filename().string();
        for (size_t at = errors.find(one_name); at != std::string::npos; at = errors.find(one_name, at + 1)) {
          const size_t end = at + one_name.size();
          if (end < errors.size() && (errors[end] == ':' || errors[end] == ' ')) errors.replace(at, one_name.size(), mpi_name);
        }
        EXPECT_EQ(many.errors, errors);
        const fs::path tree = "cbf_train.txt_tree";
        EXPECT_EQ(fs::exists(actual.path() / tree), fs::exists(expected.path() / tree));
        if (fs::exists(expected.path() / tree)) {
          EXPECT_EQ(read_file(actual.path() / tree), read_file(expected.path() / tree));
        }
      }
    }
  }
}

// The cores this test may run on, in order.
std::vector<int> own_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &set)) cores.push_back(core);
  return cores;
}

// One process of an MPMD run: on the first `cores` of the test's cores (taskset), with its own
// options after the run's arguments.
struct ProcessLayout {
  size_t cores = 1;
  std::vector<std::string> options;
};

// mpirun of one process per layout, each running `program` with `arguments` and its options.
std::vector<std::string> mpmd_command(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::vector<ProcessLayout>& layouts, const std::vector<int>& cores) {
  std::vector<std::string> command = {kMpirun, "--allow-run-as-root", "--oversubscribe", "-q", "--bind-to", "none"};
  for (const ProcessLayout& layout : layouts) {
    if (&layout != &layouts.front()) command.push_back(":");
    std::string list;
    for (size_t k = 0; k < std::min(layout.cores, cores.size()); ++k) {
      if (k > 0) list += ',';
      list += std::to_string(cores[k]);
    }
    command.insert(command.end(), {"-np", "1", "taskset", "-c", list, program});
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), layout.options.begin(), layout.options.end());
  }
  return command;
}

// Processes on different numbers of cores (each resolving the default --threads from its own)
// or given different --threads (rank 0's is every process's) learn the one-process tree and
// forest: whatever crosses processes is laid out from rank 0's settings.
TEST(Mpi, ProcessesOfDifferentCoresAndThreadsGiveTheOneProcessOutput) {
  ARDEL_REQUIRE_MPI();
  const std::vector<int> cores = own_cores();
  if (cores.size() < 2) GTEST_SKIP() << "needs two cores to give processes different numbers of them";
  const std::vector<std::vector<ProcessLayout>> layouts = {
      {{1, {}}, {2, {}}},
      {{2, {}}, {1, {}}, {3, {}}},
      {{1, {"--threads=1"}}, {2, {"--threads=3"}}},
      {{2, {"--threads=0"}}, {1, {"--threads=2"}}, {1, {"--threads=1"}}},
  };
  std::vector<std::pair<std::string, std::string>> programs = kMpiPrograms;
  programs.emplace_back(kForestMpiProgram, kForestProgram);
  for (const auto& [program, single] : programs) {
    const bool forest = single == kForestProgram;
    std::vector<std::string> arguments = {"cbf_train.txt", "30", "3"};
    if (forest) arguments.insert(arguments.end(), {"--trees=5", "--seed=3"});
    const fs::path file = forest ? "cbf_train.txt_forest" : "cbf_train.txt_tree";
    ScratchFolder expected;
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", expected.path() / "cbf_train.txt");
    const RunResult one = run_program(single, arguments, expected.path());
    ASSERT_EQ(one.status, 0) << one.console;
    for (size_t k = 0; k < layouts.size(); ++k) {
      SCOPED_TRACE(fs::path(program).filename().string() + ", layout " + std::to_string(k));
      ScratchFolder actual;
      fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", actual.path() / "cbf_train.txt");
      const std::vector<std::string> command = mpmd_command(program, arguments, layouts[k], cores);
      const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
      EXPECT_EQ(many.status, 0) << many.console << many.errors;
      EXPECT_EQ(mask_times(many.console), mask_times(one.console));
      EXPECT_EQ(read_file(actual.path() / file), read_file(expected.path() / file));
    }
  }
}

// Processes that lay out what they exchange differently (here, two different learners) are
// refused with one message, status 1, and leave no tree file.
TEST(Mpi, ProcessesOfDifferentProgramsAreRefusedWithOneMessage) {
  ARDEL_REQUIRE_MPI();
  ScratchFolder scratch;
  fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf_train.txt");
  const std::vector<std::string> command = {
      kMpirun, "--allow-run-as-root", "--oversubscribe", "-q", "-np", "1", kMpiPrograms[0].first, "cbf_train.txt",
      "30", "3", ":", "-np", "1", kMpiPrograms[1].first, "cbf_train.txt", "30", "3"};
  const RunResult run = run_program(kMpirun, {command.begin() + 1, command.end()}, scratch.path());
  EXPECT_EQ(run.status, 1);
  // Rank 0's report up to the node they disagree at, then the one ERROR line.
  const size_t at = run.console.find("ERROR");
  ASSERT_NE(at, std::string::npos) << run.console;
  const std::string line = run.console.substr(at);
  EXPECT_TRUE(line.starts_with("ERROR!!! the MPI processes exchange blocks of different sizes (")) << line;
  EXPECT_TRUE(line.ends_with(" bytes): each must run the same program\n")) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_FALSE(fs::exists(scratch.path() / "cbf_train.txt_tree"));
}

// A training set of three channels: every process searches each channel of a node as the
// one-process program does.
TEST(Mpi, SeveralChannelsAsOneProcess) {
  ARDEL_REQUIRE_MPI();
  for (const auto& [program, single] : kMpiPrograms) {
    ScratchFolder expected, actual;
    for (const fs::path& folder : {expected.path(), actual.path()}) write_file(folder / "bumps.ts", channel_bump_ts());
    const std::vector<std::string> arguments = {"bumps.ts", "6", "2", "6", "3", "1"};
    const RunResult one = run_program(single, arguments, expected.path());
    ASSERT_EQ(one.status, 0) << one.console;
    for (const int processes : {1, 2, 3}) {
      SCOPED_TRACE(fs::path(program).filename().string() + " " + std::to_string(processes) + " processes");
      std::vector<std::string> command = launcher(processes);
      command.push_back(program);
      command.insert(command.end(), arguments.begin(), arguments.end());
      const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
      EXPECT_EQ(mask_times(many.console), mask_times(one.console));
      EXPECT_EQ(many.status, 0);
      EXPECT_EQ(read_file(actual.path() / "bumps.ts_tree"), read_file(expected.path() / "bumps.ts_tree"));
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

// A failure is said on standard error too, once (by rank 0), in the MPI program's name.
TEST(Mpi, AFailureIsSaidOnceOnStandardErrorToo) {
  ARDEL_REQUIRE_MPI();
  std::vector<std::string> programs = {kForestMpiProgram};
  for (const auto& [program, single] : kMpiPrograms) programs.push_back(program);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"cbf_train.txt", "0", "3"}, "ERROR!!! N must be at least 1, not 0\n"},
      {{"cbf_train.txt", "30", "3", "--threads=-1"}, "ERROR!!! --threads must be a whole number of at least 0, not \"-1\"\n"},
  };
  for (const std::string& program : programs) {
    const std::string name = fs::path(program).filename().string();
    for (const auto& [arguments, message] : cases) {
      SCOPED_TRACE(name + " " + message);
      ScratchFolder scratch;
      fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf_train.txt");
      std::vector<std::string> command = launcher(3);
      command.push_back(program);
      command.insert(command.end(), arguments.begin(), arguments.end());
      const RunResult run = run_program(kMpirun, {command.begin() + 1, command.end()}, scratch.path());
      EXPECT_EQ(run.console, message);
      EXPECT_EQ(run.errors, name + ": " + message);
      EXPECT_EQ(run.status, 1);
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
    // Rank 0 alone says where it wrote the file, once.
    const std::string written = single == kForestProgram ? "the forest to cbf_train.txt_forest" : "the tree to cbf_train.txt_tree";
    EXPECT_EQ(many.errors, name + ": warning: cbf_train.txt: the labels 1 and 3 share class 1 with C = 2\n" + name +
                               ": wrote " + written + "\n");
  }
}

// The forest over 1, 2 and 3 processes (each tree grown by one of them) is the forest file and
// console text of ardel_forest, and bad input gets its message and status.
TEST(Mpi, ForestIsTheOneProcessForestForEveryNumberOfProcesses) {
  ARDEL_REQUIRE_MPI();
  const std::vector<std::vector<std::string>> runs = {
      {"cbf_train.txt", "30", "3", "--trees=7", "--seed=3"},
      {"cbf_train.txt", "30", "3", "--trees=5", "--seed=4", "--classic"},
      {"cbf_train.txt", "30", "3", "40", "8", "6", "--trees=4", "--no-bootstrap", "--max-depth=2", "--threads=2"},
      {"cbf_train.txt", "30", "3", "--trees=6", "--raw-share=0.5"},
      {"cbf_train.txt", "30", "3", "--trees=4", "--raw-share=0.5", "--raw-draw=node", "--candidates=0.3"},
      {"cbf_train.txt", "30", "3", "--trees=0"},
      {"missing.txt", "30", "3"},
      {"cbf_train.txt", "30", "3", "40", "8", "6", "junk", "--trees=2"},
      {"cbf_train.txt", "30", "3", "--trees", "2"},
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

// A labels file that cannot be written over MPI: the one-process program's message before the
// search, and the earlier file as it was; one that can is written with the tree, as there.
TEST(Mpi, ALabelsFileThatCannotBeWrittenKeepsTheEarlierPair) {
  ARDEL_REQUIRE_MPI();
  std::vector<std::pair<std::string, std::string>> programs = kMpiPrograms;
  programs.emplace_back(kForestMpiProgram, kForestProgram);
  const std::string words = read_file(fs::path(ARDEL_FIXTURES) / "forms" / "words.ts");
  for (const auto& [program, single] : programs) {
    const std::string suffix = single == kForestProgram ? "_forest" : "_tree";
    // A folder of the labels file's name, one too long for it, and one that is written.
    for (const std::string& train : {std::string("train.ts"), std::string(246 - suffix.size(), 'n') + ".ts",
                                     std::string("fine.ts")}) {
      SCOPED_TRACE(fs::path(program).filename().string() + " " + train.substr(0, 12));
      const std::string learned = train + suffix;
      const std::vector<std::string> arguments = {train, "6", "2", "6", "3", "1", "--threads=1"};
      std::string expected_labels;
      std::vector<RunResult> runs;
      for (const bool mpi : {false, true}) {
        ScratchFolder scratch;
        write_file(scratch.path() / train, words);
        write_file(scratch.path() / learned, "earlier\n");
        if (train == "train.ts") fs::create_directory(scratch.path() / (learned + ".labels"));
        std::vector<std::string> command = mpi ? launcher(2) : std::vector<std::string>{single};
        if (mpi) command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        runs.push_back(run_program(command[0], {command.begin() + 1, command.end()}, scratch.path()));
        if (train == "fine.ts") {
          EXPECT_EQ(runs.back().status, 0) << runs.back().console;
          EXPECT_EQ(read_file(scratch.path() / (learned + ".labels")), "ardel labels 1\nup\ndown\n");
          continue;
        }
        EXPECT_EQ(runs.back().status, 1);
        EXPECT_EQ(read_file(scratch.path() / learned), "earlier\n");
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++files;
        EXPECT_EQ(files, train == "train.ts" ? 3u : 2u);
      }
      EXPECT_EQ(mask_times(runs[1].console), mask_times(runs[0].console));
      if (train != "fine.ts") {
        const std::string refused = "maxlen 12 minLen 8\nERROR : cannot write the labels file " + learned + ".labels: ";
        EXPECT_EQ(runs[0].console.rfind(refused, 0), 0u) << runs[0].console;
      }
    }
  }
}

// A forest of three channels: every process reads each tree's view of every channel, and the
// forest file and console are ardel_forest's for 1, 2 and 3 processes.
TEST(Mpi, ForestOfSeveralChannelsIsTheOneProcessForest) {
  ARDEL_REQUIRE_MPI();
  const std::vector<std::vector<std::string>> runs = {
      {"bumps.ts", "6", "2", "--trees=5", "--seed=7"},
      {"bumps.ts", "6", "2", "6", "3", "1", "--trees=4", "--seed=2", "--candidates=0.5", "--threads=2"},
  };
  for (const std::vector<std::string>& arguments : runs) {
    ScratchFolder expected;
    write_file(expected.path() / "bumps.ts", channel_bump_ts());
    const RunResult one = run_program(kForestProgram, arguments, expected.path());
    ASSERT_EQ(one.status, 0) << one.console;
    const std::string forest = read_file(expected.path() / "bumps.ts_forest");
    ASSERT_EQ(forest.rfind("ardel forest 1\nchannels 3\n", 0), 0u) << forest;
    for (const int processes : {1, 2, 3}) {
      SCOPED_TRACE(arguments.back() + ", " + std::to_string(processes) + " processes");
      ScratchFolder actual;
      write_file(actual.path() / "bumps.ts", channel_bump_ts());
      std::vector<std::string> command = launcher(processes);
      command.push_back(kForestMpiProgram);
      command.insert(command.end(), arguments.begin(), arguments.end());
      const RunResult many = run_program(kMpirun, {command.begin() + 1, command.end()}, actual.path());
      EXPECT_EQ(many.status, 0);
      EXPECT_EQ(mask_times(many.console), mask_times(one.console));
      EXPECT_EQ(read_file(actual.path() / "bumps.ts_forest"), forest);
    }
  }
}

// Off a terminal, rank 0 alone writes its progress, as lines: with ARDEL_PROGRESS_SECONDS=0 every
// count of its own (the forest's: its own trees, 3 of 5 over 2 processes), then where the run
// wrote.
TEST(Mpi, OffATerminalRankZeroWritesItsCountsAsLines) {
  ARDEL_REQUIRE_MPI();
  const std::string time = R"([0-9]+\.[0-9] s)", left = ", about " + time + " left\n";
  const struct {
    std::string program;
    std::vector<std::string> options;
    std::string counts;  // a regular expression
    std::string written;
  } cases[] = {
      {kForestMpiProgram, {"--trees=5"},
       "trees grown: 1 of 3, " + time + left + "trees grown: 2 of 3, " + time + left + "trees grown: 3 of 3, " + time + "\n",
       "ardel_forest_mpi: wrote the forest to cbf_train.txt_forest\n"},
      {kMpiPrograms[1].first, {"60", "20", "20"},
       "(node [0-9]+: candidate series [0-9]+ of [0-9]+, " + time + "(" + left + "|\n))+",
       "ardel_shapelet_matrix_mpi: wrote the tree to cbf_train.txt_tree\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.program).filename().string());
    ScratchFolder scratch;
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf_train.txt");
    std::vector<std::string> command = {"-c", "ARDEL_PROGRESS_SECONDS=0 exec \"$@\"", "sh"};
    const std::vector<std::string> processes = launcher(2);
    command.insert(command.end(), processes.begin(), processes.end());
    command.insert(command.end(), {c.program, "cbf_train.txt", "30", "3"});
    command.insert(command.end(), c.options.begin(), c.options.end());
    const RunResult run = run_program("/bin/sh", command, scratch.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(std::regex_match(run.errors, std::regex(c.counts + c.written))) << run.errors;
  }
}

// A run of `command` with the bundled example in a folder on a full file system of 64 KB
// mounted for it alone, over an earlier `tree_file` that reads "earlier\n". The folder's files,
// as the run leaves them, and the tree file are copied out into `listing` and `tree`.
constexpr const char* kOnFullDisk =
    "set -e; mount -t tmpfs -o size=64k tmpfs disk; cp \"$1\" disk/cbf_train.txt; tree=$2; "
    "echo earlier > \"disk/$tree\"; cd disk; dd if=/dev/zero of=filler bs=1k 2>/dev/null || true; "
    "shift 2; set +e; \"$@\"; status=$?; ls -A > ../listing; cat \"$tree\" > ../tree; exit $status";
const std::string kUnshare = "/usr/bin/unshare";

RunResult run_on_full_disk(const ScratchFolder& scratch, const std::string& tree_file,
                           const std::vector<std::string>& command) {
  fs::create_directory(scratch.path() / "disk");
  std::vector<std::string> arguments = {"-m", "/bin/sh", "-c", kOnFullDisk, "sh",
                                        (fs::path(ARDEL_EXAMPLES) / "cbf_train.txt").string(), tree_file};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return run_program(kUnshare, arguments, scratch.path());
}

// Why a file system of a test's own cannot be mounted here; empty when it can.
std::string why_no_disk_of_its_own() {
  if (geteuid() != 0) return "mounting a small file system needs root";
  if (!fs::exists(kUnshare)) return kUnshare + " is absent";
  ScratchFolder probe;
  if (run_on_full_disk(probe, "tree", {"/bin/true"}).status != 0)
    return "unshare -m cannot mount a file system of a test's own here";
  return {};
}

// A full disk fails the run with its one message, whatever the order in which the processes
// end (mpirun stops the last ones with SIGTERM once one has failed: that adds no second line),
// and leaves the earlier tree file as it was and nothing beside it; with threads, so does the
// one-process program. Repeated, since the order changes from run to run.
TEST(Mpi, FullDiskGivesTheOneMessageEveryTime) {
  ARDEL_REQUIRE_MPI();
  if (const std::string why = why_no_disk_of_its_own(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    std::string program, single, tree_file, message;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {kMpiPrograms[0].first, kMpiPrograms[0].second, "cbf_train.txt_tree",
       "ERROR : cannot write the tree file cbf_train.txt_tree\n", {}},
      {kMpiPrograms[1].first, kMpiPrograms[1].second, "cbf_train.txt_tree",
       "ERROR : cannot write the tree file cbf_train.txt_tree\n", {}},
      {kForestMpiProgram, kForestProgram, "cbf_train.txt_forest",
       "ERROR : cannot write the forest file cbf_train.txt_forest: No space left on device\n", {"--trees=3"}},
  };
  constexpr int kRuns = 8;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"cbf_train.txt", "30", "3"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::string name = fs::path(c.program).filename().string();
    for (int run = 0; run <= kRuns; ++run) {
      // The first run is the one-process program's with threads, the others are over MPI.
      std::vector<std::string> command;
      if (run == 0) {
        command = {c.single};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back("--threads=4");
      } else {
        command = launcher(3);
        command.push_back(c.program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.push_back("--threads=1");
      }
      SCOPED_TRACE(name + " run " + std::to_string(run));
      ScratchFolder scratch;
      const RunResult result = run_on_full_disk(scratch, c.tree_file, command);
      EXPECT_EQ(result.status, 1);
      ASSERT_GE(result.console.size(), c.message.size()) << result.console;
      EXPECT_EQ(result.console.substr(result.console.size() - c.message.size()), c.message);
      EXPECT_EQ(result.console.find("ERROR"), result.console.size() - c.message.size())
          << result.console;
      EXPECT_EQ(read_file(scratch.path() / "tree"), "earlier\n");
      EXPECT_EQ(read_file(scratch.path() / "listing"),
                "cbf_train.txt\n" + c.tree_file + "\nfiller\n");
    }
  }
}

}  // namespace
}  // namespace ardel::test
