#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/training_reader.h"
#include "series/shapelet_distance.h"

namespace ardel {

// One record of a tree file.
struct TreeRecord {
  int64_t number = 0;
  bool leaf = false;
  int32_t label_class = 0;      // a leaf's class
  int32_t length = 0;           // an internal node's shapelet length
  double split_distance = 0.0;
  std::vector<double> shapelet;  // the values as stored
  int64_t line = 0;              // 1-based line of the record's first line in the file
  int32_t channel = 0;           // an internal node's: its shapelet's channel, from 0
  ShapeletDistance distance = ShapeletDistance::normalised;  // an internal node's
};

// A tree file read whole and checked: the records in file order, found by node number.
struct TreeModel {
  std::vector<TreeRecord> records;
  std::unordered_map<int64_t, size_t> by_number;
  int32_t channel_count = 1;  // of the series the tree was learned from
  const TreeRecord& node(int64_t number) const { return records[by_number.at(number)]; }
};

struct TreeReadResult {
  TreeModel model;
  std::string error;  // one message line; empty when the file is a well-formed tree
};

// Reads the learners' format: an internal node as its number, shapelet length, split distance
// and shapelet values; a leaf as its number, 0 and its class. The node numbers must form one
// tree rooted at 1: every node but the root has its parent, every internal node both children
// (2a and 2a+1), no number twice. `file_name` only names the file in the message.
//
// The tree of series of several channels starts with the line "ardel channels D" (D at least
// 2), and each internal node's record has the line "channel c" (c from 1 to D) after its
// number. A reader of trees of one channel (`Channels::one`) refuses such a file, naming
// itself as `reader` in the message, rather than route series by the wrong channel. A node's
// record may then hold the line "distance raw" (or "distance normalised", the distance of a
// record without the line) before its shapelet length.
//
// Given `forest_note`, a forest file ("ardel forest 1" first) is refused as one, the note
// (what the reader takes instead) ending the message; without it, its first line is bad.
//
// `first_line` is the number in the file of the stream's first line (a tree's records inside a
// forest file), so that the messages and the records' lines are lines of the file.
TreeReadResult read_tree_file(std::istream& in, std::string_view file_name, Channels channels = Channels::one,
                              std::string_view reader = "this program", std::string_view forest_note = {},
                              int64_t first_line = 1);

// The error for the first leaf whose class is not below `class_count`, naming its line; empty
// when every leaf's class is one of the C classes.
std::string check_leaf_classes(const TreeModel& model, std::string_view file_name,
                               int32_t class_count);

// A tree file read and checked (by default a tree of one channel, `reader` naming the program
// that refuses others, `forest_note` ending the message for a forest file); ends the program
// with its one message when it cannot be had.
TreeModel load_tree(const std::string& name, std::string_view reader, Channels channels = Channels::one,
                    std::string_view forest_note = {});

}  // namespace ardel
