#pragma once

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "base/worker_pool.h"
#include "series/length_grid.h"
#include "input/training_reader.h"
#include "series/series.h"
#include "tree/channel_search.h"
#include "tree/distance_passes.h"
#include "tree/distribution.h"
#include "tree/search_step.h"

namespace ardel {

// What tells the two learners apart.
// A stream buffer that takes what it is given and keeps none of it: the tree file of a run
// that writes none (the processes that do not write, the benchmark's figures).
class Discard final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

struct Learner {
  std::string_view name;         // the program's name, as its help text shows it
  std::string_view description;  // how it searches a node, for the help text
  SearchStep search_step;
};

// A run's input, read and checked: what every process of a run needs.
struct LearnerInput {
  LengthGrid lengths;
  int32_t threads = 1;  // as asked for: 0 is every core
  // The threads the search's groups are sized for (see NodeSearchInput); 0: the run's own.
  int32_t group_threads = 0;
  int32_t max_depth = -1;  // no leaf deeper; -1: no limit
  DistanceChoice distances;  // of every node
  std::string tree_name;
  std::vector<Series> series;
  OtherChannels other_channels;  // a .ts file of several channels: its channels after the first
  std::vector<std::string> word_classes;  // a .ts file's word labels, by class; else empty
};

// The help text when the arguments ask for it, else empty.
std::string help_if_asked(int argc, const char* const* argv, const Learner& learner);

// Reads the arguments and the training file, and prints the lengths line; a problem raises
// the FatalError of its one message, and labels that C made one class are said on standard
// error in `program`'s name. Without a stepsize the grid takes `default_step`; `channels`
// says whether a .ts file of several channels is taken. A line too short or too long, or an
// unknown option, says `usage` (by default the learner's usage line) on standard error
// besides; a training file that cannot be read, why.
LearnerInput read_learner_input(std::string_view program, int argc, const char* const* argv,
                                int32_t default_step = kDefaultStep, Channels channels = Channels::one,
                                const std::string& usage = {});

// The threads a run asked for `requested` (0: every core it may run on) starts.
int32_t resolved_threads(int32_t requested);

// The run's threads, started before anything is written; a failure raises a FatalError.
std::unique_ptr<WorkerPool> start_threads(int32_t requested);

// Grows the tree of `input`. The process that `writes` prints the reports and saves the tree
// file; the others (several processes searching together) build the same nodes silently.
void learn_tree(const LearnerInput& input, const Learner& learner, WorkerPool& workers,
               const Distribution* distribution, bool writes);

// The whole run of either program: arguments, training file, tree file, the tree, the total
// time. Returns the exit status of a completed run; every failure ends the program with 1.
int run_driver(int argc, const char* const* argv, const Learner& learner);

}  // namespace ardel
