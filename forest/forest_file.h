#pragma once

#include <ostream>
#include <vector>

#include "forest/forest.h"

namespace ardel {

// The forest file: a first line "ardel forest 1", then "trees K", then per tree, in order:
//   tree k                      (k = 1..K)
//   sample m i1 ... im          (the training-set indices of its series, from 0, ascending)
//   lengths min max step        (its length grid)
//   view values | differences   (what it read of each series)
//   records R                   (the number of lines that follow)
//   the R lines of its records, exactly as a tree file holds them
// so that the lines after "records R" of any tree are that tree's tree file.
void write_forest(std::ostream& out, const std::vector<GrownTree>& trees);

}  // namespace ardel
