// ardel_classify --predictions=FILE: the CSV file against the listing, whole files of small
// cases, and the command lines it refuses before reading anything.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kClassify = ARDEL_CLASSIFY_PROGRAM;
const fs::path kExamples = ARDEL_EXAMPLES;
const fs::path kForms = fs::path(ARDEL_FIXTURES) / "forms";

// ardel_classify's own test: a shapelet (-1, 1) split at 2, both sides, a tie and a short series.
const std::string kTwoLeaves = "1\n2\n2\n-1 1 \n2\n0\n1\n3\n0\n0\n";
const std::string kSeries = "1 3 5\n0 4 4\n0 5 3\n0 7\n";

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) out.push_back(field);
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Classifies with and without --predictions: the console is the same, and the file's rows are
// the listing's (index, class, predicted class); a forest's vote shares add up to 1 and their
// largest, the lowest class of a tie, is the predicted class. Returns the file's lines.
std::vector<std::string> check_against_listing(const std::string& model, const std::string& test, int count,
                                               const std::string& classes, const ScratchFolder& scratch,
                                               bool forest) {
  const std::vector<std::string> plain{model, test, std::to_string(count), classes};
  std::vector<std::string> with = plain;
  with.insert(with.begin() + 2, "--predictions=p.csv");
  const RunResult listed = run_program(kClassify, plain, scratch.path());
  const RunResult written = run_program(kClassify, with, scratch.path());
  EXPECT_EQ(listed.status, 0) << listed.console;
  EXPECT_EQ(written.status, 0);
  EXPECT_EQ(written.console, listed.console);
  const std::vector<std::string> rows = lines_of(read_file(scratch.path() / "p.csv"));
  const std::vector<std::string> listing = lines_of(listed.console);
  EXPECT_EQ(rows.size(), static_cast<size_t>(count) + 1);
  const std::vector<std::string> header = fields(rows.at(0));
  EXPECT_EQ(std::vector<std::string>(header.begin(), header.begin() + 5),
            (std::vector<std::string>{"index", "label", "predicted_label", "class", "predicted_class"}));
  EXPECT_EQ(header.size() > 5, forest);
  for (int k = 0; k < count; ++k) {
    const std::vector<std::string> row = fields(rows.at(static_cast<size_t>(k) + 1));
    EXPECT_EQ(row.size(), header.size()) << rows[static_cast<size_t>(k) + 1];
    if (row.size() != header.size()) continue;
    EXPECT_EQ(row[0] + " " + row[3] + " " + row[4], listing.at(static_cast<size_t>(k)));
    if (!forest) continue;
    double sum = 0.0, most = -1.0;
    std::string winner;
    for (size_t c = 5; c < row.size(); ++c) {
      const double share = std::stod(row[c]);
      sum += share;
      if (share > most) most = share, winner = header[c];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(winner, "votes_" + row[2]) << rows[static_cast<size_t>(k) + 1];
  }
  return rows;
}

TEST(Predictions, TreeAndForestFilesAreTheListing) {
  ScratchFolder scratch;
  fs::copy_file(kExamples / "cbf_train.txt", scratch.path() / "cbf_train.txt");
  fs::copy_file(kExamples / "cbf_test.txt", scratch.path() / "cbf_test.txt");
  ASSERT_EQ(run_program(kMatrixProgram, {"cbf_train.txt", "30", "3", "--threads=2"}, scratch.path()).status, 0);
  ASSERT_EQ(run_program(kForestProgram, {"cbf_train.txt", "30", "3", "--trees=7", "--seed=3", "--threads=2"},
                        scratch.path()).status, 0);
  const std::vector<std::string> tree = check_against_listing("cbf_train.txt_tree", "cbf_test.txt", 60, "3", scratch, false);
  // CBF's labels 1, 2, 3 are the classes 1, 2, 0 with C = 3: each class is named by its label.
  EXPECT_EQ(fields(tree.at(3))[1] + " " + fields(tree.at(3))[3], "3 0");
  const std::vector<std::string> forest =
      check_against_listing("cbf_train.txt_forest", "cbf_test.txt", 60, "3", scratch, true);
  EXPECT_EQ(forest.at(0), "index,label,predicted_label,class,predicted_class,votes_3,votes_1,votes_2");
}

TEST(Predictions, WholeFilesOfSmallCases) {
  {
    ScratchFolder scratch;
    write_file(scratch.path() / "t_tree", kTwoLeaves);
    write_file(scratch.path() / "test.txt", kSeries);
    const RunResult run = run_program(kClassify, {"--predictions=p.csv", "t_tree", "test.txt", "4", "2"}, scratch.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(scratch.path() / "p.csv"),
              "index,label,predicted_label,class,predicted_class\n"
              "0,1,1,1,1\n1,0,1,0,1\n2,0,0,0,0\n3,0,0,0,0\n");
  }
  // A forest of three trees of word labels: the words name the classes and the vote columns.
  ScratchFolder scratch;
  fs::copy_file(kForms / "words.ts", scratch.path() / "words.ts");
  ASSERT_EQ(run_program(kForestProgram, {"words.ts", "6", "2", "6", "3", "1", "--trees=3", "--seed=2"},
                        scratch.path()).status, 0);
  check_against_listing("words.ts_forest", "words.ts", 6, "2", scratch, true);
  EXPECT_EQ(read_file(scratch.path() / "p.csv"),
            "index,label,predicted_label,class,predicted_class,votes_up,votes_down\n"
            "0,up,up,0,0,1,0\n1,down,down,1,1,0,1\n2,up,up,0,0,1,0\n"
            "3,down,down,1,1,0,1\n4,up,up,0,0,1,0\n5,down,down,1,1,0,1\n");
}

// Refused with one line before the tree or the test file is read (neither exists here but
// test.txt), and no file is left behind.
TEST(Predictions, BadFileNamesAreRefusedFirst) {
  const std::pair<std::string, std::string> cases[] = {
      {"--predictions=", "ERROR!!! --predictions=FILE needs a file name\n"},
      {"--predictions=no/such/p.csv", "ERROR : cannot create the predictions file no/such/p.csv: No such file or directory\n"},
      {"--predictions=.", "ERROR : cannot create the predictions file .: Is a directory\n"},
      {"--predictions=test.txt", "ERROR!!! --predictions=test.txt would replace test.txt\n"},
  };
  for (const auto& [option, message] : cases) {
    SCOPED_TRACE(option);
    ScratchFolder scratch;
    write_file(scratch.path() / "test.txt", kSeries);
    const RunResult run = run_program(kClassify, {"missing_tree", "test.txt", "4", "2", option}, scratch.path());
    EXPECT_EQ(run.console, message);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(scratch.path() / "test.txt"), kSeries);
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator{}), 1);
  }
}

}  // namespace
}  // namespace ardel::test
