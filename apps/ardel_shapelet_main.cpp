/*
 * Runs the shared driver with a learner whose nodes are searched through make_bounded_search.
 */
#include "apps/driver.h"
#include "search_bound/bounded_search.h"

int main(int argc, char** argv) {
  return ardel::run_driver(
      argc, argv,
      {"ardel_shapelet", "every window dot product summed directly, with a gain bound check",
       ardel::make_bounded_search});
}
