#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "series/series.h"
#include "series/shapelet_distance.h"
#include "split/distance_line.h"

namespace ardel {

// What a file is called in its messages: a learner's tree file says "tree file" and no more, as
// the learners always have; a forest's says "forest file" and the system's reason, and so does
// ardel_classify's "predictions file", which has no labels file beside it.
enum class FileKind { tree, forest, predictions };

// The tree file of a run, and the labels file that goes with it. The new tree is written to a
// temporary file beside the one it replaces and renamed over it only when the run completes,
// so a run that is interrupted or fails leaves the earlier tree as it was; its labels file is
// put in place in the same step, so that the two files always come from one run. A tree file
// that is not a regular file (a device, a link to one) is written in place, as there is
// nothing to rename over.
struct TreeFile {
  std::string name;       // as given; messages name it
  std::string target;     // what is replaced: the name, or the regular file a link leads to
  std::string temporary;  // where the records go; empty when written in place
  std::ofstream out;      // every line flushed at its end
  bool watched = false;   // the signals remove the temporary files: until renamed or given up
  FileKind kind = FileKind::tree;
  std::string labels_name;                // the labels file beside `name`
  std::vector<std::string> word_classes;  // its words; none: an earlier labels file is removed
  std::string labels_temporary;           // the new labels file while it is put in place

  TreeFile() = default;
  TreeFile(const TreeFile&) = delete;
  TreeFile& operator=(const TreeFile&) = delete;
  // A tree file the run leaves unsaved (a failure unwinding past it) is given up here, before
  // that failure is reported: its temporary files are removed and the signals take their
  // default course, so that a signal after the report (mpirun's SIGTERM to the last processes
  // of a failed run) adds no second message.
  ~TreeFile();
};

// Opens the temporary file (or the file itself) and makes SIGINT, SIGTERM and SIGHUP remove it
// and say so, and SIGPIPE (standard output a pipe with no reader) remove it quietly, each
// ending the run with status 128 + the signal; after the rename, or once the file is given up
// (a failure to write it, or any failure that leaves it unsaved), they take their default
// course. Fatal, "cannot create the tree file", when that cannot be done. `word_classes` are
// the words of the labels file to write with it (see labels_file_name); a labels file that
// cannot have its name (one too long for the file system, a folder's) is fatal first, "cannot
// write the labels file", before any file is touched.
void create_tree_file(TreeFile& tree, const std::string& name, const std::vector<std::string>& word_classes = {},
                      FileKind kind = FileKind::tree);

// Flushes and syncs the records, writes and syncs the labels file beside, and puts both in
// place; a failure leaves the earlier tree and labels files as they were. Fatal, "cannot write
// the tree file" or "cannot write the labels file", when that fails. A signal that comes while
// the two are put in place takes its course once they are.
void commit_tree_file(TreeFile& tree);

// The failure to write the tree file's records (found by whoever writes them), reported as
// commit_tree_file reports it; the file is given up. The reason is errno's, when it has one.
[[noreturn]] void cannot_write_tree_file(TreeFile& tree);

// The file beside a tree (or forest) file that names its classes when they are words: a first
// line "ardel labels 1", then class k's label on line k + 2. With no words (numeric labels,
// which are their own classes) there is none, and an earlier one is removed, so that it never
// speaks for another tree.
std::string labels_file_name(const std::string& tree_name);

// The first line of the tree file of a training set of several channels: "ardel channels D"
// (a univariate tree file has no such line).
void append_channels_line(std::ostream& out, int32_t channel_count);

// No channel: the record of a univariate tree.
inline constexpr int32_t kNoChannel = -1;

// Node number, shapelet length, split distance, then the shapelet's values each followed by
// one blank; doubles in the stream's default six-significant-digit form. Every line flushed.
// A shapelet of channel `channel` (from 0) of a training set of several channels has the line
// "channel c" (c from 1) after the node number; `series` are then the node's series in that
// channel. A shapelet of the raw distance has the line "distance raw" after those (one of the
// normalised distance has none, as every tree had before there were two).
void append_node_record(std::ostream& out, int64_t node_number, const DistanceLine& best,
                        const Series* const* series, int32_t channel = kNoChannel,
                        ShapeletDistance distance = ShapeletDistance::normalised);

// Node number, "0", and the class from the label of the leaf's series.
void append_leaf_record(std::ostream& out, int64_t node_number, int32_t label_class);

}  // namespace ardel
