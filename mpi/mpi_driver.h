#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "apps/driver.h"
#include "mpi/mpi_distribution.h"

namespace ardel {

// An MPI program's run over the processes of MPI_COMM_WORLD: rank 0 prints `help` when asked
// for it, and "<program> <version>" for --version; otherwise every process runs `body`. A
// FatalError, or memory running out (the message `no_memory`), on any process ends every process with status 1 and rank 0 reporting the one
// message of the lowest failed rank as fatal does (on standard output, and on standard error).
int run_mpi_program(int argc, char** argv, std::string_view program, const std::string& help,
                    const std::string& no_memory, const std::function<void(int, char**, const MpiDistribution&)>& body);

// The whole run of either learner over the processes of MPI_COMM_WORLD: rank 0 reads the
// arguments and the training file and hands the series to the others; all search every node
// together; rank 0 alone prints and writes the tree file. A failure on any process ends every
// process with status 1 and rank 0 printing its one message.
int run_mpi_driver(int argc, char** argv, const Learner& learner);

}  // namespace ardel
