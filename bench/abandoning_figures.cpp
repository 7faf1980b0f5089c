// What abandoning candidates saves the matrix search on one input: per run, the candidates it
// abandoned and the best matches (of one candidate in one series) it did not measure, with the
// time. `--root` searches the root alone; `--keep-all` searches without abandoning.
//
//   ardel_abandoning_figures train_file N C [maxln [minln [stepsize]]] [--threads=T] [--root] [--keep-all]
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "apps/driver.h"
#include "base/fatal.h"
#include "base/run_clock.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/build_node.h"

namespace ardel {
namespace {

// Copies the input because the caller's is const, and changes only the abandoning flag, so the
// exhaustive search runs with or without abandoning on the same data, lengths and threads.
std::unique_ptr<NodeSearch> search_keeping_all(const NodeSearchInput& input) {
  NodeSearchInput all = input;
  all.abandon_candidates = false;
  return make_exhaustive_search(all);
}

// Takes out its own two flags wherever they stand and leaves the other words, the program's name
// included, in their order for the learners' reader. Both modes then fill one list of node
// counters, which is summed and printed as one line.
int figures(int argc, const char* const* argv) {
  bool root_only = false, keep_all = false;
  std::vector<const char*> rest;
  for (int k = 0; k < argc; ++k) {
    if (std::strcmp(argv[k], "--root") == 0) root_only = true;
    else if (std::strcmp(argv[k], "--keep-all") == 0) keep_all = true;
    else rest.push_back(argv[k]);
  }
  LearnerInput input = read_learner_input("ardel_abandoning_figures", static_cast<int>(rest.size()), rest.data());
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  // Both functions take a node's input and return its search, so the root-only branch and the tree
  // build below call whichever was chosen through the same variable.
  const SearchStep step = keep_all ? search_keeping_all : make_exhaustive_search;
  ProgressLine silent(false);
  std::vector<NodeCounters> nodes;
  // The clock starts once the series are read and the threads are running, so neither is in the
  // time.
  const double start = elapsed_milliseconds();
  if (root_only) {
    std::vector<const Series*> all;
    for (const Series& s : input.series) all.push_back(&s);
    const NodeSet root = node_set(std::move(all));
    const auto n = static_cast<int32_t>(root.series.size());
    // Series per class at the root, indexed by class: each class must lie from 0 to class_count -
    // 1.
    std::vector<int32_t> totals(static_cast<size_t>(root.class_count), 0);
    for (const int32_t c : root.classes) totals[c] += 1;
    const DistanceLine working(n, root.class_count, totals.data());
    const NodeProgress progress{silent, 1, start};
    NodeCounters counters;
    // The input holds bare pointers into root's arrays, so root has to stay alive and unchanged
    // until the search returns; the counts come back in counters.
    step(NodeSearchInput{root.series.data(), root.classes.data(), n, input.lengths, *workers, progress})
        ->search(working, counters);
    nodes.push_back(counters);
  } else {
    // The tree's text is written to a stream that discards it; what is kept is each node's
    // summary, collected through the pointer in the build's outputs.
    Discard discard;
    std::ostream nowhere(&discard);
    std::vector<NodeSummary> summaries;
    TreeBuild build{{input.lengths, step}, {nowhere, input.tree_name, silent, nullptr, &summaries}, *workers};
    grow_tree(build, input.series);
    // Leaves are passed over, so the node count printed below is of internal nodes.
    for (const NodeSummary& node : summaries)
      if (!node.leaf) nodes.push_back(node.counters);
  }
  // Read before the summing and printing, which stay out of the time.
  const double seconds = (elapsed_milliseconds() - start) / 1000;
  NodeCounters all;
  for (const NodeCounters& node : nodes) {
    all.total_candidates += node.total_candidates;
    all.pruned_candidates += node.pruned_candidates;
    all.series_measured += node.series_measured;
    all.series_to_measure += node.series_to_measure;
  }
  // A whole of 0 gives 0 instead of a division by zero.
  const auto share = [](int64_t part, int64_t whole) {
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
  };
  std::printf("nodes %zu  candidates %lld  abandoned %lld (%.3f)  best matches measured %lld of %lld "
              "(skipped %.3f)  %.3f s\n",
              nodes.size(), static_cast<long long>(all.total_candidates),
              static_cast<long long>(all.pruned_candidates),
              share(all.pruned_candidates, all.total_candidates),
              static_cast<long long>(all.series_measured), static_cast<long long>(all.series_to_measure),
              1.0 - share(all.series_measured, all.series_to_measure), seconds);
  return 0;
}

}  // namespace
}  // namespace ardel

int main(int argc, char** argv) {
  return ardel::run_or_fail([&] { return ardel::figures(argc, argv); }, "the training series or the tree");
}
