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
    View view;
    TreeModel model;
    std::vector<int32_t> sample;  // training-set indices
    LengthGrid lengths;
    double candidate_fraction = 1.0;
    uint64_t candidate_seed = 0;
    DistanceChoice distances;  // how its nodes chose their distances (each record names its own)
    std::string records;       // the lines of its records as the file holds them, each ending in
                               // "\n" (a carriage return before it dropped)
    int64_t records_line = 0;  // the file's line of the first
  };
  std::vector<Tree> trees;
  int32_t channel_count = 1;  // of the cases every tree reads
};

// Whether a file's text is a forest file: its first line is "ardel forest 1" (with a line feed
// or a carriage return and a line feed after it). The first kForestHeadBytes bytes of a file
// tell.
inline constexpr size_t kForestHeadBytes = 15;
bool is_forest(std::string_view text);

// Reads a forest file's text into `forest`; the one message line of the first problem (naming
// the file, and the tree for a problem in its records), empty when the forest is well formed.
// Its words may stand on any lines, blank lines between them, but for the view, which is the
// rest of its line, and the records, which are the R lines after "records R"; every line ends
// in a line feed, or a carriage return and a line feed. A sample index beyond 32 bits, or a
// thinned view whose shapelets span more values than a series holds, is refused at its line;
// lines in the messages are lines of the file. A forest of several channels ("channels D" after
// the first line, every tree a tree of D channels) is refused by a reader of forests of one
// channel (`Channels::one`), naming itself as `reader` in the message.
std::string read_forest(const std::string& text, std::string_view file_name, ForestModel& forest,
                        Channels channels = Channels::one, std::string_view reader = "this program");

// The error for the first leaf of the forest whose class is not below `class_count`, naming its
// tree and its line of the file; empty when every leaf's class is one of the C classes.
std::string check_forest_leaf_classes(const ForestModel& forest, std::string_view file_name, int32_t class_count);

// The tree's records with the class c of each leaf written as classes[c] (every leaf's class
// below classes.size()), every other line as it stands.
std::string relabelled_records(const ForestModel::Tree& tree, const std::vector<int32_t>& classes);

}  // namespace ardel
