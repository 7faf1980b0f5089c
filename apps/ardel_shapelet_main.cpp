/*
 * Grows a tree through the shared run_driver, with the bounded search splitting nodes; a version
 * request is answered first.
 */
#include "apps/driver.h"
#include "base/version.h"
#include "search_bound/bounded_search.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_shapelet");
    return 0;
  }
  return ardel::run_driver(
      argc, argv,
      {"ardel_shapelet", "every window dot product summed directly, with a gain bound check",
       ardel::make_bounded_search});
}
