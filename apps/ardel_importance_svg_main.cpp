/*
 * Answers a version request with status 0, else returns run_importance_svg's status.
 */
#include "base/version.h"
#include "tree_svg/importance_run.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_importance_svg");
    return 0;
  }
  return ardel::run_importance_svg(argc, argv);
}
