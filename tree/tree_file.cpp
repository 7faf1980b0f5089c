#include "tree/tree_file.h"

#include "core/fatal.h"

namespace ardel {
namespace {

// A run that could not save its tree must not look like a success.
void check_written(const TreeFile& tree) {
  if (!tree.out) fatal("ERROR : cannot write the tree file " + printable_name(tree.name) + "\n");
}

}  // namespace

void create_tree_file(TreeFile& tree, const std::string& name) {
  tree.name = name;
  tree.out.open(name, std::ios::out | std::ios::trunc);
  if (!tree.out) fatal("ERROR : cannot create the tree file " + printable_name(name) + "\n");
}

void append_node_record(TreeFile& tree, int64_t node_number, const DistanceLine& best,
                        Series* const* series) {
  const Series& source = *series[best.series_index];
  std::ostream& out = tree.out;
  out << node_number << std::endl;
  out << best.length << std::endl;
  out << best.split_distance << std::endl;
  for (int32_t t = 0; t < best.length; ++t) out << source.values[best.start + t] << ' ';
  out << std::endl;
  check_written(tree);
}

void append_leaf_record(TreeFile& tree, int64_t node_number, int32_t label_class) {
  std::ostream& out = tree.out;
  out << node_number << std::endl;
  out << "0" << std::endl;
  out << label_class << std::endl;
  check_written(tree);
}

}  // namespace ardel
