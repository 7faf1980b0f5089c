// ardel_forest_mpi: ardel_forest over MPI processes. Every process grows the trees whose number
// is its rank modulo the processes, on its own threads; rank 0 reads the input, gathers the
// trees and writes the forest file and the console text, which are those of ardel_forest for
// every number of processes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/driver.h"
#include "apps/forest_command.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/memory_reuse.h"
#include "base/progress_line.h"
#include "base/run_clock.h"
#include "forest/forest_file.h"
#include "mpi/mpi_distribution.h"
#include "mpi/mpi_driver.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

constexpr const char* kNoMemory = "ERROR!!! Memory can't be allocated for the training series or the forest\n";

// What rank 0 reads besides the series, handed to every process as one record.
struct ForestRun {
  ForestSettings settings;
  int32_t threads = 1;
  int32_t channel_count = 1;  // of every case of the training set
};

// The records of a process's trees, in their order, each ended by a NUL (records hold none).
std::string joined(const std::vector<GrownTree>& trees) {
  std::string text;
  for (const GrownTree& tree : trees) text += tree.records + '\0';
  return text;
}

// The trees dealt to process `rank` of `ranks`: every ranks-th plan from the rank-th on.
std::vector<TreePlan> dealt(const std::vector<TreePlan>& plans, int32_t rank, int32_t ranks) {
  std::vector<TreePlan> mine;
  for (size_t k = static_cast<size_t>(rank); k < plans.size(); k += static_cast<size_t>(ranks)) mine.push_back(plans[k]);
  return mine;
}

// Every process's trees (its joined records, in rank order) back in the plans' order. A process
// that sent other than its trees' number of records fails the run.
std::vector<GrownTree> gathered(const std::vector<TreePlan>& plans, const std::vector<std::string>& texts) {
  const auto ranks = static_cast<int32_t>(texts.size());
  std::vector<GrownTree> trees(plans.size());
  for (int32_t r = 0; r < ranks; ++r) {
    const std::string& text = texts[static_cast<size_t>(r)];
    const auto records = static_cast<size_t>(std::count(text.begin(), text.end(), '\0'));
    const size_t expected = dealt(plans, r, ranks).size();
    if (records != expected)
      raise_fatal("ERROR!!! MPI process " + std::to_string(r) + " sent " + std::to_string(records) +
                  " trees, not its " + std::to_string(expected) + "\n");
    size_t k = static_cast<size_t>(r), from = 0;
    for (size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', from), k += texts.size()) {
      trees[k] = GrownTree{plans[k], text.substr(from, end - from)};
      from = end + 1;
    }
  }
  return trees;
}

void run(int argc, char** argv, const MpiDistribution& processes) {
  const bool writes = processes.rank() == 0;
  ForestCommand command;
  double t1 = 0.0;
  if (writes) {
    command = read_forest_command("ardel_forest_mpi", argc, argv, Channels::several);
    t1 = elapsed_milliseconds();
  }
  ForestRun shared{command.settings, command.input.threads,
                   static_cast<int32_t>(command.input.other_channels.size()) + 1};
  processes.broadcast_input(command.input.series, shared);
  OtherChannels& other_channels = command.input.other_channels;
  processes.broadcast_other_channels(other_channels, shared.channel_count);
  const std::vector<Series>& series = command.input.series;
  const std::unique_ptr<WorkerPool> workers = start_threads(shared.threads);
  const std::vector<TreePlan> plans = plan_forest(static_cast<int32_t>(series.size()), shared.settings);
  TreeFile file;
  if (writes) create_forest_file(file, command.input, plans.size(), shared.channel_count);
  processes.check_in();  // every process has its threads, rank 0 its file
  if (writes) print_forest_report(shared.settings, plans);

  const std::vector<TreePlan> mine = dealt(plans, processes.rank(), processes.ranks());
  // Rank 0 shows its own trees grown.
  ProgressLine progress(writes);
  const std::vector<GrownTree> grown = grow_forest(series, other_channels, mine, make_exhaustive_search, *workers, progress);
  const std::vector<std::string> texts = processes.gather_texts(joined(grown));
  if (writes) {
    const std::vector<GrownTree> trees = gathered(plans, texts);
    save_forest(file, trees);
    const double t2 = elapsed_milliseconds();
    std::printf("\nTotal Execution Time : %lf\n\n", (t2 - t1) / 1000);
    std::fflush(stdout);
    tell("wrote the forest to " + printable_name(file.name));
  }
  processes.check_in();  // the forest file is saved
}

}  // namespace
}  // namespace ardel

int main(int argc, char** argv) {
  ardel::keep_freed_memory();
  return ardel::run_mpi_program(argc, argv, "ardel_forest_mpi", ardel::forest_help("ardel_forest_mpi"), ardel::kNoMemory, ardel::run);
}
