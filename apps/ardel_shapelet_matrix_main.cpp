#include "apps/driver.h"
#include "search_matrix/exhaustive_search.h"

int main(int argc, char** argv) {
  return ardel::run_driver(argc, argv, ardel::make_exhaustive_search);
}
