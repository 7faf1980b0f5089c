// The forest program: the same forest file for every thread count, and every tree in it the
// tree that the matrix program grows from that tree's series as a training file of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

struct ForestTree {
  std::vector<int> sample;
  int min_length = 0, max_length = 0, step = 0;
  std::string view;
  std::string records;
};

std::vector<ForestTree> parse_forest(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  int version = 0, count = 0;
  in >> word >> word >> version >> word >> count;
  EXPECT_EQ(version, 1);
  std::vector<ForestTree> trees(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    ForestTree& tree = trees[static_cast<size_t>(k)];
    int number = 0, size = 0, lines = 0;
    in >> word >> number;
    EXPECT_EQ(word, "tree");
    EXPECT_EQ(number, k + 1);
    in >> word >> size;
    tree.sample.resize(static_cast<size_t>(size));
    for (int& j : tree.sample) in >> j;
    in >> word >> tree.min_length >> tree.max_length >> tree.step >> word >> tree.view >> word >> lines;
    std::getline(in, word);
    for (int l = 0; l < lines; ++l) {
      std::getline(in, word);
      tree.records += word + "\n";
    }
  }
  return trees;
}

// The training file of one tree's series: the lines themselves, or of the differences the
// label and every step between neighbouring values, written so that they read back exactly.
std::string sample_file(const std::vector<std::string>& lines, const ForestTree& tree) {
  std::string out;
  for (const int j : tree.sample) {
    const std::string& line = lines[static_cast<size_t>(j)];
    if (tree.view == "values") {
      out += line + "\n";
      continue;
    }
    std::istringstream fields(line);
    std::string label;
    fields >> label;
    std::vector<double> values;
    for (double x; fields >> x;) values.push_back(x);
    out += label;
    char number[40];
    for (size_t t = 1; t < values.size(); ++t) {
      std::snprintf(number, sizeof number, " %.17g", values[t] - values[t - 1]);
      out += number;
    }
    out += "\n";
  }
  return out;
}

TEST(Forest, EveryTreeIsItsSamplesTreeAndThreadsChangeNothing) {
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  std::vector<std::string> lines;
  std::istringstream in(train);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string forest, console;
  for (const std::string threads : {"1", "3", "0"}) {
    ScratchFolder scratch;
    write_file(scratch.path() / "cbf.txt", train);
    const RunResult run = run_program(kForestProgram, {"cbf.txt", "30", "3", "--trees=4", "--seed=11",
                                                       "--threads=" + threads}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.console;
    const std::string written = read_file(scratch.path() / "cbf.txt_forest");
    if (forest.empty()) {
      forest = written;
      console = mask_times(run.console);
    }
    EXPECT_EQ(written, forest) << threads << " threads";
    EXPECT_EQ(mask_times(run.console), console) << threads << " threads";
  }
  const std::vector<ForestTree> trees = parse_forest(forest);
  ASSERT_EQ(trees.size(), 4u);
  for (size_t k = 0; k < trees.size(); ++k) {
    const ForestTree& tree = trees[k];
    EXPECT_EQ(tree.sample.size(), 15u);
    EXPECT_EQ(tree.view, k % 2 == 0 ? "values" : "differences");
    ScratchFolder scratch;
    write_file(scratch.path() / "sample.txt", sample_file(lines, tree));
    const RunResult run = run_program(
        kMatrixProgram,
        {"sample.txt", std::to_string(tree.sample.size()), "3", std::to_string(tree.max_length),
         std::to_string(tree.min_length), std::to_string(tree.step), "--threads=2"},
        scratch.path());
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(read_file(scratch.path() / "sample.txt_tree"), tree.records) << "tree " << k + 1;
  }
}

TEST(Forest, BadOptionsAreOneErrorLineAndNoFile) {
  ScratchFolder scratch;
  write_file(scratch.path() / "cbf.txt", read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt"));
  const struct {
    std::string option, message;
  } cases[] = {
      {"--trees=0", "ERROR!!! --trees must be a whole number from 1 to 100000, not \"0\"\n"},
      {"--trees=x", "ERROR!!! --trees must be a whole number from 1 to 100000, not \"x\"\n"},
      {"--seed=-1", "ERROR!!! --seed must be a whole number from 0 to 18446744073709551615, not \"-1\"\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_program(kForestProgram, {"cbf.txt", "30", "3", c.option}, scratch.path());
    EXPECT_EQ(run.console, c.message);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(scratch.path() / "cbf.txt_forest"));
  }
}

}  // namespace
}  // namespace ardel::test
