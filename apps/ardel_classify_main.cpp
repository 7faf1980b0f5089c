/*
 * Answers a version request with status 0, else returns run_classify's status.
 */
#include "base/version.h"
#include "classify/classify_run.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_classify");
    return 0;
  }
  return ardel::run_classify(argc, argv);
}
