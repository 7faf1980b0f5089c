#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "core/distance_line.h"
#include "core/series.h"

namespace ardel {

// The tree file, open for the whole run; records are appended in pre-order and every line
// is flushed at its end, so a run that stops early keeps every line written so far.
struct TreeFile {
  std::string name;
  std::ofstream out;
};

// Creates the file empty (or empties it). Fatal when it cannot be created.
void create_tree_file(TreeFile& tree, const std::string& name);

// Node number, shapelet length, split distance, then the shapelet's values each followed by
// one blank; doubles in the stream's default six-significant-digit form.
void append_node_record(TreeFile& tree, int64_t node_number, const DistanceLine& best,
                        Series* const* series);

// Node number, "0", and the class from the label of the leaf's series.
void append_leaf_record(TreeFile& tree, int64_t node_number, int32_t label_class);

}  // namespace ardel
