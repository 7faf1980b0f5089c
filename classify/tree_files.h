#pragma once

#include <string>
#include <string_view>

#include "forest/forest_reader.h"

namespace ardel {

// A tree file as a forest of one tree that reads the values, or a forest file (`forest_file`
// then true), of one channel or several (of one only for `Channels::one`, the readers refusing
// others); `reader` names the program in the readers' messages, `forest_note` ends the tree
// reader's for a forest file of another first line (see read_tree_file). Ends the program with
// the reader's error line.
ForestModel load_trees(const std::string& name, bool& forest_file, std::string_view reader,
                       std::string_view forest_note = {}, Channels channels = Channels::several);

}  // namespace ardel
