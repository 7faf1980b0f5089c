#pragma once

#include "apps/driver.h"

namespace ardel {

// The whole run of either learner over the processes of MPI_COMM_WORLD: rank 0 reads the
// arguments and the training file and hands the series to the others; all search every node
// together; rank 0 alone prints and writes the tree file. A failure on any process ends every
// process with status 1 and rank 0 printing its one message.
int run_mpi_driver(int argc, char** argv, const Learner& learner);

}  // namespace ardel
