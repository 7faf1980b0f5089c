#include "tree_svg/importance_run.h"

int main(int argc, char** argv) { return ardel::run_importance_svg(argc, argv); }
