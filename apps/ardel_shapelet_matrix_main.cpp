/*
 * Grows a tree through the shared run_driver, with the exhaustive search splitting nodes; a
 * version request is answered first.
 */
#include "apps/driver.h"
#include "base/version.h"
#include "search_matrix/exhaustive_search.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_shapelet_matrix");
    return 0;
  }
  return ardel::run_driver(
      argc, argv,
      {"ardel_shapelet_matrix", "every window dot product from running sums along diagonals",
       ardel::make_exhaustive_search});
}
