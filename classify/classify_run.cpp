#include "classify/classify_run.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "classify/class_labels.h"
#include "classify/classify.h"
#include "classify/predictions_file.h"
#include "classify/path_text.h"
#include "classify/tree_files.h"
#include "forest/forest_reader.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "series/series_view.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

constexpr const char* kUsage = "ERROR!!! usage: ardel_classify tree_file test_file N C\n";

constexpr const char* kHelp =
    "usage: ardel_classify tree_file test_file N C [--explain=K]\n\n"
    "Classifies the first N series of test_file with a tree the learners wrote (or a forest:\n"
    "its trees' majority, the lowest class of a tie), prints per series its index (from 0),\n"
    "true class and predicted class, the accuracy and the confusion matrix.\n\n"
    "  tree_file  a tree file written by ardel_shapelet or ardel_shapelet_matrix, or a forest\n"
    "             file written by ardel_forest\n"
    "  test_file  series in the training-file format\n"
    "  N          number of series to read (the first N lines)\n"
    "  C          number of classes: labels are taken modulo C, as when learning\n\n"
    "options:\n"
    "  --explain=K  after the report, the path of the K-th series (counted from 1, 1 to N: the\n"
    "             series of index K - 1 in the listing) through the tree:\n"
    "             per internal node its shapelet's length, the start of the best-matching\n"
    "             window, its distance, the split distance and the side taken; then the leaf\n"
    "             (of a forest: the votes per class, each tree's path in its own view, its\n"
    "             lines after \"tree t: \", then the forest's class)\n"
    "  --predictions=FILE  also write per series its index, label, predicted label and class\n"
    "             numbers (and for a forest each class's share of the votes) to FILE as CSV\n"
    "  --help, -h   print this text and exit\n";

constexpr std::string_view kExplain = "--explain=";
constexpr std::string_view kPredictions = "--predictions=";

// Opens the predictions file as the learners open their tree files (written beside it and put
// in place when the run completes); refused before anything is read when it has no name or
// names the tree or the test file, which it would replace.
void create_predictions_file(TreeFile& file, const std::string& name, const char* tree_name, const char* test_name) {
  if (name.empty()) fatal("ERROR!!! --predictions=FILE needs a file name\n");
  for (const char* input : {tree_name, test_name}) {
    std::error_code error;
    if (std::filesystem::equivalent(name, input, error))
      fatal("ERROR!!! --predictions=" + printable_name(name) + " would replace " + printable_name(input) + "\n");
  }
  create_tree_file(file, name, {}, FileKind::predictions);
}

// Rows and columns are the classes that occur, as true or as predicted class, in order.
void print_confusion(const std::map<std::pair<int32_t, int32_t>, int64_t>& counts,
                     const std::set<int32_t>& classes) {
  std::printf("Confusion matrix (rows: true class, columns: predicted class)\n");
  std::printf("%10s", "true\\pred");
  for (const int32_t c : classes) std::printf(" %8d", c);
  std::printf("\n");
  for (const int32_t t : classes) {
    std::printf("%10d", t);
    for (const int32_t c : classes) {
      const auto found = counts.find({t, c});
      std::printf(" %8lld", static_cast<long long>(found == counts.end() ? 0 : found->second));
    }
    std::printf("\n");
  }
}

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // --explain=K anywhere after the program's name; any other option is refused.
  std::vector<const char*> words;
  std::string explain;
  const bool explains = take_option(argc, argv, kExplain, words, explain);
  std::vector<const char*> rest;
  std::string predictions_name;
  const bool predicts =
      take_option(static_cast<int>(words.size()), words.data(), kPredictions, rest, predictions_name);
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  check_tree_and_series_arguments(argc, argv, kHelp, kUsage, "--explain=K, --predictions=FILE and --help");
  int32_t explained = 0;
  if (explains)
    if (const std::string problem = series_number_problem(explain, read_integer(argv[3]), explained); !problem.empty())
      fatal(problem);
  TreeFile predictions_file;
  if (predicts) create_predictions_file(predictions_file, predictions_name, argv[1], argv[2]);
  bool forest_file = false;
  const ForestModel forest = load_trees(argv[1], forest_file, "ardel_classify");
  OtherChannels other_channels;
  std::vector<std::string> test_labels;
  const std::vector<Series> test =
      load_series("ardel_classify", argv[2], "test file", argv[3], argv[4], argv[1], &other_channels, &test_labels);
  // A tree routes cases of the channels it was learned from.
  const auto test_channels = static_cast<int32_t>(other_channels.size()) + 1;
  const int32_t tree_channels = forest.trees[0].model.channel_count;
  if (const std::string problem =
          channel_mismatch(forest.trees.size() == 1 ? "tree" : "forest", argv[1], tree_channels, argv[2], test_channels);
      !problem.empty())
    fatal(problem);
  // A leaf's class must be one a test series can have.
  if (const std::string problem = forest_file ? check_forest_leaf_classes(forest, argv[1], read_integer(argv[4]))
                                              : check_leaf_classes(forest.trees[0].model, argv[1], read_integer(argv[4]));
      !problem.empty())
    fatal(problem);
  const auto count = static_cast<int32_t>(test.size());
  // The predictions file names classes by their labels; a forest's rows give each class's votes.
  std::vector<std::string> labels;
  std::vector<int32_t> voted;
  if (predicts) {
    labels = class_labels(argv[1], test, test_labels);
    if (forest_file) voted = vote_classes(forest, test, labels);
    predictions_file.out << predictions_header(voted, labels);
  }

  std::vector<Classifier> classifiers;
  for (const ForestModel::Tree& tree : forest.trees) classifiers.push_back(make_classifier(tree.model));
  std::vector<int32_t> predictions(classifiers.size());
  std::map<std::pair<int32_t, int32_t>, int64_t> confusion;
  std::set<int32_t> classes;
  int32_t correct = 0;
  // Each view some tree reads, of each test series in turn (for a tree file, the series itself).
  std::vector<View> views;
  std::vector<size_t> view_of_tree;
  for (const ForestModel::Tree& tree : forest.trees) {
    const auto at = std::find(views.begin(), views.end(), tree.view);
    view_of_tree.push_back(static_cast<size_t>(at - views.begin()));
    if (at == views.end()) views.push_back(tree.view);
  }
  std::vector<Series> in_views(views.size());
  // A case of several channels in each view: channel d of view v at [v][d].
  std::vector<std::vector<Series>> case_views(test_channels > 1 ? views.size() : 0);
  std::vector<std::vector<const Series*>> case_view_channels(case_views.size());
  for (int32_t k = 0; k < count; ++k) {
    const Series& series = test[k];
    int32_t predicted = 0;
    if (test_channels > 1 && forest.trees.size() == 1 && views.size() == 1 && views[0].plain()) {
      // A tree file: its nodes read the case's channels as they are.
      predicted = route_case(classifiers[0], case_channels(test, other_channels, static_cast<size_t>(k))).predicted_class;
      predictions[0] = predicted;  // the one tree's vote
    } else if (test_channels > 1) {
      // Each tree reads every channel of the case as it was grown on them; the trees vote.
      const std::vector<const Series*> channels = case_channels(test, other_channels, static_cast<size_t>(k));
      for (size_t v = 0; v < views.size(); ++v) {
        case_views[v].clear();
        for (const Series* channel : channels)
          case_views[v].push_back(series_in_view(*channel, views[v]));
        case_view_channels[v].clear();
        for (const Series& channel : case_views[v]) case_view_channels[v].push_back(&channel);
      }
      for (size_t t = 0; t < classifiers.size(); ++t)
        predictions[t] = route_case(classifiers[t], case_view_channels[view_of_tree[t]]).predicted_class;
      predicted = forest_vote(predictions);
    } else {
      for (size_t v = 0; v < views.size(); ++v)
        in_views[v] = series_in_view(series, views[v]);
      // Each tree reads the series as it was grown on it; the forest's trees vote.
      for (size_t t = 0; t < classifiers.size(); ++t)
        predictions[t] = route_series(classifiers[t], in_views[view_of_tree[t]]).predicted_class;
      predicted = forest_vote(predictions);
    }
    std::printf("%d %d %d\n", k, series.label_class, predicted);
    if (predicts)
      predictions_file.out << prediction_row(k, test_labels[static_cast<size_t>(k)], series.label_class, predicted,
                                             forest_file ? predictions : std::vector<int32_t>{}, voted, labels);
    confusion[{series.label_class, predicted}] += 1;
    classes.insert(series.label_class);
    classes.insert(predicted);
    if (predicted == series.label_class) ++correct;
  }
  std::printf("Accuracy : %lf (%d of %d)\n", static_cast<double>(correct) / count, correct, count);
  print_confusion(confusion, classes);
  if (explains) {
    const std::vector<const Series*> channels = case_channels(test, other_channels, static_cast<size_t>(explained - 1));
    // A forest file explains the votes and every tree's path; a tree file its one path.
    const std::string text =
        forest_file ? forest_explanation(forest, classifiers, channels, explained, read_integer(argv[4]))
                    : path_text(explain_case(classifiers[0], channels), explained, test[explained - 1],
                                test[explained - 1].label_class, test_channels > 1);
    std::fputs(text.c_str(), stdout);
  }
  if (predicts) {
    std::fflush(stdout);
    commit_tree_file(predictions_file);
  }
  return 0;
}

}  // namespace

int run_classify(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the test series");
}

}  // namespace ardel
