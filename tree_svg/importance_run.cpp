/*
 * Turns the command's four arguments into a picture file: it loads the series, then the trees,
 * computes the importance figures and writes them as SVG next to the tree file. The public entry
 * hands the whole run to run_or_fail, so the steps themselves carry on without checking for
 * errors, except around the output file.
 */
#include "tree_svg/importance_run.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "classify/class_labels.h"
#include "classify/tree_files.h"
#include "forest/forest_reader.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "tree_svg/importance.h"
#include "tree_svg/importance_svg.h"

namespace ardel {
namespace {

constexpr const char* kProgram = "ardel_importance_svg";
constexpr const char* kUsage = "ERROR!!! usage: ardel_importance_svg tree_file train_file N C\n";
constexpr const char* kHelp =
    "usage: ardel_importance_svg tree_file train_file N C\n\n"
    "Draws where the shapelets of a forest (or a tree) match, class by class, as\n"
    "tree_file_importance.svg and prints its name: per class of the first N series of\n"
    "train_file (classes from the labels modulo C), its mean series as a line over a band\n"
    "that is the darker at a position the more information gain the nodes carry whose best\n"
    "matches on the class's series cover it. Each tree reads the series in its own view.\n\n"
    "  tree_file   a forest file written by ardel_forest, or a tree file of the learners\n"
    "  train_file  series in the training-file format (the training file, or any other)\n\n"
    "options:\n"
    "  --help, -h  print this text and exit\n";

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // Must come before argv[1] to argv[4] are read below.
  check_tree_and_series_arguments(argc, argv, kHelp, kUsage);
  const std::string tree_name = argv[1];
  // Filled by load_series and handed to class_labels, so the series have to be loaded before the
  // labels are put together.
  std::vector<std::string> file_labels;
  const std::vector<Series> series =
      load_series(kProgram, argv[2], "training file", argv[3], argv[4], tree_name, nullptr, &file_labels);
  bool forest_file = false;
  // A tree file is a forest of one tree that reads every value; either of one channel.
  const ForestModel forest = load_trees(tree_name, forest_file, kProgram, {}, Channels::one);
  const ClassLabels labels = class_labels(tree_name, series, file_labels);
  const Importance importance = importance_of(forest, series, read_integer(argv[4]));
  const std::string title =
      "Shapelet matches of " + tree_name + ", " + std::to_string(series.size()) + " series of " + argv[2];

  // The suffix is appended to the whole name, extension included: trees.txt gives
  // trees.txt_importance.svg. A picture already there is replaced.
  const std::string svg_name = tree_name + "_importance.svg";
  std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
  if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
  out << draw_importance(importance, title, labels);
  // Closed before the check, because buffered text may reach the disk only now: a full disk would
  // otherwise go unnoticed.
  out.close();
  if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
  // Printed only once the picture is complete, so a name on standard output stands for a written
  // file.
  std::printf("%s\n", svg_name.c_str());
  std::fflush(stdout);
  tell("wrote the picture to " + printable_name(svg_name));
  return 0;
}

}  // namespace

int run_importance_svg(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the forest or the picture");
}

}  // namespace ardel
