/*
 * Runs the shared driver with a learner whose nodes are searched through make_exhaustive_search.
 */
#include "apps/driver.h"
#include "search_matrix/exhaustive_search.h"

int main(int argc, char** argv) {
  return ardel::run_driver(
      argc, argv,
      {"ardel_shapelet_matrix", "every window dot product from running sums along diagonals",
       ardel::make_exhaustive_search});
}
