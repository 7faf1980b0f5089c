#include "tree_svg/tree_svg_run.h"

#include <cstdio>
#include <fstream>
#include <new>

#include "base/fatal.h"
#include "classify/classify.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "tree_svg/tree_svg.h"

namespace ardel {
namespace {

constexpr const char* kHelp =
    "usage: ardel_tree_svg tree_file [test_file N C]\n\n"
    "Draws a tree the learners wrote as tree_file.svg and prints its name; with a test file,\n"
    "every edge shows how many of its first N series take it and every leaf how many of them\n"
    "it classifies correctly (classes from the labels modulo C).\n\n"
    "options:\n"
    "  --help     print this text and exit\n";

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (const std::string problem = unknown_option(argc, argv); !problem.empty()) fatal(problem);
  if (argc != 2 && argc != 5) fatal("ERROR!!! usage: ardel_tree_svg tree_file [test_file N C]\n");
  const std::string tree_name = argv[1];
  const TreeModel tree = load_tree(tree_name);
  std::unordered_map<int64_t, NodeCounts> counts;
  std::string title = "Shapelet tree " + tree_name;
  if (argc == 5) {
    const std::vector<Series> test = load_series(argv[2], "test file", argv[3], argv[4], tree_name);
    counts = count_routes(make_classifier(tree), test);
    title += ", " + std::to_string(test.size()) + " series of " + std::string(argv[2]);
  }

  const std::string svg_name = tree_name + ".svg";
  std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
  if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
  out << draw_tree(tree, counts, title);
  out.close();
  if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
  std::printf("%s\n", svg_name.c_str());
  return 0;
}

}  // namespace

int run_tree_svg(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the picture");
}

}  // namespace ardel
