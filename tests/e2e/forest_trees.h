#pragma once

#include <string>
#include <vector>

namespace ardel::test {

// A forest file's trees as the tests take them apart: each tree's view line (after "view ")
// and its records, which are a tree file of their own.
struct ForestTrees {
  std::vector<std::string> views;
  std::vector<std::string> records;
};
ForestTrees forest_trees(const std::string& forest_file);

// The training-file text of the series of `file` as a tree of `view` (a forest file's view:
// "values" or "differences", then " dilation E phase F") reads them, each value written exactly.
std::string file_in_view(const std::string& file, const std::string& view);

}  // namespace ardel::test
