/*
 * Carries a single-tree learner from command line to saved tree, and lends its input reading and
 * thread start to the forest program. A run reads arguments and series into a LearnerInput, starts
 * the workers, then grows the tree into a file that is committed at the end. The Learner passed in
 * supplies the search step, so the rest is the same for each search. Failures are raised as fatal
 * errors, which run_driver leaves to run_or_fail.
 */
#include "apps/driver.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <thread>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/memory_reuse.h"
#include "base/run_clock.h"
#include "input/command_line.h"
#include "input/input_file.h"
#include "input/training_reader.h"
#include "tree/build_node.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

// Both failures end in raise_fatal, so a result that is returned carries no error. The open
// failure is marked Reason::said because say_cannot_read has already told why on standard error.
ReadResult read_series(std::string_view program, const Arguments& arguments, Channels channels) {
  std::ifstream in;
  if (!open_input_file(arguments.train_file, in)) {
    say_cannot_read(arguments.train_file);
    raise_fatal("ERROR : File not Found!!!\n\n", true, Reason::said);
  }
  ReadResult result = read_training_file(in, arguments.series_count, arguments.class_count, arguments.train_file,
                                         "training file", channels);
  if (!result.error.empty()) raise_fatal(result.error);
  warn_of_shared_classes(program, arguments.train_file, result, arguments.class_count);
  return result;
}

int run(int argc, const char* const* argv, const Learner& learner) {
  if (const std::string help = help_if_asked(argc, argv, learner); !help.empty()) {
    std::fputs(help.c_str(), stdout);
    return 0;
  }
  LearnerInput input = read_learner_input(learner.name, argc, argv, kDefaultStep, Channels::several);
  // Taken after the input is read, so the total covers thread start and tree growth but not
  // reading; 2500 ms prints as 2.5 seconds.
  const double t1 = elapsed_milliseconds();
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  learn_tree(input, learner, *workers, nullptr, true);
  const double t2 = elapsed_milliseconds();
  std::printf("Total Execution Time : %lf\n\n", (t2 - t1) / 1000);
  std::fflush(stdout);
  tell("wrote the tree to " + printable_name(input.tree_name));
  return 0;
}

}  // namespace

std::string help_if_asked(int argc, const char* const* argv, const Learner& learner) {
  if (!asks_for_help(argc, argv)) return {};
  return learner_help(learner.name, learner.description);
}

LearnerInput read_learner_input(std::string_view program, int argc, const char* const* argv,
                                int32_t default_step, Channels channels, const std::string& usage) {
  Arguments arguments;
  const std::string problem = read_arguments(argc, argv, arguments);
  if (is_usage_error(problem)) {
    const std::string said = usage.empty() ? learner_usage(invoked_name()) : usage;
    std::fputs(said.c_str(), stderr);
    std::fflush(stderr);
  }
  // The usage alone says why a line too short fails.
  if (!problem.empty()) raise_fatal(problem, false, problem == kTooFewArguments ? Reason::said : Reason::unsaid);

  LearnerInput input;
  ReadResult read = read_series(program, arguments, channels);
  input.series = std::move(read.series);
  input.other_channels = std::move(read.other_channels);
  input.word_classes = std::move(read.word_classes);
  // Measured on input.series, so it has to follow the move out of `read`.
  const LengthRange range = length_range(input.series);
  LengthGrid& grid = input.lengths;
  grid.min_length = arguments.has_min_length ? arguments.min_length : kDefaultMinLength;
  grid.max_length = arguments.has_max_length ? arguments.max_length : range.longest;
  grid.step = arguments.has_step ? arguments.step : default_step;
  // Prints the range found in the data, not the grid: series of 50 to 80 values with a maxln of 30
  // print "maxlen 80 minLen 50", while grid.max_length is 30.
  std::printf("maxlen %d minLen %d\n", range.longest, range.shortest);
  input.threads = arguments.threads;
  input.max_depth = arguments.max_depth;
  input.distances.distance = arguments.distance;
  if (arguments.both_distances) input.distances.mix = DistanceMix::both;
  // forest_file_name cuts this five-character ending off again, so the two must change together.
  input.tree_name = arguments.train_file + "_tree";
  return input;
}

int32_t resolved_threads(int32_t requested) { return requested == 0 ? usable_cores() : requested; }

std::unique_ptr<WorkerPool> start_threads(int32_t requested) {
  const int32_t threads = resolved_threads(requested);
  try {
    return std::make_unique<WorkerPool>(threads);
  } catch (const std::system_error& failure) {
    raise_fatal("ERROR!!! cannot start " + std::to_string(threads) + " threads: " + failure.what() + "\n");
  }
}

namespace {

// What the learner's tree is grown from and with.
TreeGrowth growth_of(const LearnerInput& input, const Learner& learner, const Distribution* distribution) {
  // The growth keeps a pointer to input.other_channels and the caller's distribution pointer, so
  // both must outlive the build that uses it.
  TreeGrowth growth{input.lengths, learner.search_step};
  growth.max_depth = input.max_depth;
  growth.group_threads = input.group_threads;
  growth.other_channels = &input.other_channels;
  growth.distances = input.distances;
  growth.distribution = distribution;
  return growth;
}

}  // namespace

void learn_tree(const LearnerInput& input, const Learner& learner, WorkerPool& workers,
               const Distribution* distribution, bool writes) {
  // A silent process grows from the same growth settings as the writing one; just its output
  // differs, going to a buffer that drops it and a progress line that is switched off. No tree
  // file is created.
  if (!writes) {
    Discard discard;
    std::ostream nowhere(&discard);
    ProgressLine silent(false);
    TreeBuild build{growth_of(input, learner, distribution), {nowhere, input.tree_name, silent, nullptr}, workers};
    grow_tree(build, input.series);
    return;
  }
  TreeFile tree;
  create_tree_file(tree, input.tree_name, input.word_classes);
  // The first channel lives in input.series, hence the one added: two other channels are written
  // as 3. A single-channel file gets no such line.
  if (!input.other_channels.empty())
    append_channels_line(tree.out, static_cast<int32_t>(input.other_channels.size()) + 1);
  ProgressLine progress;
  TreeBuild build{growth_of(input, learner, distribution), {tree.out, tree.name, progress, stdout}, workers};
  grow_tree(build, input.series);
  commit_tree_file(tree);
}

int run_driver(int argc, const char* const* argv, const Learner& learner) {
  return_large_blocks();
  return run_or_fail([&] { return run(argc, argv, learner); }, "the training series or the tree");
}

}  // namespace ardel
