// ardel_forest train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S] [--max-samples=F]
//              [--no-bootstrap] [--max-depth=D] [--threads=T]
//
// Grows K exact shapelet trees of the matrix search, each on its own draw of the series, and
// writes them to train_file_forest.
#include "apps/forest_command.h"
#include "base/memory_reuse.h"
#include "base/version.h"
#include "search_matrix/exhaustive_search.h"

int main(int argc, char** argv) {
  if (ardel::asks_for_version(argc, argv)) {
    ardel::print_version("ardel_forest");
    return 0;
  }
  ardel::keep_freed_memory();
  return ardel::run_forest(argc, argv, ardel::make_exhaustive_search);
}
