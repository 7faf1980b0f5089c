// The forest program: the same forest file for every thread count, and every tree in it the
// tree that the matrix program grows from that tree's series as a training file of their own.
#include <gtest/gtest.h>

#include <algorithm>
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
  int every = 1, from = 0;       // a thinned view's dilation and phase
  std::string candidates;        // "candidates F seed S", when its nodes draw their candidates
  std::string distance;          // "distance ...", when its nodes take the raw distance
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
    in >> word >> tree.min_length >> tree.max_length >> tree.step >> word;
    std::getline(in, word);
    std::istringstream view(word);
    view >> tree.view >> word >> tree.every >> word >> tree.from;
    std::getline(in, word);
    if (word.rfind("candidates ", 0) == 0) {
      tree.candidates = word;
      std::getline(in, word);
    }
    if (word.rfind("distance ", 0) == 0) {
      tree.distance = word;
      std::getline(in, word);
    }
    lines = std::stoi(word.substr(word.find(' ') + 1));
    for (int l = 0; l < lines; ++l) {
      std::getline(in, word);
      tree.records += word + "\n";
    }
  }
  return trees;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The training file of one tree's series: the lines themselves, or the label and every
// `every`-th value from `from`, or every step between neighbouring ones of those, written so
// that they read back exactly.
std::string sample_file(const std::vector<std::string>& lines, const ForestTree& tree) {
  std::string out;
  for (const int j : tree.sample) {
    const std::string& line = lines[static_cast<size_t>(j)];
    if (tree.view == "values" && tree.every == 1) {
      out += line + "\n";
      continue;
    }
    std::istringstream fields(line);
    std::string label;
    fields >> label;
    std::vector<double> all, values;
    for (double x; fields >> x;) all.push_back(x);
    for (size_t t = static_cast<size_t>(tree.from); t < all.size(); t += static_cast<size_t>(tree.every))
      values.push_back(all[t]);
    out += label;
    char number[40];
    for (size_t t = tree.view == "values" ? 0 : 1; t < values.size(); ++t) {
      std::snprintf(number, sizeof number, " %.17g", tree.view == "values" ? values[t] : values[t] - values[t - 1]);
      out += number;
    }
    out += "\n";
  }
  return out;
}

// The forest file and console (times masked) of ardel_forest `arguments` on `train` as cbf.txt,
// the same on 1, 3 and every core's threads.
std::pair<std::string, std::string> forest_on_every_thread_count(const std::string& train,
                                                                 const std::vector<std::string>& arguments) {
  std::string forest, console;
  for (const std::string threads : {"1", "3", "0"}) {
    ScratchFolder scratch;
    write_file(scratch.path() / "cbf.txt", train);
    std::vector<std::string> run_arguments = arguments;
    run_arguments.push_back("--threads=" + threads);
    const RunResult run = run_program(kForestProgram, run_arguments, scratch.path());
    EXPECT_EQ(run.status, 0) << run.console;
    const std::string written = read_file(scratch.path() / "cbf.txt_forest");
    if (forest.empty()) {
      forest = written;
      console = mask_times(run.console);
    }
    EXPECT_EQ(written, forest) << threads << " threads";
    EXPECT_EQ(mask_times(run.console), console) << threads << " threads";
  }
  return {forest, console};
}

TEST(Forest, EveryTreeIsItsSamplesTreeAndThreadsChangeNothing) {
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  const std::vector<std::string> lines = lines_of(train);
  struct Case {
    std::vector<std::string> options;  // after the others, the lengths among them
    size_t sample;                     // series per tree
    bool bootstrap;
    int max_length, min_length, step;
    std::vector<int> dilations;        // of trees 1 and 2, 3 and 4
    std::string distance = "normalised";  // every tree's, as the matrix program takes it
  };
  for (const Case& c :
       {Case{{"--classic"}, 23, true, 64, 10, 20, {1, 1}},
        Case{{"--classic", "--no-bootstrap", "60", "--max-samples=0.5", "12", "8"}, 15, false, 60, 12, 8, {1, 1}},
        Case{{"--classic", "--dilations=2,3"}, 23, true, 64, 10, 20, {2, 3}},
        Case{{"--max-samples=0.75", "--bootstrap", "--candidates=1", "--dilations=2,3", "--raw-share=0"}, 23, true, 64,
             10, 20, {2, 3}},
        // Trees of the raw distance alone, and of both: the matrix program's of that distance.
        Case{{"--classic", "--raw-share=1"}, 23, true, 64, 10, 20, {1, 1}, "raw"},
        Case{{"--classic", "--raw-share=1", "--raw-draw=both", "--dilations=2"}, 23, true, 64, 10, 20, {2, 2}, "both"}}) {
    std::vector<std::string> arguments{"cbf.txt", "30", "3", "--trees=4", "--seed=11"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const auto [forest, console] = forest_on_every_thread_count(train, arguments);
    const std::vector<ForestTree> trees = parse_forest(forest);
    ASSERT_EQ(trees.size(), 4u);
    std::string expected = "maxlen 64 minLen 64\nForest of 4 trees, seed 11, each on " +
                           std::string(c.bootstrap ? "a bootstrap" : "a draw") + " of " +
                           std::to_string(c.sample) + " series\n\n";
    bool drawn_twice = false;
    for (size_t k = 0; k < trees.size(); ++k) {
      const ForestTree& tree = trees[k];
      EXPECT_EQ(tree.sample.size(), c.sample);
      drawn_twice |= std::adjacent_find(tree.sample.begin(), tree.sample.end()) != tree.sample.end();
      EXPECT_EQ(tree.view, k % 2 == 0 ? "values" : "differences");
      // The given lengths, or the forest's own default step, from an offset below the step; a
      // thinned tree's are those divided by its dilation.
      const int every = c.dilations[k / 2];
      EXPECT_EQ(tree.every, every);
      EXPECT_LT(tree.from, every);
      const int max_length = (c.max_length + every - 1) / every, step = c.step / every,
                min_length = std::max(3, c.min_length / every);
      EXPECT_EQ(tree.max_length, max_length);
      EXPECT_EQ(tree.step, step);
      EXPECT_GE(tree.min_length, min_length);
      EXPECT_LT(tree.min_length, min_length + step);
      expected += "Tree " + std::to_string(k + 1) + " : " + std::to_string(c.sample) + " series , lengths " +
                  std::to_string(tree.min_length) + " to " + std::to_string(max_length) + " step " + std::to_string(tree.step) + " , " +
                  (k % 2 == 0 ? "values" : "first differences") +
                  (every > 1 ? " , dilation " + std::to_string(every) + " phase " + std::to_string(tree.from) : "") +
                  (c.distance == "raw" ? " , raw distance" : c.distance == "both" ? " , both distances" : "") + "\n";
      EXPECT_EQ(tree.distance, c.distance == "normalised" ? "" : "distance " + c.distance);
      // The tree that the matrix program grows from a file of the tree's series (a series drawn
      // twice on two lines) with its length grid.
      ScratchFolder scratch;
      write_file(scratch.path() / "sample.txt", sample_file(lines, tree));
      const RunResult run = run_program(
          kMatrixProgram,
          {"sample.txt", std::to_string(tree.sample.size()), "3", std::to_string(tree.max_length),
           std::to_string(tree.min_length), std::to_string(tree.step), "--threads=2", "--distance=" + c.distance},
          scratch.path());
      ASSERT_EQ(run.status, 0) << run.console;
      EXPECT_EQ(read_file(scratch.path() / "sample.txt_tree"), tree.records) << "tree " << k + 1;
    }
    EXPECT_EQ(drawn_twice, c.bootstrap);
    EXPECT_EQ(console, expected + "\nTotal Execution Time : <T>\n\n");
  }
}

// The defaults: every series in every tree (fewer than 100), views thinned in turn, each node
// searching a draw of its candidates; the same forest on every thread count.
TEST(Forest, TheDefaultForestIsTheSameOnEveryThreadCount) {
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  const auto [forest, console] = forest_on_every_thread_count(train, {"cbf.txt", "30", "3", "--trees=12", "--seed=8"});
  const std::vector<ForestTree> trees = parse_forest(forest);
  ASSERT_EQ(trees.size(), 12u);
  const int dilations[] = {1, 2, 4, 8, 1, 2};  // 128 values: 16 would leave fewer than 8
  for (size_t k = 0; k < trees.size(); ++k) {
    EXPECT_EQ(trees[k].sample.size(), 30u);
    EXPECT_EQ(trees[k].every, dilations[k / 2]) << k;
    EXPECT_EQ(trees[k].candidates.substr(0, 21), "candidates 0.02 seed ") << k;
    // Half of each node's candidate series compared by the raw distance.
    EXPECT_EQ(trees[k].distance.substr(0, 28), "distance candidate 0.5 seed ") << k;
  }
  EXPECT_NE(console.find("Forest of 12 trees, seed 8, each on a draw of 30 series\n"), std::string::npos) << console;
  EXPECT_NE(console.find(" , values , dilation 4 phase "), std::string::npos) << console;
}

// Per series of a classify run's console: its predicted class.
std::vector<int> predictions(const std::string& console) {
  std::vector<int> out;
  std::istringstream in(console);
  for (std::string line; std::getline(in, line);) {
    int index = 0, truth = 0, predicted = 0;
    char rest = 0;
    if (std::sscanf(line.c_str(), "%d %d %d%c", &index, &truth, &predicted, &rest) == 3) out.push_back(predicted);
  }
  return out;
}

// The classes of cbf.txt_forest in `scratch` are a vote over its trees' own tree files, each
// given the test series of its view.
void expect_forest_votes(const ScratchFolder& scratch, const std::vector<std::string>& lines,
                         const std::vector<ForestTree>& trees) {
  const RunResult forest = run_program(ARDEL_CLASSIFY_PROGRAM, {"cbf.txt_forest", "cbf.txt", "30", "3"}, scratch.path());
  ASSERT_EQ(forest.status, 0) << forest.console;
  std::vector<std::vector<int>> by_tree;
  for (size_t k = 0; k < trees.size(); ++k) {
    ForestTree all = trees[k];
    all.sample.clear();
    for (int j = 0; j < 30; ++j) all.sample.push_back(j);  // every series, in the tree's view
    write_file(scratch.path() / "tree.txt", trees[k].records);
    write_file(scratch.path() / "test.txt", sample_file(lines, all));
    const RunResult one = run_program(ARDEL_CLASSIFY_PROGRAM, {"tree.txt", "test.txt", "30", "3"}, scratch.path());
    ASSERT_EQ(one.status, 0) << one.console;
    by_tree.push_back(predictions(one.console));
    ASSERT_EQ(by_tree.back().size(), 30u);
  }
  const std::vector<int> voted = predictions(forest.console);
  ASSERT_EQ(voted.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    int counts[3] = {0, 0, 0};
    for (const std::vector<int>& p : by_tree) counts[p[i]] += 1;
    int best = 0;
    for (int c = 1; c < 3; ++c)
      if (counts[c] > counts[best]) best = c;
    EXPECT_EQ(voted[i], best) << "series " << i;
  }
  EXPECT_NE(forest.console.find("Accuracy : "), std::string::npos);
}

// A forest classifies by its trees' majority, each tree reading the series as it was grown
// on them: the same classes as a vote over the trees' own tree files, each given the test
// series of its view.
TEST(Forest, ClassifyTakesTheMajorityOfTheTrees) {
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  const std::vector<std::string> lines = lines_of(train);
  ScratchFolder scratch;
  write_file(scratch.path() / "cbf.txt", train);
  // Thinned views, and nodes that search the candidates of a draw of their series, too.
  ASSERT_EQ(run_program(kForestProgram, {"cbf.txt", "30", "3", "--trees=6", "--seed=5", "--dilations=1,4,2",
                                         "--candidates=0.3"}, scratch.path()).status, 0);
  const std::vector<ForestTree> thinned = parse_forest(read_file(scratch.path() / "cbf.txt_forest"));
  ASSERT_EQ(thinned.size(), 6u);
  EXPECT_EQ(thinned[2].every, 4);
  EXPECT_EQ(thinned[5].every, 2);
  EXPECT_EQ(thinned[0].candidates.substr(0, 20), "candidates 0.3 seed ");
  expect_forest_votes(scratch, lines, thinned);
  ASSERT_EQ(run_program(kForestProgram, {"cbf.txt", "30", "3", "--trees=3", "--seed=2", "--classic"}, scratch.path()).status, 0);
  const std::vector<ForestTree> trees = parse_forest(read_file(scratch.path() / "cbf.txt_forest"));
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_EQ(trees[0].candidates, "");
  expect_forest_votes(scratch, lines, trees);

  // A forest file cut short, or with a tree's records broken, is one error line.
  const std::string whole = read_file(scratch.path() / "cbf.txt_forest");
  const struct {
    std::string text, message;
  } broken[] = {
      {whole.substr(0, whole.find("tree 2")),
       "ERROR : bad forest file broken: tree 2: \"tree 2\" was expected\n"},
      {"ardel forest 1\ntrees 1\ntree 1\nsample 1 0\nlengths 3 3 1\nview sideways\nrecords 1\n1\n",
       "ERROR : bad forest file broken: tree 1: \"view values\" or \"view differences\" was expected\n"},
      {"ardel forest 1\ntrees 1\ntree 1\nsample 1 0\nlengths 3 3 1\nview values dilation 2 phase 2\nrecords 1\n1\n",
       "ERROR : bad forest file broken: tree 1: \"view values\" or \"view differences\" was expected\n"},
      {"ardel forest 1\ntrees 1\ntree 1\nsample 1 0\nlengths 3 3 1\nview values\ncandidates 1.5 seed 3\nrecords 1\n1\n",
       "ERROR : bad forest file broken: tree 1: \"candidates F seed S\" was expected\n"},
  };
  // A thinned view whose shapelets span more values than a series holds, and a leaf's class
  // past C, are refused at their lines, of the tree they are in.
  const size_t view_at = whole.find("\nview values\n") + 1;
  const std::string root_length = lines_of(whole.substr(whole.find("\nrecords ") + 1))[2];
  const std::string leaf_class =
      "ardel forest 1\ntrees 2\ntree 1\nsample 1 0\nlengths 3 3 1\nview values\nrecords 3\n1\n0\n2\n"
      "tree 2\nsample 1 0\nlengths 3 3 1\nview differences\nrecords 10\n1\n3\n0.5\n1 2 4\n2\n0\n1\n3\n0\n5\n";
  const struct {
    std::string text, message;
  } refused[] = {
      {whole.substr(0, view_at) + "view values dilation 2147483647 phase 5" + whole.substr(view_at + 11),
       "ERROR : bad forest file broken, line " + std::to_string(1 + std::count(whole.begin(), whole.begin() + view_at, '\n')) +
           ": tree 1: the dilation 2147483647 and phase 5 spread the shapelet of node 1 (" + root_length +
           " values) over more values than a series holds\n"},
      {leaf_class, "ERROR : bad tree file broken, tree 2, line 25: the class 5 of leaf 3 is not below C = 3\n"},
  };
  for (const auto& r : refused) {
    write_file(scratch.path() / "broken", r.text);
    const RunResult run = run_program(ARDEL_CLASSIFY_PROGRAM, {"broken", "cbf.txt", "30", "3"}, scratch.path());
    EXPECT_EQ(run.console, r.message);
    EXPECT_EQ(run.status, 1);
  }
  // A forest file of CRLF line ends is the same forest.
  std::string crlf;
  for (const char c : whole) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_file(scratch.path() / "crlf", crlf);
  const RunResult lf = run_program(ARDEL_CLASSIFY_PROGRAM, {"cbf.txt_forest", "cbf.txt", "30", "3"}, scratch.path());
  EXPECT_EQ(run_program(ARDEL_CLASSIFY_PROGRAM, {"crlf", "cbf.txt", "30", "3"}, scratch.path()).console, lf.console);
  EXPECT_EQ(lf.status, 0);
  // A device is refused at its first byte, not read whole in search of a forest.
  const RunResult device = run_program(ARDEL_CLASSIFY_PROGRAM, {"/dev/zero", "cbf.txt", "30", "3"}, scratch.path());
  EXPECT_EQ(device.console, "ERROR : bad tree file /dev/zero, line 1: the file holds a NUL byte: it is not a text file\n");
  EXPECT_EQ(device.status, 1);
  for (const auto& b : broken) {
    write_file(scratch.path() / "broken", b.text);
    const RunResult run = run_program(ARDEL_CLASSIFY_PROGRAM, {"broken", "cbf.txt", "30", "3"}, scratch.path());
    EXPECT_EQ(run.console, b.message);
    EXPECT_EQ(run.status, 1);
  }
}

// Nine cases of three channels of 24 values, classes 1, 2 and 0 (labels 1, 2, 3) in turn:
// class 2 holds a bump on channel 2, class 0 one on channel 3 and a dip on channel 1, each
// case's at a start of its own; class 1 none. As a .ts file of the cases seen through a view:
// every `every`-th value from `from`, or the first differences of those.
std::string channel_cases_ts(const std::string& view = "values", int every = 1, int from = 0) {
  std::string text = "@problemName channels\n@univariate false\n@dimensions 3\n@classLabel true 1 2 3\n@data\n";
  for (int k = 0; k < 9; ++k) {
    for (int d = 1; d <= 3; ++d) {
      std::vector<double> all;
      for (int t = 0; t < 24; ++t) all.push_back(t % 4 == 1 ? 1.0 : t % 4 == 3 ? 2.0 : 0.0);
      const int bump = 4 + 2 * (k / 3);
      for (int t = bump; t < bump + 6; ++t) {
        if ((d == 2 && k % 3 == 1) || (d == 3 && k % 3 == 2)) all[static_cast<size_t>(t)] += 5.0;
        if (d == 1 && k % 3 == 2) all[static_cast<size_t>(t)] -= 3.0;
      }
      std::vector<double> values;
      for (size_t t = static_cast<size_t>(from); t < all.size(); t += static_cast<size_t>(every)) values.push_back(all[t]);
      for (size_t t = view == "values" ? 0 : 1; t < values.size(); ++t) {
        std::ostringstream value;
        value << (view == "values" ? values[t] : values[t] - values[t - 1]);
        if (t > (view == "values" ? 0u : 1u)) text += ',';
        text += value.str();
      }
      text += ":";
    }
    text += std::to_string(k % 3 + 1) + "\n";
  }
  return text;
}

// A forest of several channels: every tree of every candidate is the tree file the matrix
// program writes for the cases seen through that tree's view (every channel in it); the file
// names the channels first. Its trees classify their training cases; the forest routes cases of
// its own channels only.
TEST(Forest, AForestOfSeveralChannelsHoldsTheMatrixProgramsTreeOfEachView) {
  ScratchFolder scratch;
  write_file(scratch.path() / "m.ts", channel_cases_ts());
  const std::vector<std::string> arguments = {"m.ts", "9", "3", "24", "4", "4", "--trees=4", "--seed=7",
                                              "--max-samples=1", "--candidates=1", "--dilations=1,2", "--raw-share=0"};
  std::string forest;
  for (const std::string threads : {"--threads=1", "--threads=3"}) {
    std::vector<std::string> run_arguments = arguments;
    run_arguments.push_back(threads);
    const RunResult run = run_program(kForestProgram, run_arguments, scratch.path());
    ASSERT_EQ(run.status, 0) << run.console;
    if (forest.empty()) forest = read_file(scratch.path() / "m.ts_forest");
    EXPECT_EQ(read_file(scratch.path() / "m.ts_forest"), forest) << threads;
  }
  ASSERT_EQ(forest.rfind("ardel forest 1\nchannels 3\ntrees 4\n", 0), 0u) << forest;
  // The file after its channels line reads as a univariate forest's, each tree's records its tree file.
  const std::vector<ForestTree> trees = parse_forest("ardel forest 1\n" + forest.substr(forest.find("trees ")));
  ASSERT_EQ(trees.size(), 4u);
  std::string expected = "ardel forest 1\nchannels 3\ntrees 4\n";
  for (size_t k = 0; k < trees.size(); ++k) {
    const ForestTree& tree = trees[k];
    const int every = k < 2 ? 1 : 2;
    ASSERT_EQ(tree.every, every);
    const std::string view = k % 2 == 0 ? "values" : "differences";
    ScratchFolder alone;
    write_file(alone.path() / "view.ts", channel_cases_ts(view, every, tree.from));
    const RunResult run = run_program(kMatrixProgram,
                                      {"view.ts", "9", "3", std::to_string(tree.max_length), std::to_string(tree.min_length),
                                       std::to_string(tree.step), "--threads=2"},
                                      alone.path());
    ASSERT_EQ(run.status, 0) << run.console;
    const std::string records = read_file(alone.path() / "view.ts_tree");
    expected += "tree " + std::to_string(k + 1) + "\nsample 9 0 1 2 3 4 5 6 7 8\nlengths " +
                std::to_string(tree.min_length) + " " + std::to_string(tree.max_length) + " " +
                std::to_string(tree.step) + "\nview " + view +
                (every > 1 ? " dilation 2 phase " + std::to_string(tree.from) : "") + "\nrecords " +
                std::to_string(std::count(records.begin(), records.end(), '\n')) + "\n" + records;
  }
  EXPECT_EQ(forest, expected);
  // Every tree splits on more than one channel.
  EXPECT_NE(forest.find("\nchannel 2\n"), std::string::npos);
  EXPECT_NE(forest.find("\nchannel 3\n"), std::string::npos);

  // The defaults (candidate draws of each node's cases): the same forest on every thread count.
  std::string drawn;
  for (const std::string threads : {"--threads=1", "--threads=4"}) {
    const RunResult run = run_program(kForestProgram, {"m.ts", "9", "3", "--trees=6", "--seed=2", threads}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.console;
    if (drawn.empty()) drawn = read_file(scratch.path() / "m.ts_forest");
    EXPECT_EQ(read_file(scratch.path() / "m.ts_forest"), drawn) << threads;
  }
  EXPECT_NE(drawn.find("\ncandidates 0.02 seed "), std::string::npos);
  const RunResult classified = run_program(ARDEL_CLASSIFY_PROGRAM, {"m.ts_forest", "m.ts", "9", "3"}, scratch.path());
  EXPECT_EQ(classified.status, 0);
  EXPECT_EQ(lines_starting_with(classified.console, "Accuracy"), std::vector<std::string>{"Accuracy : 1.000000 (9 of 9)"})
      << classified.console;

  // Another number of channels, either way, is one line naming both files.
  write_file(scratch.path() / "cbf.txt", read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt"));
  ASSERT_EQ(run_program(kForestProgram, {"cbf.txt", "30", "3", "--trees=2"}, scratch.path()).status, 0);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } mismatches[] = {
      {{"m.ts_forest", "cbf.txt", "30", "3"},
       "ERROR : the forest file m.ts_forest reads cases of 3 channels, but the test file cbf.txt holds cases of 1 channel\n"},
      {{"cbf.txt_forest", "m.ts", "9", "3"},
       "ERROR : the forest file cbf.txt_forest reads cases of 1 channel, but the test file m.ts holds cases of 3 channels\n"},
  };
  for (const auto& m : mismatches) {
    const RunResult run = run_program(ARDEL_CLASSIFY_PROGRAM, m.arguments, scratch.path());
    EXPECT_EQ(run.console, m.message);
    EXPECT_EQ(run.status, 1);
  }
}

// By default half of each node's candidate series are raw, unless every series has one level
// and one scale (z-normalised before it came: the archive's univariate sets): then the forest
// compares shapes alone and says so; --raw-share given is taken as it is.
TEST(Forest, TheDefaultRawShareIsTheTrainingSetsOwn) {
  ScratchFolder scratch;
  write_file(scratch.path() / "cbf.txt", read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt"));
  // Every series of mean 0 and deviation 1.
  write_file(scratch.path() / "even.txt",
             "1 1 -1 1 -1 1 -1\n1 1 1 -1 -1 1 -1\n0 -1 -1 1 1 -1 1\n0 -1 1 -1 1 -1 1\n1 1 -1 -1 1 1 -1\n"
             "0 -1 1 1 -1 -1 1\n");
  const RunResult levels = run_program(kForestProgram, {"cbf.txt", "30", "3", "--trees=4"}, scratch.path());
  EXPECT_EQ(levels.errors, "ardel_forest: wrote the forest to cbf.txt_forest\n");
  EXPECT_NE(read_file(scratch.path() / "cbf.txt_forest").find("\ndistance candidate 0.5 seed "), std::string::npos);
  const RunResult even = run_program(kForestProgram, {"even.txt", "6", "2", "4", "3", "1", "--trees=4"}, scratch.path());
  EXPECT_EQ(even.status, 0);
  EXPECT_EQ(even.errors,
            "ardel_forest: the training series share one level and one scale: the forest compares their shapes alone "
            "(--raw-share=F mixes in the raw distance)\nardel_forest: wrote the forest to even.txt_forest\n");
  EXPECT_EQ(read_file(scratch.path() / "even.txt_forest").find("\ndistance "), std::string::npos);
  const RunResult asked =
      run_program(kForestProgram, {"even.txt", "6", "2", "4", "3", "1", "--trees=4", "--raw-share=0.5"}, scratch.path());
  EXPECT_EQ(asked.errors, "ardel_forest: wrote the forest to even.txt_forest\n");
  EXPECT_NE(read_file(scratch.path() / "even.txt_forest").find("\ndistance candidate 0.5 seed "), std::string::npos);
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
      {"--max-depth=63", "ERROR!!! --max-depth must be a whole number from 0 to 62, not \"63\"\n"},
      {"--max-samples=0", "ERROR!!! --max-samples must be a number above 0 and at most 1, not \"0\"\n"},
      {"--max-samples=1.5", "ERROR!!! --max-samples must be a number above 0 and at most 1, not \"1.5\"\n"},
      {"--max-samples=nan", "ERROR!!! --max-samples must be a number above 0 and at most 1, not \"nan\"\n"},
      {"x40", "ERROR!!! maxln must be a number, not \"x40\"\n"},
      {"--candidates=0", "ERROR!!! --candidates must be a number above 0 and at most 1, not \"0\"\n"},
      {"--dilations=0", "ERROR!!! --dilations must be a whole number from 1 to 64, not \"0\"\n"},
      {"--dilations=1,,2", "ERROR!!! --dilations must be a whole number from 1 to 64, not \"\"\n"},
      {"--dilations=1,2,3,4,5,6,7,8,9", "ERROR!!! --dilations takes at most 8 dilations\n"},
      {"--raw-share=-0.5", "ERROR!!! --raw-share must be a number from 0 to 1, not \"-0.5\"\n"},
      {"--raw-share=2", "ERROR!!! --raw-share must be a number from 0 to 1, not \"2\"\n"},
      {"--raw-share=", "ERROR!!! --raw-share must be a number from 0 to 1, not \"\"\n"},
      {"--raw-draw=forest", "ERROR!!! --raw-draw must be tree, node, candidate or both, not \"forest\"\n"},
      {"--bootstraps", "ERROR!!! unknown option \"--bootstraps\" (the options are --trees=K, --seed=S, "
                       "--max-samples=F, --bootstrap, --no-bootstrap, --candidates=F, --dilations=E,..., "
                       "--raw-share=F, --raw-draw=W, --classic, --max-depth=D, --threads=T and --help)\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = run_program(kForestProgram, {"cbf.txt", "30", "3", c.option}, scratch.path());
    EXPECT_EQ(run.console, c.message);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(scratch.path() / "cbf.txt_forest"));
  }
  // Where a number belongs, -h is --help, not maxln 0.
  const RunResult help = run_program(kForestProgram, {"cbf.txt", "30", "3", "-h"}, scratch.path());
  EXPECT_EQ(help.console, run_program(kForestProgram, {"--help"}, scratch.path()).console);
  EXPECT_EQ(help.status, 0);
  EXPECT_FALSE(fs::exists(scratch.path() / "cbf.txt_forest"));
}

// The forest's messages name a forest file, with the system's reason.
TEST(Forest, ItsMessagesNameAForestFileWithTheSystemsReason) {
  ScratchFolder scratch;
  fs::copy_file(fs::path(ARDEL_FIXTURES) / "forms" / "classic.txt", scratch.path() / "train.txt");
  fs::create_directory(scratch.path() / "train.txt_forest");
  const RunResult folder = run_program(kForestProgram, {"train.txt", "6", "2", "6", "3", "1"}, scratch.path());
  EXPECT_EQ(folder.console,
            "maxlen 12 minLen 8\nERROR : cannot create the forest file train.txt_forest: Is a directory\n");
  EXPECT_EQ(folder.status, 1);
  fs::copy_file(fs::path(ARDEL_FIXTURES) / "forms" / "classic.txt", scratch.path() / "full.txt");
  fs::create_symlink("/dev/full", scratch.path() / "full.txt_forest");
  const RunResult full = run_program(kForestProgram, {"full.txt", "6", "2", "6", "3", "1"}, scratch.path());
  EXPECT_EQ(full.console,
            "maxlen 12 minLen 8\nERROR : cannot write the forest file full.txt_forest: No space left on device\n");
  EXPECT_EQ(full.status, 1);
}

}  // namespace
}  // namespace ardel::test
