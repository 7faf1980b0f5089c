/*
 * Hands the command line to run_classify and returns its exit status.
 */
#include "classify/classify_run.h"

int main(int argc, char** argv) { return ardel::run_classify(argc, argv); }
