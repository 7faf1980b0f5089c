#include "mpi/mpi_driver.h"

#include <mpi.h>

#include <cstdio>
#include <new>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "base/memory_reuse.h"
#include "base/run_clock.h"
#include "base/version.h"
#include "input/command_line.h"
#include "mpi/mpi_distribution.h"

namespace ardel {
namespace {

constexpr const char* kNoMemory = "ERROR!!! Memory can't be allocated for the training series or the tree\n";

// What rank 0 reads besides the series, handed to every process as one record.
struct RunSettings {
  LengthGrid lengths;
  int32_t threads = 1;
  // Rank 0's threads as started: every process sizes the groups whose bests it exchanges by
  // them, while it starts `threads` of its own (0: one per core it may run on).
  int32_t group_threads = 1;
  int32_t max_depth = -1;
  int32_t channel_count = 1;  // of every case of the training set
  DistanceChoice distances;
};

void share_input(const MpiDistribution& processes, LearnerInput& input) {
  RunSettings settings{input.lengths, input.threads, resolved_threads(input.threads), input.max_depth,
                       static_cast<int32_t>(input.other_channels.size()) + 1, input.distances};
  processes.broadcast_input(input.series, settings);
  input.lengths = settings.lengths;
  input.threads = settings.threads;
  input.group_threads = settings.group_threads;
  input.max_depth = settings.max_depth;
  input.distances = settings.distances;
  processes.broadcast_other_channels(input.other_channels, settings.channel_count);
}

void run(int argc, char** argv, const Learner& learner, const MpiDistribution& processes) {
  const bool writes = processes.rank() == 0;
  LearnerInput input;
  double t1 = 0.0;
  if (writes) {
    input = read_learner_input(learner.name, argc, argv, kDefaultStep, Channels::several);
    t1 = elapsed_milliseconds();
  }
  share_input(processes, input);
  const std::unique_ptr<WorkerPool> workers = start_threads(input.threads);
  processes.check_in();  // every process has its threads
  learn_tree(input, learner, *workers, &processes, writes);
  processes.check_in();  // the tree file is saved
  if (writes) {
    const double t2 = elapsed_milliseconds();
    std::printf("Total Execution Time : %lf\n\n", (t2 - t1) / 1000);
    std::fflush(stdout);
    tell("wrote the tree to " + printable_name(input.tree_name));
  }
}

}  // namespace

int run_mpi_program(int argc, char** argv, std::string_view program, const std::string& help,
                    const std::string& no_memory,
                    const std::function<void(int, char**, const MpiDistribution&)>& body) {
  int provided = 0;
  // Only the main thread exchanges; the search threads never do.
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  const MpiDistribution processes(MPI_COMM_WORLD);
  if (asks_for_version(argc, argv)) {
    if (processes.rank() == 0) print_version(program);
    MPI_Finalize();
    return 0;
  }
  if (asks_for_help(argc, argv)) {
    if (processes.rank() == 0) std::fputs(help.c_str(), stdout);
    MPI_Finalize();
    return 0;
  }
  std::string message;
  bool wait_for_key = false;
  // Whether this process said the reason of its own failure on standard error already; only
  // rank 0 says any, and its failure is the one reported when it has one.
  Reason reason = Reason::unsaid;
  try {
    try {
      body(argc, argv, processes);
    } catch (const FatalError& failure) {
      reason = failure.reason();
      processes.fail(failure.what(), failure.wait_for_key());
    } catch (const std::bad_alloc&) {
      processes.fail(no_memory, false);
    }
  } catch (const PeerFailure& failure) {
    message = failure.what();
    wait_for_key = failure.wait_for_key();
  }
  // Rank 0's message is written before any process can end with status 1: mpirun ends the
  // job at the first such end, and what rank 0 had not written yet would be lost.
  if (!message.empty() && processes.rank() == 0) report_failure(message, reason);
  std::fflush(stdout);
  MPI_Barrier(MPI_COMM_WORLD);
  MPI_Finalize();
  if (message.empty()) return 0;
  if (processes.rank() == 0 && wait_for_key) fatal_after_key("");
  return 1;
}

int run_mpi_driver(int argc, char** argv, const Learner& learner) {
  return_large_blocks();
  return run_mpi_program(argc, argv, learner.name, learner_help(learner.name, learner.description), kNoMemory,
                         [&](int count, char** words, const MpiDistribution& processes) {
                           run(count, words, learner, processes);
                         });
}

}  // namespace ardel
