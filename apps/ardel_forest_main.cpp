// ardel_forest train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S] [--max-samples=F]
//              [--no-bootstrap] [--max-depth=D] [--threads=T]
//
// Grows K exact shapelet trees of the matrix search, each on its own draw of the series, and
// writes them to train_file_forest.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/driver.h"
#include "apps/forest_command.h"
#include "base/fatal.h"
#include "base/memory_reuse.h"
#include "base/progress_line.h"
#include "base/run_clock.h"
#include "forest/forest_file.h"
#include "input/command_line.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

int run(int argc, const char* const* argv) {
  if (asks_for_help(argc, argv)) {
    std::fputs(forest_help("ardel_forest").c_str(), stdout);
    return 0;
  }
  const ForestCommand command = read_forest_command("ardel_forest", argc, argv);
  const LearnerInput& input = command.input;
  const double t1 = elapsed_milliseconds();
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  const std::vector<TreePlan> plans = plan_forest(static_cast<int32_t>(input.series.size()), command.settings);
  const std::vector<Series> differences = differences_of(input.series);
  TreeFile file;
  create_tree_file(file, forest_file_name(input));
  ProgressLine progress;
  const std::vector<GrownTree> trees =
      grow_forest(input.series, differences, plans, make_exhaustive_search, *workers, progress);
  write_forest(file.out, trees);
  if (!file.out) raise_fatal("ERROR : cannot write the forest file " + printable_name(file.name) + "\n");
  commit_tree_file(file);
  save_labels_beside(file.name, input.word_classes);
  print_forest_report(command.settings, plans);
  const double t2 = elapsed_milliseconds();
  std::printf("\nTotal Execution Time : %lf\n\n", (t2 - t1) / 1000);
  return 0;
}

}  // namespace
}  // namespace ardel

int main(int argc, char** argv) {
  ardel::keep_freed_memory();
  return ardel::run_or_fail([&] { return ardel::run(argc, argv); }, "the training series or the forest");
}
