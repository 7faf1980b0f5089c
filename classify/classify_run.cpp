#include "classify/classify_run.h"

#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "classify/classify.h"
#include "input/command_line.h"
#include "input/input_file.h"

namespace ardel {
namespace {

constexpr const char* kUsage = "ERROR!!! usage: ardel_classify tree_file test_file N C\n";

constexpr const char* kHelp =
    "usage: ardel_classify tree_file test_file N C\n\n"
    "Classifies the first N series of test_file with a tree the learners wrote, prints per\n"
    "series its index, true class and predicted class, the accuracy and the confusion matrix.\n\n"
    "  tree_file  a tree file written by ardel_shapelet or ardel_shapelet_matrix\n"
    "  test_file  series in the training-file format\n"
    "  N          number of series to read (the first N lines)\n"
    "  C          number of classes: labels are taken modulo C, as when learning\n\n"
    "options:\n"
    "  --help     print this text and exit\n";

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
  if (const std::string problem = unknown_option(argc, argv); !problem.empty()) fatal(problem);
  if (argc < 5) fatal(kUsage);
  const TreeModel tree = load_tree(argv[1]);
  const std::vector<Series> test = load_series(argv[2], "test file", argv[3], argv[4]);
  // A leaf's class must be one a test series can have.
  if (const std::string problem = check_leaf_classes(tree, argv[1], read_integer(argv[4]));
      !problem.empty())
    fatal(problem);
  const auto count = static_cast<int32_t>(test.size());

  const Classifier classifier = make_classifier(tree);
  std::map<std::pair<int32_t, int32_t>, int64_t> confusion;
  std::set<int32_t> classes;
  int32_t correct = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Series& series = test[k];
    const int32_t predicted = route_series(classifier, series).predicted_class;
    std::printf("%d %d %d\n", k, series.label_class, predicted);
    confusion[{series.label_class, predicted}] += 1;
    classes.insert(series.label_class);
    classes.insert(predicted);
    if (predicted == series.label_class) ++correct;
  }
  std::printf("Accuracy : %lf (%d of %d)\n", static_cast<double>(correct) / count, correct, count);
  print_confusion(confusion, classes);
  return 0;
}

}  // namespace

int run_classify(int argc, const char* const* argv) {
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the test series");
}

}  // namespace ardel
