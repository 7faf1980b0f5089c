#include "tree_svg/tree_svg_run.h"

#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "classify/class_labels.h"
#include "classify/classify.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "tree_svg/explain_svg.h"
#include "tree_svg/tree_svg.h"

namespace ardel {
namespace {

constexpr const char* kHelp =
    "usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n\n"
    "Draws a tree the learners wrote as tree_file.svg and prints its name; with a test file,\n"
    "every edge shows how many of its first N series take it and every leaf how many of them\n"
    "it classifies correctly (classes from the labels modulo C). A leaf names its class by its\n"
    "label where the labels file beside the tree or the test file tells it (\"label 2 (class 0)\").\n\n"
    "options:\n"
    "  --explain=K  draw instead why the K-th test series (counted from 1, 1 to N: the series\n"
    "             of index K - 1 in ardel_classify's listing) gets its class, node by node\n"
    "             of its path, as tree_file_explain_K.svg\n"
    "  --help, -h   print this text and exit\n";

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<const char*> words;
  std::string explain;
  const bool explains = take_option(argc, argv, "--explain=", words, explain);
  argc = static_cast<int>(words.size());
  argv = words.data();
  if (const std::string problem = unknown_option(argc, argv, "--explain=K and --help"); !problem.empty()) {
    say_usage(kHelp);
    fatal(problem);
  }
  if (argc != 2 && argc != 5) {
    say_usage(kHelp);
    fatal("ERROR!!! usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n", Reason::said);
  }
  if (explains && argc != 5) fatal("ERROR!!! --explain=K needs the test file, N and C\n");
  if (argc == 5)
    if (const std::string problem = counts_not_numbers(argv[3], argv[4]); !problem.empty()) fatal(problem);
  int32_t explained = 0;
  if (explains)
    if (const std::string problem = series_number_problem(explain, read_integer(argv[3]), explained); !problem.empty())
      fatal(problem);
  const std::string tree_name = argv[1];
  const TreeModel tree = load_tree(tree_name, "ardel_tree_svg", Channels::several,
                                   "ardel_tree_svg draws one tree; the R lines after a tree's \"records R\" line, "
                                   "copied into a file of their own, are a tree file it draws");
  OtherChannels other_channels;
  std::vector<Series> test;
  std::vector<std::string> test_labels;
  if (argc == 5) {
    test = load_series("ardel_tree_svg", argv[2], "test file", argv[3], argv[4], tree_name, &other_channels,
                       &test_labels);
    // A tree routes cases of the channels it was learned from.
    if (const std::string problem = channel_mismatch("tree", tree_name, tree.channel_count, argv[2],
                                                     static_cast<int32_t>(other_channels.size()) + 1);
        !problem.empty())
      fatal(problem);
  }
  const ClassLabels labels = class_labels(tree_name, test, test_labels);
  if (explains) {
    // The picture of one series' path: tree_file_explain_K.svg.
    const Classifier classifier = make_classifier(tree);
    const auto k = static_cast<size_t>(explained - 1);
    const std::string svg_name = tree_name + "_explain_" + std::to_string(explained) + ".svg";
    std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
    if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
    const std::string title = "Why series " + std::to_string(explained) + " of " + std::string(argv[2]) +
                              " gets its class from " + tree_name;
    if (other_channels.empty())
      out << draw_explanation(classifier, test[k], explained, title, Dilation{}, labels);
    else
      out << draw_case_explanation(classifier, case_channels(test, other_channels, k), explained, title, labels);
    out.close();
    if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
    std::printf("%s\n", svg_name.c_str());
    std::fflush(stdout);
    tell("wrote the picture to " + printable_name(svg_name));
    return 0;
  }
  std::unordered_map<int64_t, NodeCounts> counts;
  std::string title = "Shapelet tree " + tree_name;
  if (argc == 5) {
    counts = count_routes(make_classifier(tree), test, other_channels);
    title += ", " + std::to_string(test.size()) + " series of " + std::string(argv[2]);
  }

  const std::string svg_name = tree_name + ".svg";
  std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
  if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
  out << draw_tree(tree, counts, title, labels);
  out.close();
  if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
  std::printf("%s\n", svg_name.c_str());
  std::fflush(stdout);
  tell("wrote the picture to " + printable_name(svg_name));
  return 0;
}

}  // namespace

int run_tree_svg(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the picture");
}

}  // namespace ardel
