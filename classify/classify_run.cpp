#include "classify/classify_run.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "apps/arguments.h"
#include "classify/classify.h"
#include "classify/inputs.h"
#include "core/fatal.h"

namespace ardel {
namespace {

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
  // Classes come from the labels with C; the confusion matrix needs C itself.
  const int32_t classes = read_integer(argv[4]);
  const TreeModel tree = load_tree(argv[1]);
  const std::vector<Series> test = load_series(argv[2], argv[3], argv[4]);
  const auto count = static_cast<int32_t>(test.size());

  const Classifier classifier = make_classifier(tree);
  int32_t columns = classes;
  for (const TreeRecord& record : tree.records)
    if (record.leaf) columns = std::max(columns, record.label_class + 1);
  std::vector<std::vector<int64_t>> confusion(static_cast<size_t>(classes),
                                              std::vector<int64_t>(static_cast<size_t>(columns), 0));
  int32_t correct = 0;
  for (int32_t k = 0; k < count; ++k) {
    const Series& series = test[k];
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
  return run_or_fail([&] { return run(argc, argv); }, "the tree or the test series");
}

}  // namespace ardel
