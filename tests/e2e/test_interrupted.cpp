// A run cut short keeps the earlier tree file; a completed run replaces it.
#include <gtest/gtest.h>

#include <signal.h>

#include <random>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

// Random walks of three classes: the root alone is searched for the better part of a second.
std::string slow_training_file() {
  std::mt19937_64 random(17);
  std::normal_distribution<double> step(0.0, 1.0);
  std::string text;
  for (int k = 0; k < 60; ++k) {
    text += std::to_string(k % 3);
    double x = 0.0;
    for (int t = 0; t < 120; ++t) {
      x += step(random);
      text += ' ';
      text += std::to_string(x);
    }
    text += '\n';
  }
  return text;
}

std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "train.txt" && name != "train.txt_tree") names.push_back(name);
  }
  return names;
}

TEST(Interrupted, ASignalWhileSearchingKeepsTheEarlierTree) {
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const std::string& program : kPrograms) {
    for (const auto& [signal_number, status] : signals) {
      ScratchFolder scratch;
      write_file(scratch.path() / "train.txt", slow_training_file());
      write_file(scratch.path() / "train.txt_tree", "1\n0\n2\n");
      // Signalled as soon as the root's first line shows: during the root's search.
      const RunResult run = run_program_signalled(program, {"train.txt", "60", "3", "60", "10", "5"},
                                                  scratch.path(), "entropy is", signal_number);
      EXPECT_EQ(run.status, status) << run.console;
      EXPECT_NE(run.console.find("ERROR : the run was interrupted; the earlier tree file "
                                 "train.txt_tree is unchanged\n"),
                std::string::npos)
          << run.console;
      // And on standard error, where it shows when standard output goes to a file.
      EXPECT_EQ(run.errors, fs::path(program).filename().string() +
                                ": ERROR : the run was interrupted; the earlier tree file train.txt_tree is unchanged\n");
      EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), "1\n0\n2\n");
      EXPECT_EQ(leftovers(scratch.path()), std::vector<std::string>{});
    }
  }
}

// On a terminal the progress line stands unfinished while a node is searched: the message
// starts on a line of its own, not glued to it.
TEST(Interrupted, OnATerminalTheMessageIsNotGluedToTheProgressLine) {
  const std::string message = "ERROR : the run was interrupted; the earlier tree file train.txt_tree is unchanged";
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", slow_training_file());
    write_file(scratch.path() / "train.txt_tree", "1\n0\n2\n");
    const RunResult run = run_program_on_terminal(program, {"train.txt", "60", "3", "60", "10", "5"},
                                                  scratch.path(), "candidate series", SIGINT);
    EXPECT_EQ(run.status, 130) << run.console;
    const size_t at = run.console.find(message);
    ASSERT_NE(at, std::string::npos) << run.console;
    const std::string before = run.console.substr(0, at);
    const bool line_ended = before.ends_with("\r\033[K") || before.ends_with("\n");
    EXPECT_TRUE(line_ended) << before.substr(before.size() - std::min<size_t>(before.size(), 60));
  }
}

TEST(Interrupted, AStandardOutputWithNoReaderEndsTheRunQuietlyAndKeepsTheEarlierTree) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", slow_training_file());
    write_file(scratch.path() / "train.txt_tree", "1\n0\n2\n");
    const RunResult run = run_program_without_reader(program, {"train.txt", "60", "3", "60", "10", "5"},
                                                     scratch.path());
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), "1\n0\n2\n");
    EXPECT_EQ(leftovers(scratch.path()), std::vector<std::string>{});
  }
}

// A training file's name as long as the tree file's name allows: the file written beside the
// tree keeps within the limit of one name too.
TEST(Interrupted, TheLongestNamesGetTheirTree) {
  for (const size_t length : {size_t{240}, size_t{246}, size_t{250}}) {
    ScratchFolder scratch;
    const std::string name = std::string(length - 4, 'n') + ".txt";
    write_file(scratch.path() / name, "1 0 0 9 0 0 1\n2 1 2 3 4 5 6\n");
    write_file(scratch.path() / (name + "_tree"), "earlier\n");
    const RunResult run = run_program(kMatrixProgram, {name, "2", "2", "3", "3", "1"}, scratch.path());
    EXPECT_EQ(run.status, 0) << length << ": " << run.console;
    EXPECT_EQ(read_file(scratch.path() / (name + "_tree")).substr(0, 2), "1\n") << length;
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++files;
    EXPECT_EQ(files, 2u) << length;
  }
}

TEST(Interrupted, ACompletedRunReplacesTheTreeAndLeavesNothingBeside) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", "1 0 0 9 0 0 1\n2 1 2 3 4 5 6\n");
    write_file(scratch.path() / "train.txt_tree", "earlier\n");
    fs::permissions(scratch.path() / "train.txt_tree", fs::perms(0640));
    const RunResult run = run_program(program, {"train.txt", "2", "2", "3", "3", "1"}, scratch.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree").substr(0, 2), "1\n");
    EXPECT_EQ(fs::status(scratch.path() / "train.txt_tree").permissions(), fs::perms(0640));
    EXPECT_EQ(leftovers(scratch.path()), std::vector<std::string>{});
  }
}

TEST(Interrupted, AFailedRunKeepsTheEarlierTree) {
  // The second line has a value that is not a number: the error comes before the search.
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", "1 0 0 9 0 0 1\n2 1 2 x 4 5 6\n");
    write_file(scratch.path() / "train.txt_tree", "earlier\n");
    EXPECT_EQ(run_program(program, {"train.txt", "2", "2"}, scratch.path()).status, 1);
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), "earlier\n");
    EXPECT_EQ(leftovers(scratch.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace ardel::test
