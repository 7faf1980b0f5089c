#include "classify/classify_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "apps/arguments.h"
#include "classify/classify.h"
#include "core/fatal.h"
#include "core/training_reader.h"
#include "tree/tree_reader.h"

namespace ardel {
namespace {

std::ifstream open_input(const std::string& name, const char* what) {
  std::error_code error;
  std::ifstream in;
  if (!std::filesystem::is_directory(name, error)) in.open(name);
  if (!in) fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n");
  return in;
}

void print_confusion(const std::vector<std::vector<int64_t>>& counts, int32_t columns) {
  std::printf("Confusion matrix (rows: true class, columns: predicted class)\n");
  std::printf("%10s", "true\\pred");
  for (int32_t c = 0; c < columns; ++c) std::printf(" %8d", c);
  std::printf("\n");
  for (size_t t = 0; t < counts.size(); ++t) {
    std::printf("%10zu", t);
    for (int32_t c = 0; c < columns; ++c) std::printf(" %8lld", static_cast<long long>(counts[t][c]));
    std::printf("\n");
  }
}

int run(int argc, const char* const* argv) {
  if (argc < 5) fatal("ERROR!!! usage: ardel_classify tree_file test_file N C\n");
  const std::string tree_name = argv[1], test_name = argv[2];
  const int32_t count = read_integer(argv[3]);
  const int32_t classes = read_integer(argv[4]);
  if (count < 1) fatal("ERROR!!! N must be at least 1, not " + std::to_string(count) + "\n");
  if (classes < 1) fatal("ERROR!!! C must be at least 1, not " + std::to_string(classes) + "\n");

  std::ifstream tree_in = open_input(tree_name, "tree file");
  const TreeReadResult tree = read_tree_file(tree_in, tree_name);
  if (!tree.error.empty()) fatal(tree.error);
  std::ifstream test_in = open_input(test_name, "test file");
  RunParameters lengths;
  const ReadResult test = read_training_file(test_in, count, classes, test_name, lengths);
  if (!test.error.empty()) fatal(test.error);

  const Classifier classifier = make_classifier(tree.model);
  int32_t columns = classes;
  for (const TreeRecord& record : tree.model.records)
    if (record.leaf) columns = std::max(columns, record.label_class + 1);
  std::vector<std::vector<int64_t>> confusion(static_cast<size_t>(classes),
                                              std::vector<int64_t>(static_cast<size_t>(columns), 0));
  int32_t correct = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Series& series = test.series[k];
    const int32_t predicted = route_series(classifier, series).predicted_class;
    std::printf("%d %d %d\n", k, series.label_class, predicted);
    confusion[series.label_class][predicted] += 1;
    if (predicted == series.label_class) ++correct;
  }
  std::printf("Accuracy : %lf (%d of %d)\n", static_cast<double>(correct) / count, correct, count);
  print_confusion(confusion, columns);
  return 0;
}

}  // namespace

int run_classify(int argc, const char* const* argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    fatal("ERROR!!! Memory can't be allocated for the tree or the test series\n");
  }
}

}  // namespace ardel
