/*
 * Hands the command line to run_tree_svg and returns its exit status.
 */
#include "tree_svg/tree_svg_run.h"

int main(int argc, char** argv) { return ardel::run_tree_svg(argc, argv); }
