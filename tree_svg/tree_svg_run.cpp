#include "tree_svg/tree_svg_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "apps/arguments.h"
#include "classify/classify.h"
#include "core/fatal.h"
#include "core/training_reader.h"
#include "tree_svg/tree_svg.h"

namespace ardel {
namespace {

std::ifstream open_input(const std::string& name, const char* what) {
  std::error_code error;
  std::ifstream in;
  if (!std::filesystem::is_directory(name, error)) in.open(name);
  if (!in) fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n");
  return in;
}

int run(int argc, const char* const* argv) {
  if (argc != 2 && argc != 5) fatal("ERROR!!! usage: ardel_tree_svg tree_file [test_file N C]\n");
  const std::string tree_name = argv[1];
  std::ifstream tree_in = open_input(tree_name, "tree file");
  const TreeReadResult tree = read_tree_file(tree_in, tree_name);
  if (!tree.error.empty()) fatal(tree.error);

  std::unordered_map<int64_t, NodeCounts> counts;
  std::string title = "Shapelet tree " + tree_name;
  if (argc == 5) {
    const std::string test_name = argv[2];
    const int32_t count = read_integer(argv[3]);
    const int32_t classes = read_integer(argv[4]);
    if (count < 1) fatal("ERROR!!! N must be at least 1, not " + std::to_string(count) + "\n");
    if (classes < 1) fatal("ERROR!!! C must be at least 1, not " + std::to_string(classes) + "\n");
    std::ifstream test_in = open_input(test_name, "test file");
    RunParameters lengths;
    const ReadResult test = read_training_file(test_in, count, classes, test_name, lengths);
    if (!test.error.empty()) fatal(test.error);
    const Classifier classifier = make_classifier(tree.model);
    for (const Series& series : test.series) {
      const Route route = route_series(classifier, series);
      for (const int64_t node : route.nodes) counts[node].reached += 1;
      if (route.predicted_class == series.label_class) counts[route.nodes.back()].correct += 1;
    }
    title += ", " + std::to_string(count) + " series of " + test_name;
  }

  const std::string svg_name = tree_name + ".svg";
  std::ofstream out(svg_name, std::ios::out | std::ios::trunc);
  if (!out) fatal("ERROR : cannot create the picture " + printable_name(svg_name) + "\n");
  out << draw_tree(tree.model, counts, title);
  out.close();
  if (out.fail()) fatal("ERROR : cannot write the picture " + printable_name(svg_name) + "\n");
  std::printf("%s\n", svg_name.c_str());
  return 0;
}

}  // namespace

int run_tree_svg(int argc, const char* const* argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    fatal("ERROR!!! Memory can't be allocated for the tree or the picture\n");
  }
}

}  // namespace ardel
