/*
 * Loads the tree and the series that a run over a learned tree needs. Both loaders open their file
 * through open_input, hand the stream to a reader and turn an error text in the reader's result
 * into a fatal exit, so returning means the reader reported no error.
 */
#include "classify/inputs.h"

#include <fstream>

#include "apps/arguments.h"
#include "core/fatal.h"
#include "core/input_file.h"
#include "core/training_reader.h"

namespace ardel {
namespace {

std::ifstream open_input(const std::string& name, const char* what) {
  std::ifstream in;
  if (!open_input_file(name, in)) fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n");
  return in;
}

}  // namespace

TreeModel load_tree(const std::string& name) {
  std::ifstream in = open_input(name, "tree file");
  TreeReadResult tree = read_tree_file(in, name);
  if (!tree.error.empty()) fatal(tree.error);
  return std::move(tree.model);
}

std::vector<Series> load_series(const std::string& name, const char* count, const char* classes) {
  const int32_t series_count = read_integer(count);
  const int32_t class_count = read_integer(classes);
  // Both counts are checked before the file is opened, so class_count is positive by the time
  // labels are reduced modulo it.
  if (series_count < 1) fatal("ERROR!!! N must be at least 1, not " + std::to_string(series_count) + "\n");
  if (class_count < 1) fatal("ERROR!!! C must be at least 1, not " + std::to_string(class_count) + "\n");
  std::ifstream in = open_input(name, "test file");
  RunParameters lengths;
  ReadResult test = read_training_file(in, series_count, class_count, name, lengths);
  if (!test.error.empty()) fatal(test.error);
  return std::move(test.series);
}

}  // namespace ardel
