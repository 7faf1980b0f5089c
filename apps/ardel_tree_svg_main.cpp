/*
 * Answers a version request with status 0, else returns run_tree_svg's status.
 */
#include "base/version.h"
#include "tree_svg/tree_svg_run.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_tree_svg");
    return 0;
  }
  return ardel::run_tree_svg(argc, argv);
}
