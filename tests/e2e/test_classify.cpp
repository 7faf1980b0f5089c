// ardel_classify on hand-made trees and series, malformed tree files, and learned trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kClassify = ARDEL_CLASSIFY_PROGRAM;

// Shapelet (-1, 1), split distance 2: the window (3, 5) is at distance 0, a flat window (4, 4)
// at exactly 2 (a tie, which goes to the lower side), (5, 3) at sqrt(8), and a series of one
// value is shorter than the shapelet. Every figure here is exact in binary.
const std::string kTwoLeaves = "1\n2\n2\n-1 1 \n2\n0\n1\n3\n0\n0\n";
const std::string kSeries = "1 3 5\n0 4 4\n0 5 3\n0 7\n";

RunResult classify(const std::string& tree, const std::string& series,
                   const std::vector<std::string>& counts, const ScratchFolder& scratch) {
  write_file(scratch.path() / "t_tree", tree);
  write_file(scratch.path() / "test.txt", series);
  std::vector<std::string> arguments{"t_tree", "test.txt"};
  arguments.insert(arguments.end(), counts.begin(), counts.end());
  return run_program(kClassify, arguments, scratch.path());
}

TEST(Classify, RoutesBothSidesTiesAndShortSeries) {
  ScratchFolder scratch;
  const RunResult run = classify(kTwoLeaves, kSeries, {"4", "2"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "0 1 1\n1 0 1\n2 0 0\n3 0 0\n"
            "Accuracy : 0.750000 (3 of 4)\n"
            "Confusion matrix (rows: true class, columns: predicted class)\n"
            " true\\pred        0        1\n"
            "         0        2        1\n"
            "         1        0        1\n");
}

TEST(Classify, DeeperTreesAndFlatShapelets) {
  // Node 3 holds a flat shapelet (2, 2): its distance to any window is defined, here exactly 2.
  const std::string tree = "1\n2\n0.5\n-1 1 \n2\n0\n2\n3\n2\n2.5\n2 2 \n6\n0\n1\n7\n0\n0\n";
  ScratchFolder scratch;
  const RunResult run = classify(tree, "2 3 5\n1 5 3\n0 4 4\n", {"3", "3"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console.substr(0, run.console.find("Accuracy")), "0 2 2\n1 1 1\n2 0 1\n");
}

TEST(Classify, MalformedTreeFilesNameTheLine) {
  const std::string prefix = "ERROR : bad tree file t_tree, line ";
  const std::pair<std::string, std::string> cases[] = {
      {"", prefix + "1: the file holds no tree\n"},
      {"x\n0\n1\n", prefix + "1: a node number (1 or more) was expected, not \"x\"\n"},
      {"1\n2\n", prefix + "2: the record of node 1 ends early\n"},
      {"1\n-4\n1\n", prefix + "2: a shapelet length (or 0 for a leaf) was expected, not \"-4\"\n"},
      {"1\n2\nnan\n1 2 \n", prefix + "3: a split distance was expected, not \"nan\"\n"},
      {"1\n3\n0.5\n1 2 \n2\n0\n1\n3\n0\n0\n", prefix + "4: the shapelet has 2 values, but its length is 3\n"},
      {"1\n2\n0.5\n1 x \n", prefix + "4: shapelet value \"x\" is not a number\n"},
      {"1\n0\n1\n1\n0\n0\n", prefix + "4: node 1 appears twice (first at line 1)\n"},
      {"2\n0\n1\n", prefix + "1: there is no root, node 1\n"},
      {"1\n2\n0.5\n1 2 \n2\n0\n1\n", prefix + "1: internal node 1 lacks its child node 3\n"},
      {"1\n0\n1\n6\n0\n1\n", prefix + "4: node 6 has no parent node 3\n"},
      {"1\n0\n1\n2\n0\n1\n", prefix + "4: node 2 has a leaf, node 1, as its parent\n"},
      {"1\n0\n1\n\n2\n0\n1\n", prefix + "4: a blank line inside the file\n"},
  };
  for (const auto& [tree, message] : cases) {
    ScratchFolder scratch;
    const RunResult run = classify(tree, kSeries, {"4", "2"}, scratch);
    EXPECT_EQ(run.console, message) << tree;
    EXPECT_EQ(run.status, 1);
  }
}

TEST(Classify, LeafClassesMustBeBelowC) {
  // The largest 32-bit class, a huge one, and one just past C: each names the leaf's line.
  for (const std::string label : {"2147483647", "100000000", "2"}) {
    ScratchFolder scratch;
    const RunResult run = classify("1\n2\n2\n-1 1 \n2\n0\n1\n3\n0\n" + label + "\n", kSeries, {"4", "2"}, scratch);
    EXPECT_EQ(run.console, "ERROR : bad tree file t_tree, line 10: the class " + label +
                               " of leaf 3 is not below C = 2\n");
    EXPECT_EQ(run.status, 1);
  }
}

TEST(Classify, ConfusionMatrixListsTheClassesThatOccur) {
  ScratchFolder scratch;
  // C = 5, but only the classes 0 and 4 occur, as true or as predicted class.
  const RunResult run = classify("1\n2\n2\n-1 1 \n2\n0\n4\n3\n0\n0\n", "4 3 5\n0 5 3\n", {"2", "5"}, scratch);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "0 4 4\n1 0 0\nAccuracy : 1.000000 (2 of 2)\n"
            "Confusion matrix (rows: true class, columns: predicted class)\n"
            " true\\pred        0        4\n"
            "         0        1        0\n"
            "         4        0        1\n");
}

TEST(Classify, HelpAndUnknownOptions) {
  ScratchFolder scratch;
  const RunResult help = run_program(kClassify, {"--help"}, scratch.path());
  EXPECT_EQ(help.console.rfind("usage: ardel_classify tree_file test_file N C [--explain=K]\n", 0), 0u);
  // The listing counts series from 0, --explain from 1: the help says both.
  EXPECT_NE(help.console.find("its index (from 0)"), std::string::npos) << help.console;
  EXPECT_NE(help.console.find("(counted from 1, 1 to N: the\n             series of index K - 1 in the listing)"),
            std::string::npos) << help.console;
  EXPECT_EQ(help.status, 0);
  const RunResult unknown = run_program(kClassify, {"t", "x", "1", "2", "--quiet"}, scratch.path());
  EXPECT_EQ(unknown.console, "ERROR!!! unknown option \"--quiet\" (the options are --explain=K, --predictions=FILE and --help)\n");
  EXPECT_EQ(unknown.status, 1);
  const RunResult short_help = run_program(kClassify, {"t", "x", "1", "-h"}, scratch.path());
  EXPECT_EQ(short_help.console, help.console);
  EXPECT_EQ(short_help.status, 0);
}

TEST(Classify, CommandLineAndFileErrors) {
  ScratchFolder scratch;
  EXPECT_EQ(classify(kTwoLeaves, kSeries, {"4"}, scratch).console,
            "ERROR!!! usage: ardel_classify tree_file test_file N C\n");
  EXPECT_EQ(classify(kTwoLeaves, kSeries, {"0", "2"}, scratch).console,
            "ERROR!!! N must be at least 1, not 0\n");
  // A word is named before anything is read, --explain's range from N included.
  EXPECT_EQ(classify(kTwoLeaves, kSeries, {"four", "2", "--explain=1"}, scratch).console,
            "ERROR!!! N must be a number, not \"four\"\n");
  EXPECT_EQ(classify("", kSeries, {"4", "x"}, scratch).console, "ERROR!!! C must be a number, not \"x\"\n");
  EXPECT_EQ(classify(kTwoLeaves, kSeries, {"9", "2"}, scratch).console,
            "ERROR : bad test file test.txt: it ends after 4 lines, but N is 9\n");
  const RunResult missing = run_program(kClassify, {"absent_tree", "test.txt", "4", "2"}, scratch.path());
  EXPECT_EQ(missing.console, "ERROR : cannot open the tree file absent_tree\n");
  EXPECT_EQ(missing.status, 1);
}

// Learns a tree on a training file, then classifies the same file: every series reaches a
// leaf of its own class, as the learner's pure leaves hold it.
void expect_training_set_recovered(const fs::path& source, const std::string& count, const std::string& classes,
                                   const std::string& distance = "--distance=normalised") {
  SCOPED_TRACE(source.filename().string() + " " + distance);
  ScratchFolder scratch;
  const std::string name = source.filename().string();
  fs::copy_file(source, scratch.path() / name);
  ASSERT_EQ(run_program(kBoundProgram, {name, count, classes, "--threads=4", distance}, scratch.path()).status, 0);
  const RunResult run = run_program(kClassify, {name + "_tree", name, count, classes}, scratch.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.console.find("Accuracy : 1.000000 (" + count + " of " + count + ")"),
            std::string::npos)
      << run.console;
}

TEST(Classify, ShapeletsThatSixDigitsWouldFlattenAreStoredExactly) {
  // Time-stamp-like values near 1.7e9: six digits read every value back as 1.7e+09.
  std::string series;
  for (int k = 0; k < 8; ++k) {
    series += std::to_string(k % 2);
    for (int t = 0; t < 12; ++t) {
      const int bump = (k % 2 == 0) == (t >= 4 && t < 8) ? 500 : 0;
      series += ' ';
      series += std::to_string(1700000000 + 37 * t + bump + 3 * k);
    }
    series += '\n';
  }
  ScratchFolder scratch;
  write_file(scratch.path() / "stamps.txt", series);
  ASSERT_EQ(run_program(kBoundProgram, {"stamps.txt", "8", "2", "6", "4", "2"}, scratch.path()).status, 0);
  const std::string tree = read_file(scratch.path() / "stamps.txt_tree");
  EXPECT_EQ(tree.find("1.7e+09 1.7e+09"), std::string::npos) << tree;
  const RunResult run = run_program(kClassify, {"stamps.txt_tree", "stamps.txt", "8", "2"}, scratch.path());
  EXPECT_NE(run.console.find("Accuracy : 1.000000 (8 of 8)"), std::string::npos) << run.console;
}

// Two classes of noisy series near 1.7e9 that vary by about 1 (time stamps, sensor counts):
// class 1 carries a bump of height 4. Their variances and dot products from running sums of
// such values would be noise; the learners and the classifier compute them from the values less
// one of their own, and every tree recovers its training set.
TEST(Classify, SeriesFarFromZeroAreLearnedAndClassifiedAsNearIt) {
  std::mt19937_64 random(5);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> place(0, 28);
  std::string text;
  for (int k = 0; k < 24; ++k) {
    text += std::to_string(k % 2);
    const int at = place(random);
    for (int t = 0; t < 40; ++t) {
      const double bump = k % 2 == 1 && t >= at && t < at + 8 ? 4.0 : 0.0;
      char value[32];
      std::snprintf(value, sizeof value, " %.2f", 1.7e9 + noise(random) + bump);
      text += value;
    }
    text += '\n';
  }
  // Of the raw distance too, where two series held at offsets of their own meet through the
  // shift between them.
  for (const std::string distance : {"--distance=normalised", "--distance=raw"}) {
    std::string first_tree;
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(distance + " " + program);
      ScratchFolder scratch;
      write_file(scratch.path() / "far.txt", text);
      ASSERT_EQ(
          run_program(program, {"far.txt", "24", "2", "12", "6", "2", "--threads=3", distance}, scratch.path()).status,
          0);
      const std::string tree = read_file(scratch.path() / "far.txt_tree");
      if (first_tree.empty()) first_tree = tree;
      EXPECT_EQ(tree, first_tree) << "the two learners build the same tree";
      EXPECT_EQ(tree.find("distance raw") != std::string::npos, distance == "--distance=raw") << tree;
      const RunResult run = run_program(kClassify, {"far.txt_tree", "far.txt", "24", "2"}, scratch.path());
      EXPECT_NE(run.console.find("Accuracy : 1.000000 (24 of 24)"), std::string::npos) << run.console;
    }
  }
}

// --explain=K: after the report, the K-th series' path: a line per internal node, then the
// leaf with the class the report gives the series.
// What an --explain=K run prints after the classification report, less its first line, which
// names series K.
std::string explained_path(const RunResult& run, const RunResult& plain, int k) {
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_EQ(run.console.rfind(plain.console, 0), 0u) << "the usual report first";
  const std::string rest = run.console.substr(std::min(plain.console.size(), run.console.size()));
  const std::string first = "Path of series " + std::to_string(k) + ":\n";
  EXPECT_EQ(rest.substr(0, first.size()), first);
  return rest.substr(std::min(first.size(), rest.size()));
}

TEST(Classify, ExplainPrintsTheWayOfOneSeries) {
  ScratchFolder scratch;
  for (const std::string name : {"cbf_train.txt", "cbf_test.txt"})
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / name, scratch.path() / name);
  ASSERT_EQ(run_program(kMatrixProgram, {"cbf_train.txt", "30", "3"}, scratch.path()).status, 0);
  const RunResult plain = run_program(kClassify, {"cbf_train.txt_tree", "cbf_test.txt", "90", "3"}, scratch.path());
  for (const int k : {1, 5, 90}) {
    const RunResult run = run_program(
        kClassify, {"cbf_train.txt_tree", "--explain=" + std::to_string(k), "cbf_test.txt", "90", "3"}, scratch.path());
    std::istringstream path(explained_path(run, plain, static_cast<int>(k)));
    std::string line;
    long long node = 1, expected_node = 1;
    int length = 0, start = 0, steps = 0;
    double distance = 0, split = 0;
    char side[8] = {};
    while (std::getline(path, line) && line.rfind("node ", 0) == 0) {
      ASSERT_EQ(std::sscanf(line.c_str(), "node %lld : length %d , start %d , distance %lf , split distance %lf , %7s",
                            &node, &length, &start, &distance, &split, side), 6) << line;
      EXPECT_EQ(node, expected_node);
      EXPECT_EQ(std::string(side), distance <= split ? "lower" : "upper");
      expected_node = 2 * node + (std::string(side) == "upper");
      ++steps;
    }
    EXPECT_GT(steps, 0);
    const std::string leaf_line = line;  // the line after the nodes'
    EXPECT_FALSE(std::getline(path, line)) << "nothing after the leaf";
    // The report's line for the series: its index (from 0), class, predicted class.
    int index = 0, truth = 0, predicted = 0;
    std::istringstream report(plain.console);
    for (int skip = 0; skip < k; ++skip) std::getline(report, line);
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &index, &truth, &predicted), 3);
    EXPECT_EQ(index, k - 1);
    EXPECT_EQ(leaf_line, "leaf " + std::to_string(expected_node) + " : predicted class " + std::to_string(predicted) +
                             " , class of the series " + std::to_string(truth));
  }
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } errors[] = {
      {{"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=0"},
       "ERROR!!! --explain must be a whole number from 1 to N (90), not \"0\"\n"},
      {{"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=91"},
       "ERROR!!! --explain must be a whole number from 1 to N (90), not \"91\"\n"},
      {{"cbf_train.txt_tree", "cbf_test.txt", "90", "3", "--explain=2x"},
       "ERROR!!! --explain must be a whole number from 1 to N (90), not \"2x\"\n"},
  };
  ASSERT_EQ(run_program(kForestProgram, {"cbf_train.txt", "30", "3", "--trees=2"}, scratch.path()).status, 0);
  const RunResult forest =
      run_program(kClassify, {"cbf_train.txt_forest", "cbf_test.txt", "90", "3", "--explain=1"}, scratch.path());
  // A forest file explains itself (see test_forest_explain.cpp) after the same report.
  const RunResult forest_report = run_program(kClassify, {"cbf_train.txt_forest", "cbf_test.txt", "90", "3"}, scratch.path());
  EXPECT_EQ(forest.status, 0);
  EXPECT_EQ(forest.console.rfind(forest_report.console + "Votes of series 1 (2 trees):\n", 0), 0u) << forest.console;
  for (const auto& e : errors) {
    const RunResult run = run_program(kClassify, e.arguments, scratch.path());
    EXPECT_EQ(run.console, e.message);
    EXPECT_EQ(run.status, 1);
  }
}

// A tree of the raw distance routes by level: the flat shapelets (5, 5) and (1, 1) are no shapes,
// but the raw distance tells a series at 5 from one at 1 or 3; --explain says the distance is
// raw, in the series' units.
TEST(Classify, ARawTreeRoutesByLevelAndExplainSaysSo) {
  ScratchFolder scratch;
  write_file(scratch.path() / "raw_tree",
             "1\ndistance raw\n2\n1.5\n5 5 \n2\n0\n1\n3\ndistance raw\n2\n1.5\n1 1 \n6\n0\n0\n7\n0\n1\n");
  write_file(scratch.path() / "levels.txt", "1 5 5 5\n0 1 1 1\n1 3 3 3\n");
  const RunResult run = run_program(kClassify, {"raw_tree", "levels.txt", "3", "2", "--explain=2"}, scratch.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "0 1 1\n1 0 0\n2 1 1\n"
            "Accuracy : 1.000000 (3 of 3)\n"
            "Confusion matrix (rows: true class, columns: predicted class)\n"
            " true\\pred        0        1\n"
            "         0        1        0\n"
            "         1        0        2\n"
            "Path of series 2:\n"
            "node 1 : length 2 , start 0 , raw distance 5.656854 , split distance 1.500000 , upper\n"
            "node 3 : length 2 , start 0 , raw distance 0.000000 , split distance 1.500000 , lower\n"
            "leaf 6 : predicted class 0 , class of the series 0\n");
  // A distance line that names neither distance: one line naming it.
  write_file(scratch.path() / "bad_tree", "1\ndistance cosine\n2\n1.5\n5 5 \n2\n0\n1\n3\n0\n0\n");
  const RunResult bad = run_program(kClassify, {"bad_tree", "levels.txt", "3", "2"}, scratch.path());
  EXPECT_EQ(bad.console, "ERROR : bad tree file bad_tree, line 2: \"distance raw\" or \"distance normalised\" was "
                         "expected, not \"distance cosine\"\n");
  EXPECT_EQ(bad.status, 1);
}

// A tree of two channels routes each case by its node's channel: the root's shapelet (-1, 1)
// is channel 2's, so the case whose channel 2 rises goes to the lower side, though its channel
// 1 falls; --explain names the channel.
TEST(Classify, ATreeOfSeveralChannelsReadsEachNodesChannel) {
  ScratchFolder scratch;
  const std::string tree = "ardel channels 2\n1\nchannel 2\n2\n2\n-1 1 \n2\n0\n1\n3\n0\n0\n";
  write_file(scratch.path() / "t_tree", tree);
  write_file(scratch.path() / "test.ts", "@univariate false\n@dimensions 2\n@data\n5,3:3,5:1\n3,5:5,3:0\n");
  const RunResult run = run_program(kClassify, {"t_tree", "test.ts", "2", "2", "--explain=1"}, scratch.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "0 1 1\n1 0 0\n"
            "Accuracy : 1.000000 (2 of 2)\n"
            "Confusion matrix (rows: true class, columns: predicted class)\n"
            " true\\pred        0        1\n"
            "         0        1        0\n"
            "         1        0        1\n"
            "Path of series 1:\n"
            "node 1 : channel 2 , length 2 , start 0 , distance 0.000000 , split distance 2.000000 , lower\n"
            "leaf 2 : predicted class 1 , class of the series 1\n");
  // A tree routes cases of its own channels only.
  write_file(scratch.path() / "one_tree", kTwoLeaves);
  write_file(scratch.path() / "one.txt", kSeries);
  write_file(scratch.path() / "three.ts", "@univariate false\n@dimensions 3\n@data\n1,2:3,4:5,6:1\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } errors[] = {
      {{"t_tree", "one.txt", "4", "2"},
       "ERROR : the tree file t_tree reads cases of 2 channels, but the test file one.txt holds cases of 1 channel\n"},
      {{"one_tree", "test.ts", "2", "2"},
       "ERROR : the tree file one_tree reads cases of 1 channel, but the test file test.ts holds cases of 2 channels\n"},
      {{"t_tree", "three.ts", "1", "2"},
       "ERROR : the tree file t_tree reads cases of 2 channels, but the test file three.ts holds cases of 3 channels\n"},
  };
  for (const auto& e : errors) {
    const RunResult refused = run_program(kClassify, e.arguments, scratch.path());
    EXPECT_EQ(refused.console, e.message);
    EXPECT_EQ(refused.status, 1);
  }
}

// Learned from three channels of which only channel 2 tells the classes apart, the tree
// classifies its training cases perfectly through channel 2.
TEST(Classify, ALearnedTreeOfSeveralChannelsClassifiesItsTrainingCases) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "bumps.ts", channel_bump_ts());
    ASSERT_EQ(run_program(program, {"bumps.ts", "6", "2", "6", "3", "1"}, scratch.path()).status, 0);
    const RunResult run =
        run_program(kClassify, {"bumps.ts_tree", "bumps.ts", "6", "2", "--explain=2"}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.console.find("Accuracy : 1.000000 (6 of 6)\n"), std::string::npos) << run.console;
    const size_t path = run.console.find("Path of series 2:\nnode 1 : channel 2 , length 6 , start ");
    ASSERT_NE(path, std::string::npos) << run.console;
    EXPECT_EQ(run.console.substr(run.console.find(", upper\nleaf", path)),
              ", upper\nleaf 3 : predicted class 1 , class of the series 1\n");
  }
}

// Motions3 (three channels of 150 values, four classes): the tree puts every training case in
// its own leaf's class, and classifies the test cases as it did when this was written.
TEST(Classify, Motions3TreeOfThreeChannels) {
  ARDEL_REQUIRE_SHARED();
  ScratchFolder scratch;
  for (const std::string name : {"Motions3_TRAIN.ts", "Motions3_TEST.ts"})
    fs::copy_file(shared_folder() / "data" / name, scratch.path() / name);
  ASSERT_EQ(run_program(kMatrixProgram, {"Motions3_TRAIN.ts", "120", "4", "50", "10", "20"}, scratch.path()).status, 0);
  const RunResult train =
      run_program(kClassify, {"Motions3_TRAIN.ts_tree", "Motions3_TRAIN.ts", "120", "4"}, scratch.path());
  EXPECT_NE(train.console.find("Accuracy : 1.000000 (120 of 120)\n"), std::string::npos) << train.console;
  const RunResult test =
      run_program(kClassify, {"Motions3_TRAIN.ts_tree", "Motions3_TEST.ts", "240", "4"}, scratch.path());
  EXPECT_NE(test.console.find("Accuracy : 0.795833 (191 of 240)\n"), std::string::npos) << test.console;
}

// A series shorter than a node's shapelet has no window to match there and goes to the upper
// side; --explain says so at that node.
TEST(Classify, ExplainTellsWhereASeriesIsShorterThanAShapelet) {
  ScratchFolder scratch;
  // Shapelets of 2 and 3 values: a series of one value matches neither, one of two values only
  // the root's.
  const std::string tree = "1\n2\n0.5\n-1 1 \n2\n0\n2\n3\n3\n2.5\n2 2 2 \n6\n0\n1\n7\n0\n0\n";
  const std::string series = "1 7\n0 5 3\n1 5 3 3\n";
  const std::string paths[] = {
      "Path of series 1:\n"
      "node 1 : length 2 , no match : the series (1 value) is shorter than the shapelet (length 2) , split "
      "distance 0.500000 , upper\n"
      "node 3 : length 3 , no match : the series (1 value) is shorter than the shapelet (length 3) , split "
      "distance 2.500000 , upper\n"
      "leaf 7 : predicted class 0 , class of the series 1\n",
      "Path of series 2:\n"
      "node 1 : length 2 , start 0 , distance 2.828427 , split distance 0.500000 , upper\n"
      "node 3 : length 3 , no match : the series (2 values) is shorter than the shapelet (length 3) , split "
      "distance 2.500000 , upper\n"
      "leaf 7 : predicted class 0 , class of the series 0\n",
      "Path of series 3:\n"
      "node 1 : length 2 , start 1 , distance 2.000000 , split distance 0.500000 , upper\n"
      "node 3 : length 3 , start 0 , distance 2.449490 , split distance 2.500000 , lower\n"
      "leaf 6 : predicted class 1 , class of the series 1\n",
  };
  const std::string classified =
      "0 1 0\n1 0 0\n2 1 1\n"
      "Accuracy : 0.666667 (2 of 3)\n"
      "Confusion matrix (rows: true class, columns: predicted class)\n"
      " true\\pred        0        1\n"
      "         0        1        0\n"
      "         1        1        1\n";
  for (int k = 1; k <= 3; ++k) {
    const RunResult run = classify(tree, series, {"3", "3", "--explain=" + std::to_string(k)}, scratch);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, classified + paths[k - 1]);
  }
}

// On a tree learned from series of 6 to 10 values, test series of 1 to 9 values (some too short
// for every shapelet, some for the root's only): each explained path ends in the leaf whose class
// the report gives, and says "no match" exactly where the series is shorter than the shapelet.
TEST(Classify, ExplainFollowsTheReportOnSeriesShorterThanShapelets) {
  ScratchFolder scratch;
  write_file(scratch.path() / "train.txt",
             "0 1 9 0 3 0 0\n1 3 2 1 0 5 5 0\n2 1 1 1 3 0 0 1 0\n0 2 9 0 3 3 3 3 3 1\n1 2 0 0 1 3 1 0 5 5 0\n"
             "2 3 2 3 1 2 0\n0 2 9 0 0 1 2 2\n1 0 0 3 3 0 5 5 0\n2 1 0 2 3 3 0 0 0 3\n");
  ASSERT_EQ(run_program(kMatrixProgram, {"train.txt", "9", "3", "12", "3", "1"}, scratch.path()).status, 0);
  const std::vector<int> lengths{3, 5, 6, 6, 7, 9, 1};  // the test series' value counts
  write_file(scratch.path() / "test.txt", "0 1 9 0\n1 0 5 5 0 1\n2 1 1 3 0 0 1\n1 3 1 0 5 5 0\n1 1 3 1 0 5 5 0\n"
                                          "0 2 9 0 3 3 3 3 3\n2 4\n");
  const std::string count = std::to_string(lengths.size());
  const RunResult plain = run_program(kClassify, {"train.txt_tree", "test.txt", count, "3"}, scratch.path());
  ASSERT_EQ(plain.status, 0) << plain.console;
  std::istringstream report(plain.console);
  int unmatched = 0, matched = 0;
  for (size_t k = 1; k <= lengths.size(); ++k) {
    const RunResult run = run_program(
        kClassify, {"train.txt_tree", "test.txt", count, "3", "--explain=" + std::to_string(k)}, scratch.path());
    std::istringstream path(explained_path(run, plain, static_cast<int>(k)));
    std::string line;
    long long node = 1, expected_node = 1;
    int length = 0, start = 0;
    double distance = 0, split = 0;
    char side[8] = {};
    while (std::getline(path, line) && line.rfind("node ", 0) == 0) {
      ASSERT_EQ(std::sscanf(line.c_str(), "node %lld : length %d ,", &node, &length), 2) << line;
      EXPECT_EQ(node, expected_node);
      const std::string head = "node " + std::to_string(node) + " : length " + std::to_string(length) + " , ";
      if (lengths[k - 1] < length) {
        const std::string reason = "no match : the series (" + std::to_string(lengths[k - 1]) +
                                   (lengths[k - 1] == 1 ? " value" : " values") +
                                   ") is shorter than the shapelet (length " + std::to_string(length) + ") , ";
        ASSERT_EQ(line.rfind(head + reason + "split distance ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 8), " , upper") << line;
        expected_node = 2 * node + 1;
        ++unmatched;
      } else {
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "node %lld : length %d , start %d , distance %lf , split distance %lf , %7s", &node,
                              &length, &start, &distance, &split, side),
                  6)
            << line;
        EXPECT_LE(start + length, lengths[k - 1]) << line;
        EXPECT_EQ(std::string(side), distance <= split ? "lower" : "upper");
        expected_node = 2 * node + (std::string(side) == "upper");
        ++matched;
      }
    }
    const std::string leaf_line = line;  // the line after the nodes'
    EXPECT_FALSE(std::getline(path, line)) << "nothing after the leaf";
    // The report's line for the series: its index (from 0), class, predicted class.
    int index = 0, truth = 0, predicted = 0;
    std::getline(report, line);
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d", &index, &truth, &predicted), 3);
    EXPECT_EQ(index, static_cast<int>(k - 1));
    EXPECT_EQ(leaf_line, "leaf " + std::to_string(expected_node) + " : predicted class " + std::to_string(predicted) +
                             " , class of the series " + std::to_string(truth));
  }
  EXPECT_GT(unmatched, 0);
  EXPECT_GT(matched, 0);
}

TEST(Classify, TreeOfTheBundledExampleRecoversItsTrainingSet) {
  for (const std::string distance : {"--distance=normalised", "--distance=raw", "--distance=both"})
    expect_training_set_recovered(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", "30", "3", distance);
}

TEST(Classify, TreesOfRealDataRecoverTheirTrainingSets) {
  ARDEL_REQUIRE_SHARED();
  expect_training_set_recovered(shared_folder() / "data" / "ItalyPowerDemand_TRAIN.txt", "67", "2");
  expect_training_set_recovered(shared_folder() / "data" / "GunPoint_TRAIN.txt", "50", "2");
  expect_training_set_recovered(shared_folder() / "data" / "Levels4_TRAIN.txt", "100", "4", "--distance=raw");
}

}  // namespace
}  // namespace ardel::test
