/*
 * Passes the command line, the program's texts and the exhaustive search factory to the shared MPI
 * driver.
 */
#include "mpi/mpi_driver.h"
#include "search_matrix/exhaustive_search.h"

int main(int argc, char** argv) {
  return ardel::run_mpi_driver(
      argc, argv,
      {"ardel_shapelet_matrix_mpi",
       "every window dot product from running sums along diagonals, over MPI processes",
       ardel::make_exhaustive_search});
}
