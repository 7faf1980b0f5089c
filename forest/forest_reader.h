#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "series/length_grid.h"
#include "series/series_view.h"
#include "tree/distance_passes.h"
#include "tree/tree_reader.h"

namespace ardel {

// A forest file read back (see forest_file.h): each tree's view and its records, and what else
// it was grown with, so that it can be grown again alone.
struct ForestModel {
  struct Tree {
    SeriesView view = SeriesView::values;
    Dilation dilation;
    TreeModel model;
    std::vector<int32_t> sample;  // training-set indices
    LengthGrid lengths;
    double candidate_fraction = 1.0;
    uint64_t candidate_seed = 0;
    DistanceChoice distances;  // how its nodes chose their distances (each record names its own)
  };
  std::vector<Tree> trees;
  int32_t channel_count = 1;  // of the cases every tree reads
};

// Whether a file's text is a forest file: its first line is "ardel forest 1". The first
// kForestHeadBytes bytes of a file tell.
inline constexpr size_t kForestHeadBytes = 15;
bool is_forest(std::string_view text);

// Reads a forest file's text into `forest`; the one message line of the first problem (naming
// the file, and the tree for a problem in its records), empty when the forest is well formed.
// A forest of several channels ("channels D" after the first line, every tree a tree of D
// channels) is refused by a reader of forests of one channel (`Channels::one`), naming itself
// as `reader` in the message.
std::string read_forest(const std::string& text, std::string_view file_name, ForestModel& forest,
                        Channels channels = Channels::one, std::string_view reader = "this program");

}  // namespace ardel
