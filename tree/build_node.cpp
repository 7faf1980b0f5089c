#include "tree/build_node.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "core/fatal.h"
#include "core/run_clock.h"
#include "core/split_scoring.h"

namespace ardel {
namespace {

void print_node_report(std::FILE* out, const DistanceLine& best, const NodeCounters& counters,
                       double start_time, double end_time) {
  std::fprintf(out, "Shpelet ID : %d , Start Position : %d , Shapelet Length : %d\n\n", best.series_index,
              best.start, best.length);
  std::fprintf(
      out,
      "Split informationGain : %lf , split position %d , split distance %lf and the separation "
      "gap %lf\n\n",
      best.gain, best.split_position, best.split_distance, best.gap);
  std::fprintf(out, "Total candidates : %lld , ", static_cast<long long>(counters.total_candidates));
  std::fprintf(out, "Number of Pruned candidates : %lld\n\n",
              static_cast<long long>(counters.pruned_candidates));
  std::fprintf(out, "Time for current shapelet : %lf seconds and Bound Computation Time %lf\n\n\n",
              (end_time - start_time) / 1000.0, counters.bound_time);
  std::fprintf(out, "Bhool Count %lld\n\n\n", static_cast<long long>(counters.bound_violations));
}

// The most frequent label class among the node's series, the smallest on a tie.
int32_t majority_label(Series* const* series, int32_t series_count) {
  std::map<int32_t, int64_t> votes;
  for (int32_t k = 0; k < series_count; ++k) votes[series[k]->label_class] += 1;
  int32_t best = 0;
  int64_t most = 0;
  for (const auto& [label, count] : votes)
    if (count > most) {
      best = label;
      most = count;
    }
  return best;
}

void check_written(const TreeBuild& build) {
  // A run that could not save its tree must not look like a success.
  if (!build.tree) raise_fatal("ERROR : cannot write the tree file " + printable_name(build.tree_name) + "\n");
}

void write_leaf_record(TreeBuild& build, int64_t node_number, int32_t label, int32_t size) {
  append_leaf_record(build.tree, node_number, label);
  check_written(build);
  if (build.summaries != nullptr) {
    NodeSummary leaf;
    leaf.node_number = node_number;
    leaf.leaf = true;
    leaf.label_class = label;
    leaf.series_count = size;
    build.summaries->push_back(leaf);
  }
}

// Writes a leaf for one side of the split or grows it as child `child_number`.
void grow_side(TreeBuild& build, Series* const* series, const DistanceLine& best, int32_t first,
               int32_t size, double side_entropy, int32_t label_entry, int64_t child_number) {
  if (side_entropy == 0.0) {
    const int32_t label = series[best.entries[label_entry].series_index]->label_class;
    write_leaf_record(build, child_number, label, size);
    return;
  }
  // The child's series in distance line order.
  std::vector<Series*> side(static_cast<size_t>(size));
  for (int32_t e = 0; e < size; ++e) side[e] = series[best.entries[first + e].series_index];
  const int32_t n = renumber_classes(side.data(), size);
  build_node(build, side.data(), size, n, child_number);
}

}  // namespace

int32_t renumber_classes(Series* const* series, int32_t series_count) {
  std::vector<int32_t> present;
  present.reserve(static_cast<size_t>(series_count));
  for (int32_t k = 0; k < series_count; ++k) present.push_back(series[k]->class_index);
  std::sort(present.begin(), present.end());
  present.erase(std::unique(present.begin(), present.end()), present.end());
  // The present classes become 0..k-1 in the order of their old indices.
  for (int32_t k = 0; k < series_count; ++k)
    series[k]->class_index = static_cast<int32_t>(
        std::lower_bound(present.begin(), present.end(), series[k]->class_index) - present.begin());
  return static_cast<int32_t>(present.size());
}

void build_node(TreeBuild& build, Series* const* series, int32_t series_count,
               int32_t class_count, int64_t node_number) {
  const double start_time = elapsed_milliseconds();
  std::vector<int32_t> class_counts(static_cast<size_t>(class_count), 0);
  for (int32_t k = 0; k < series_count; ++k) class_counts[series[k]->class_index] += 1;

  const DistanceLine working(series_count, class_count, class_counts.data(), build.console);
  if (build.console != nullptr) std::fflush(build.console);  // the node's first line, before its search
  NodeCounters counters;
  std::optional<DistanceLine> found;
  // A single series has no split point, whatever its candidates: no search.
  if (series_count >= 2) {
    // The search state goes before the children are built, so the nodes above the one being
    // built hold none.
    const NodeProgress progress{build.progress, node_number, start_time};
    const std::unique_ptr<NodeSearch> search = build.search_step(
        NodeSearchInput{series, series_count, build.parameters, build.workers, progress,
                        build.distribution});
    found = search->search(working, counters);
  }
  build.progress.clear();
  const double end_time = elapsed_milliseconds();

  // No candidate beat a gain and gap of 0: no shapelet, the node is a leaf.
  if (!found) {
    const int32_t label = majority_label(series, series_count);
    if (build.console != nullptr)
      std::fprintf(build.console, "No split found for node %lld: leaf of class %d\n\n",
                   static_cast<long long>(node_number), label);
    write_leaf_record(build, node_number, label, series_count);
    return;
  }
  DistanceLine& best = *found;
  if (node_number > (std::numeric_limits<int64_t>::max() - 1) / 2) {
    raise_fatal("ERROR!!! the tree is too deep: the children of node " + std::to_string(node_number) +
          " would need node numbers beyond the 64-bit range\n");
  }

  if (build.console != nullptr) {
    print_node_report(build.console, best, counters, start_time, end_time);
    // Each report as it is made, also when standard output is a pipe or a file.
    std::fflush(build.console);
  }
  append_node_record(build.tree, node_number, best, series);
  check_written(build);
  if (build.summaries != nullptr) {
    const Series* source = series[best.series_index];
    build.summaries->push_back(NodeSummary{
        node_number, false, 0, series_count, working.entropy, best.series_index,
        build.first_series != nullptr ? static_cast<int32_t>(source - build.first_series) : -1,
        best.start, best.length, best.gain, best.gap, best.split_distance, best.split_position,
        counters, (end_time - start_time) / 1000.0});
  }
  recompute_at_split(best);

  const int32_t split = best.split_position;
  grow_side(build, series, best, 0, split + 1, best.left_entropy, split, 2 * node_number);
  grow_side(build, series, best, split + 1, series_count - split - 1, best.right_entropy,
            split + 1, 2 * node_number + 1);
}

}  // namespace ardel
