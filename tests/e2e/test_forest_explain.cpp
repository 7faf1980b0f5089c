// ardel_classify --explain=K on a forest file: the votes, every tree's path in its own view,
// then the forest's class.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/e2e/forest_trees.h"
#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kClassify = ARDEL_CLASSIFY_PROGRAM;

// A forest of 4 trees grown from the example's first 30 series: trees 1 and 2 read the values
// and their differences, 3 and 4 the same of every 2nd value from value 1.
class ForestExplain : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string name : {"cbf_train.txt", "cbf_test.txt"})
      fs::copy_file(fs::path(ARDEL_EXAMPLES) / name, scratch_.path() / name);
    ASSERT_EQ(run_program(kForestProgram, {"cbf_train.txt", "30", "3", "--trees=4"}, scratch_.path()).status, 0);
    report_ = run_program(kClassify, {"cbf_train.txt_forest", "cbf_test.txt", "90", "3"}, scratch_.path()).console;
  }
  // What --explain=K prints after the report, which comes first unchanged.
  std::string explanation(int k) {
    const RunResult run = run_program(
        kClassify, {"cbf_train.txt_forest", "cbf_test.txt", "90", "3", "--explain=" + std::to_string(k)}, scratch_.path());
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.console.rfind(report_, 0), 0u) << "the usual report first";
    return run.console.substr(std::min(report_.size(), run.console.size()));
  }
  ScratchFolder scratch_;
  std::string report_;
};

// Series 23: two trees give class 1, two class 2; of the tie the lower class wins, as in the
// report's line "22 2 1".
TEST_F(ForestExplain, PrintsTheVotesEveryTreesPathAndTheForestsClass) {
  EXPECT_NE(report_.find("\n22 2 1\n"), std::string::npos);
  EXPECT_EQ(explanation(23),
            "Votes of series 23 (4 trees):\n"
            "class 0 : 0 votes\n"
            "class 1 : 2 votes\n"
            "class 2 : 2 votes\n"
            "tree 1: Path of series 23:\n"
            "tree 1: node 1 : length 21 , start 20 , distance 3.745087 , split distance 3.990060 , lower\n"
            "tree 1: node 2 : length 41 , start 10 , raw distance 9.352569 , split distance 12.511700 , lower\n"
            "tree 1: leaf 4 : predicted class 2 , class of the series 2\n"
            "tree 2: Path of series 23:\n"
            "tree 2: node 1 : length 26 , start 5 , distance 4.938091 , split distance 5.543240 , lower\n"
            "tree 2: node 2 : length 46 , start 16 , distance 7.896959 , split distance 7.864250 , upper\n"
            "tree 2: node 5 : length 26 , start 26 , distance 4.892008 , split distance 5.408500 , lower\n"
            "tree 2: node 10 : length 46 , start 3 , raw distance 13.602367 , split distance 13.725500 , lower\n"
            "tree 2: node 20 : length 46 , start 15 , distance 6.996008 , split distance 4.461280 , upper\n"
            "tree 2: leaf 41 : predicted class 1 , class of the series 2\n"
            "tree 3: Path of series 23:\n"
            "tree 3: node 1 : length 16 , start 10 , raw distance 10.148301 , split distance 9.596540 , upper\n"
            "tree 3: leaf 3 : predicted class 1 , class of the series 2\n"
            "tree 4: Path of series 23:\n"
            "tree 4: node 1 : length 24 , start 5 , raw distance 9.317300 , split distance 9.899370 , lower\n"
            "tree 4: node 2 : length 14 , start 9 , distance 2.815400 , split distance 3.016510 , lower\n"
            "tree 4: node 4 : length 24 , start 6 , distance 6.138881 , split distance 2.827480 , upper\n"
            "tree 4: leaf 9 : predicted class 2 , class of the series 2\n"
            "forest : predicted class 1 , class of the series 2 (a tie of 2 classes at 2 votes: the lowest wins)\n");
}

// Tree t's lines, less "tree t: ", are that tree's own explanation: its records as a tree file
// of their own, given the test series in the tree's view.
TEST_F(ForestExplain, EachTreesLinesAreThatTreesOwnExplanation) {
  const ForestTrees forest = forest_trees(read_file(scratch_.path() / "cbf_train.txt_forest"));
  const std::vector<std::string>& views = forest.views;
  const std::vector<std::string>& trees = forest.records;
  ASSERT_EQ(trees.size(), 4u);
  ASSERT_EQ(views, (std::vector<std::string>{"values", "differences", "values dilation 2 phase 1",
                                             "differences dilation 2 phase 1"}));
  const std::string test = read_file(scratch_.path() / "cbf_test.txt");
  for (const int k : {1, 5, 23, 90}) {
    const std::string text = explanation(k);
    for (size_t t = 0; t < trees.size(); ++t) {
      const std::string name = "tree_" + std::to_string(t + 1), prefix = "tree " + std::to_string(t + 1) + ": ";
      write_file(scratch_.path() / name, trees[t]);
      write_file(scratch_.path() / (name + "_test.txt"), file_in_view(test, views[t]));
      const std::vector<std::string> args{name, name + "_test.txt", "90", "3"};
      const std::string plain = run_program(kClassify, args, scratch_.path()).console;
      std::vector<std::string> explained = args;
      explained.push_back("--explain=" + std::to_string(k));
      const std::string own = run_program(kClassify, explained, scratch_.path()).console.substr(plain.size());
      std::string lines;
      for (const std::string& line : lines_starting_with(text, prefix)) lines += line.substr(prefix.size()) + "\n";
      EXPECT_EQ(own.rfind("Path of series " + std::to_string(k) + ":\n", 0), 0u) << own;
      EXPECT_EQ(lines, own) << "series " << k << ", " << prefix;
    }
    // The forest's class is the report's for the series.
    const std::vector<std::string> forest_line = lines_starting_with(text, "forest : predicted class ");
    ASSERT_EQ(forest_line.size(), 1u);
    int predicted = -1;
    std::sscanf(forest_line[0].c_str(), "forest : predicted class %d", &predicted);
    std::istringstream report(report_);
    std::string line;
    for (int skip = 0; skip < k; ++skip) std::getline(report, line);
    int index = -1, truth = -1, reported = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &index, &truth, &reported), 3);
    EXPECT_EQ(index, k - 1);
    EXPECT_EQ(reported, predicted);
  }
}

}  // namespace
}  // namespace ardel::test
