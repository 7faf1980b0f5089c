#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "forest/forest.h"

namespace ardel {

// The forest file: a first line "ardel forest 1", then (a forest of cases of D channels, D at
// least 2) "channels D", then "trees K", then per tree, in order:
//   tree k                      (k = 1..K)
//   sample m i1 ... im          (the training-set indices of its series, from 0, ascending)
//   lengths min max step        (its length grid)
//   view values | differences   (what it read of each series, of every channel; then
//                               " dilation E phase F" for a thinned view)
//   candidates F seed S         (when its nodes searched a draw of their candidates)
//   records R                   (the number of lines that follow)
//   the R lines of its records, exactly as a tree file holds them
// so that the lines after "records R" of any tree are that tree's tree file (of D channels:
// "ardel channels D" first, each node's channel in its record). `channel_count` is 1 for a
// forest of one channel, whose file has no "channels" line.
void write_forest(std::ostream& out, const std::vector<GrownTree>& trees, int32_t channel_count = 1);
// The same in two steps: the lines up to "trees K", which a program writes before the trees grow
// (a file that cannot be written fails the run at once), then the trees.
void write_forest_head(std::ostream& out, size_t tree_count, int32_t channel_count = 1);
void write_forest_trees(std::ostream& out, const std::vector<GrownTree>& trees);

}  // namespace ardel
