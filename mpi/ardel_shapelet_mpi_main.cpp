/*
 * Passes the command line, the program's texts and the bounded search factory to the shared MPI
 * driver.
 */
#include "mpi/mpi_driver.h"
#include "search_bound/bounded_search.h"

int main(int argc, char** argv) {
  return ardel::run_mpi_driver(
      argc, argv,
      {"ardel_shapelet_mpi",
       "every window dot product summed directly, with a gain bound check, over MPI processes",
       ardel::make_bounded_search});
}
