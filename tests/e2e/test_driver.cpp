// The run driver of both programs: command line, training file, tree file, exit status.
#include <gtest/gtest.h>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kUsage = "ERROR!!! usage: ardel_shapelet.exe train_file N C maxln minln stepsize\n";
const std::string kSmall = "1 0 0 9 0 0 1\n1 0 9 0 0 1 0 5 5\n2 1 2 3 4 5 6\n2 2 4 6 8 10 12 14\n";

TEST(Driver, TooFewArgumentsPrintTheUsageLine) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"train.txt"}, {"train.txt", "4"}}) {
      const RunResult run = run_program(program, arguments, scratch.path());
      EXPECT_EQ(run.console, kUsage);
      EXPECT_EQ(run.status, 1);
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "train.txt_tree"));
  }
}

TEST(Driver, MissingOrUnreadableTrainingFileIsNotFound) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "folder.txt");
    for (const std::string name : {"absent.txt", "folder.txt"}) {
      // Standard input is not a terminal here, so the program must not wait for a key.
      const RunResult run = run_program(program, {name, "4", "2"}, scratch.path());
      EXPECT_EQ(run.console, "ERROR : File not Found!!!\n\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(fs::exists(scratch.path() / (name + "_tree")));
    }
  }
}

TEST(Driver, LengthLineShowsTheSeriesLengthsWhateverTheLimits) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"train.txt", "4", "2"}, {"train.txt", "4", "2", "3", "3", "1"},
          {"train.txt", "4", "2", "30", "5"}}) {
      const RunResult run = run_program(program, arguments, scratch.path());
      EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), "maxlen 8 minLen 6\n");
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST(Driver, TreeFileIsEmptiedAndNamedAfterTheTrainingFile) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "data");
    write_file(scratch.path() / "data" / "train.txt", kSmall);
    write_file(scratch.path() / "data" / "train.txt_tree", std::string(5000, 'x'));
    // Lengths 10 and up: every series is shorter, so the root is a leaf of one record.
    const RunResult run = run_program(program, {"data/train.txt", "4", "2"}, scratch.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(scratch.path() / "data" / "train.txt_tree"), "1\n0\n0\n");
  }
}

TEST(Driver, OptionalArgumentsFollowTheAtoiRule) {
  ScratchFolder scratch;
  write_file(scratch.path() / "train.txt", kSmall);
  const RunResult plain = run_program(kBoundProgram, {"train.txt", "4", "2", "3", "3", "1"}, scratch.path());
  const std::string plain_tree = read_file(scratch.path() / "train.txt_tree");
  const RunResult lettered =
      run_program(kBoundProgram, {"train.txt", "4x", " 2", "3x", "3.9", "1abc", "ignored"}, scratch.path());
  EXPECT_EQ(mask_times(lettered.console), mask_times(plain.console));
  EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), plain_tree);
  EXPECT_NE(plain_tree.find("\n3\n"), std::string::npos);  // a shapelet of length 3
}

}  // namespace
}  // namespace ardel::test
