#include "apps/driver.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <fstream>
#include <new>
#include <vector>

#include "core/command_line.h"
#include "core/fatal.h"
#include "core/input_file.h"
#include "core/run_clock.h"
#include "core/training_reader.h"
#include "tree/build_node.h"

namespace ardel {
namespace {

std::vector<Series> read_series(const Arguments& arguments, RunParameters& parameters) {
  std::ifstream in;
  if (!open_input_file(arguments.train_file, in)) fatal_after_key("ERROR : File not Found!!!\n\n");
  ReadResult result = read_training_file(in, arguments.series_count, arguments.class_count,
                                         arguments.train_file, parameters);
  if (!result.error.empty()) fatal(result.error);
  return std::move(result.series);
}

// The run's threads, started before anything is written.
std::unique_ptr<WorkerPool> start_threads(int32_t requested) {
  const int32_t threads =
      requested == 0 ? std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()))
                     : requested;
  try {
    return std::make_unique<WorkerPool>(threads);
  } catch (const std::system_error& failure) {
    fatal("ERROR!!! cannot start " + std::to_string(threads) + " threads: " + failure.what() + "\n");
  }
}

int run(int argc, const char* const* argv, const Learner& learner) {
  if (asks_for_help(argc, argv)) {
    std::fputs(learner_help(learner.name, learner.description).c_str(), stdout);
    return 0;
  }
  Arguments arguments;
  const std::string problem = read_arguments(argc, argv, arguments);
  if (!problem.empty()) fatal(problem);

  RunParameters parameters;
  std::vector<Series> series = read_series(arguments, parameters);
  const double t1 = elapsed_milliseconds();
  parameters.min_length = 10;
  parameters.max_length = parameters.longest_length;
  parameters.step = 10;
  if (arguments.has_max_length) parameters.max_length = arguments.max_length;
  if (arguments.has_min_length) parameters.min_length = arguments.min_length;
  if (arguments.has_step) parameters.step = arguments.step;
  std::printf("maxlen %d minLen %d\n", parameters.longest_length, parameters.shortest_length);

  const std::unique_ptr<WorkerPool> workers = start_threads(arguments.threads);
  TreeFile tree;
  create_tree_file(tree, arguments.train_file + "_tree");
  std::vector<Series*> pointers;
  pointers.reserve(series.size());
  for (Series& s : series) pointers.push_back(&s);
  ProgressLine progress;
  TreeBuild build{parameters, tree.out, tree.name, learner.search_step, *workers, progress};
  // Only the classes that occur can matter: the root gets them renumbered, as every child does;
  // an absent class adds nothing to any entropy or gain, so every figure stays the same.
  const int32_t classes = renumber_classes(pointers.data(), arguments.series_count);
  build_node(build, pointers.data(), arguments.series_count, classes, 1);
  commit_tree_file(tree);

  const double t2 = elapsed_milliseconds();
  std::printf("Total Execution Time : %lf\n\n", (t2 - t1) / 1000);
  return 0;
}

}  // namespace

int run_driver(int argc, const char* const* argv, const Learner& learner) {
  return run_or_fail([&] { return run(argc, argv, learner); }, "the training series or the tree");
}

}  // namespace ardel
