/*
 * Turns the command line of ardel_tree_svg into one SVG file and prints the file's name. The
 * options are taken out of the arguments first, so that the words left can be read by position;
 * then the tree is loaded, and after it the test series if a test file is given. The series are
 * put into the tree's own view before they are routed. From there the run either draws one series'
 * path or the whole tree, and both ways end in the same writing step. Bad input stops the run
 * through fatal before a picture is opened.
 */
#include "tree_svg/tree_svg_run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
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
#include "classify/tree_files.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "series/series_view.h"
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
    "  --tree=K     of a forest file, draw its K-th tree (from 1) in its view, as\n"
    "             tree_file_tree_K.svg (tree_file_tree_K_explain_J.svg with --explain=J)\n"
    "  --help, -h   print this text and exit\n";

// K of --tree=K for a forest of `count` trees; a bad K ends the program with one line.
size_t picked_tree(const std::string& text, size_t count) {
  // The whole text must be the number: "2x" parses as 2 but stops at the x, so it is refused. "-1"
  // parses too and fails number < 1, which has to come before the cast, since as unsigned it would
  // be a huge count.
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1 ||
      static_cast<uint64_t>(number) > count)
    fatal("ERROR!!! --tree must be a whole number from 1 to the forest's trees (" + std::to_string(count) +
          "), not \"" + printable_name(text) + "\"\n");
  return static_cast<size_t>(number);
}

// The tree to draw: the tree file's one tree, or tree K of a forest file (`--tree=K`, in
// `picked`), with the name its pictures are named after and the words that name it in a title.
struct DrawnTree {
  // Held by value and moved out of the loaded forest, which is local to drawn_tree and gone when
  // that returns.
  ForestModel::Tree tree;
  std::string file_name;  // the pictures' names begin with it
  std::string named;      // "tree_file", or "tree K of forest_file, on the values"
};

DrawnTree drawn_tree(const std::string& name, bool picks, const std::string& picked) {
  bool forest_file = false;
  // Both kinds of file come back as a ForestModel; forest_file, set by this call, tells them
  // apart.
  ForestModel trees = load_trees(name, forest_file, "ardel_tree_svg",
                                 "ardel_tree_svg draws one of its trees, picked with --tree=K");
  const size_t count = trees.trees.size();
  if (forest_file && !picks)
    fatal("ERROR : the tree file " + printable_name(name) + " is a forest file of " + std::to_string(count) +
          (count == 1 ? " tree" : " trees") + " (written by ardel_forest): ardel_tree_svg draws one of its trees, " +
          "picked with --tree=K (K from 1 to " + std::to_string(count) + ")\n");
  if (!forest_file && picks)
    fatal("ERROR!!! --tree=K picks a tree of a forest file: " + printable_name(name) + " is a tree file\n");
  // Past the two checks above, picks and forest_file are equal, so without --tree this is a plain
  // tree file and its tree is the first element.
  if (!picks) return DrawnTree{std::move(trees.trees[0]), name, name};
  const size_t k = picked_tree(picked, count);
  // K counts from 1, the vector from 0: --tree=3 on "t" takes trees[2] and names its pictures
  // "t_tree_3". The view is read from drawn.tree below because the element in trees has been moved
  // from.
  DrawnTree drawn{std::move(trees.trees[k - 1]), name + "_tree_" + std::to_string(k), {}};
  drawn.named = "tree " + std::to_string(k) + " of " + name + view_words(drawn.tree.view);
  return drawn;
}

// Writes the picture and prints its name.
void write_picture(const std::string& svg_name, const std::string& svg) {
  std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
  if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
  out << svg;
  // Closing flushes what is still buffered, so a full disk may show only here; the check must
  // follow it, and the name is printed only once the write has succeeded.
  out.close();
  if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
  std::printf("%s\n", svg_name.c_str());
  std::fflush(stdout);
  tell("wrote the picture to " + printable_name(svg_name));
}

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::vector<const char*> all, words;
  std::string explain, picked;
  // The second call works on what the first left over, so the two options may stand anywhere and
  // in either order.
  const bool explains = take_option(argc, argv, "--explain=", all, explain);
  const bool picks = take_option(static_cast<int>(all.size()), all.data(), "--tree=", words, picked);
  argc = static_cast<int>(words.size());
  argv = words.data();
  // Must follow both take_option calls, or --explain and --tree would themselves still be among
  // the words checked.
  if (const std::string problem = unknown_option(argc, argv, "--explain=K, --tree=K and --help"); !problem.empty()) {
    say_usage(kHelp);
    fatal(problem);
  }
  // The program's name counts: 2 is the tree file alone, 5 adds the test file, N and C.
  if (argc != 2 && argc != 5) {
    say_usage(kHelp);
    fatal("ERROR!!! usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n", Reason::said);
  }
  if (explains && argc != 5) fatal("ERROR!!! --explain=K needs the test file, N and C\n");
  if (argc == 5)
    if (const std::string problem = counts_not_numbers(argv[3], argv[4]); !problem.empty()) fatal(problem);
  // Stays 0 without --explain. The upper bound is N, read from argv[3] only after the check above
  // has accepted it as a number.
  int32_t explained = 0;
  if (explains)
    if (const std::string problem = series_number_problem(explain, read_integer(argv[3]), explained); !problem.empty())
      fatal(problem);
  const std::string tree_name = argv[1];
  const DrawnTree drawn = drawn_tree(tree_name, picks, picked);
  const TreeModel& tree = drawn.tree.model;
  OtherChannels other_channels;
  std::vector<Series> test;
  std::vector<std::string> test_labels;
  if (argc == 5) {
    // other_channels leaves out the first channel, hence the + 1 in the comparison: three channels
    // give a size of 2.
    test = load_series("ardel_tree_svg", argv[2], "test file", argv[3], argv[4], tree_name, &other_channels,
                       &test_labels);
    // A tree routes cases of the channels it was learned from.
    if (const std::string problem = channel_mismatch("tree", tree_name, tree.channel_count, argv[2],
                                                     static_cast<int32_t>(other_channels.size()) + 1);
        !problem.empty())
      fatal(problem);
  }
  const std::vector<std::string> labels = class_labels(tree_name, test, test_labels);
  // A forest's tree reads every channel of the test series in its own view.
  const std::vector<Series> viewed = series_in_view(test, drawn.tree.view);
  // Stays empty for series of one channel, and keeps the channel order otherwise.
  OtherChannels viewed_channels;
  for (const std::vector<Series>& channel : other_channels)
    viewed_channels.push_back(series_in_view(channel, drawn.tree.view));
  if (explains) {
    // The picture of one series' path: tree_file_explain_K.svg.
    const Classifier classifier = make_classifier(tree);
    // Series 5 is index 4; explained is at least 1 here, so the subtraction can't wrap.
    const auto k = static_cast<size_t>(explained - 1);
    const std::string title = "Why series " + std::to_string(explained) + " of " + std::string(argv[2]) +
                              " gets its class from " + drawn.named;
    // With --tree=2 and --explain=5 on "t" the name is "t_tree_2_explain_5.svg". Series of several
    // channels need the channels of case k gathered first, so they take the other drawing
    // function.
    write_picture(drawn.file_name + "_explain_" + std::to_string(explained) + ".svg",
                  other_channels.empty()
                      ? draw_explanation(classifier, viewed[k], explained, title, drawn.tree.view.dilation, labels)
                      : draw_case_explanation(classifier, case_channels(viewed, viewed_channels, k), explained, title,
                                              labels));
    return 0;
  }
  // Left empty when no test file is given, which draw_tree takes as a tree without counts.
  std::unordered_map<int64_t, NodeCounts> counts;
  std::string title = (picks ? "Shapelet " : "Shapelet tree ") + drawn.named;
  if (argc == 5) {
    // Routes the viewed series, not the raw ones, as the tree's tests apply to its own view.
    counts = count_routes(make_classifier(tree), viewed, viewed_channels);
    title += ", " + std::to_string(test.size()) + " series of " + std::string(argv[2]);
  }
  write_picture(drawn.file_name + ".svg", draw_tree(tree, counts, title, labels));
  return 0;
}

}  // namespace

int run_tree_svg(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the picture");
}

}  // namespace ardel
