#include "tree/build_node.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "base/draws.h"
#include "base/fatal.h"
#include "base/run_clock.h"
#include "split/split_scoring.h"

namespace ardel {
namespace {

// `channel` from 0, or kNoChannel for a training set of one channel.
void print_node_report(std::FILE* out, const DistanceLine& best, const NodeCounters& counters,
                       double start_time, double end_time, int32_t channel, ShapeletDistance distance) {
  std::fprintf(out, "Shpelet ID : %d , Start Position : %d , Shapelet Length : %d", best.candidate.series_index,
               best.candidate.start, best.candidate.length);
  if (channel != kNoChannel) std::fprintf(out, " , Channel : %d", channel + 1);
  // The classic distance goes unnamed, as it always went.
  if (distance == ShapeletDistance::raw) std::fprintf(out, " , Distance : raw");
  std::fprintf(out, "\n\n");
  std::fprintf(
      out,
      "Split informationGain : %lf , split position %d , split distance %lf and the separation "
      "gap %lf\n\n",
      best.split.gain, best.split.position, best.split.distance, best.split.gap);
  std::fprintf(out, "Total candidates : %lld , ", static_cast<long long>(counters.total_candidates));
  std::fprintf(out, "Number of Pruned candidates : %lld\n\n",
              static_cast<long long>(counters.pruned_candidates));
  std::fprintf(out, "Time for current shapelet : %lf seconds and Bound Computation Time %lf\n\n\n",
              (end_time - start_time) / 1000.0, counters.bound_time);
  std::fprintf(out, "Bhool Count %lld\n\n\n", static_cast<long long>(counters.bound_violations));
}

// The most frequent label class among the node's series, the smallest on a tie.
int32_t majority_label(const Series* const* series, int32_t series_count) {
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
  if (!build.output.tree) raise_fatal("ERROR : cannot write the tree file " + printable_name(build.output.tree_name) + "\n");
}

// The series of one side of the split, entries first .. first + size - 1, in distance line order.
std::vector<const Series*> side_series(const Series* const* series, const DistanceLine& best, int32_t first,
                                       int32_t size) {
  std::vector<const Series*> side(static_cast<size_t>(size));
  for (int32_t e = 0; e < size; ++e) side[e] = series[best.entries[first + e].series_index];
  return side;
}

// A leaf of the `size` series series[0 .. size-1], read only for the summaries.
void write_leaf_record(TreeBuild& build, int64_t node_number, int32_t label, int32_t size,
                       const Series* const* series) {
  append_leaf_record(build.output.tree, node_number, label);
  check_written(build);
  if (build.output.summaries != nullptr) {
    NodeSummary leaf;
    leaf.node_number = node_number;
    leaf.leaf = true;
    leaf.label_class = label;
    leaf.series_count = size;
    std::map<int32_t, int32_t> counts;
    for (int32_t k = 0; k < size; ++k) {
      counts[series[k]->label_class] += 1;
      leaf.leaf_series.push_back(series[k]->index);
    }
    leaf.leaf_classes.assign(counts.begin(), counts.end());
    build.output.summaries->push_back(leaf);
  }
}

// Writes a leaf for one side of the split or grows it as child `child_number`.
void grow_side(TreeBuild& build, const Series* const* series, const DistanceLine& best, int32_t first,
               int32_t size, double side_entropy, int32_t label_entry, int64_t child_number) {
  if (side_entropy == 0.0) {
    const int32_t label = series[best.entries[label_entry].series_index]->label_class;
    // The side's series are gathered only for a caller that keeps the figures.
    const std::vector<const Series*> side =
        build.output.summaries != nullptr ? side_series(series, best, first, size) : std::vector<const Series*>{};
    write_leaf_record(build, child_number, label, size, side.data());
    return;
  }
  build_node(build, node_set(side_series(series, best, first, size)), child_number);
}

// Reports written to memory, to be copied out after those that come before them.
class HeldReports {
 public:
  HeldReports() : file_(open_memstream(&text_, &size_)) {}
  ~HeldReports() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(text_);
  }
  HeldReports(const HeldReports&) = delete;
  HeldReports& operator=(const HeldReports&) = delete;
  std::FILE* file() const { return file_; }
  void copy_to(std::FILE* out) {
    std::fclose(file_);
    file_ = nullptr;
    std::fwrite(text_, 1, size_, out);
    std::fflush(out);
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

// Whether a node's two sides may grow at once: on a pool of several threads, and not among
// processes (they search every node together, in one order, from one thread each).
bool sides_at_once(const TreeBuild& build) { return build.workers.size() > 1 && build.growth.distribution == nullptr; }

// Both sides grown as children: the higher one a task of the pool, that a free thread takes
// while this thread grows the lower one (or that this thread grows next, when no thread took
// it), its reports, records and summaries kept apart and written after the lower side's, as
// one thread writes them. A node's search finds the same candidate on any number of threads,
// so the tree and every report are the same. False, with nothing grown, when the reports
// cannot be held.
bool grow_sides_at_once(TreeBuild& build, const Series* const* series, const DistanceLine& best,
                        int32_t series_count, int64_t node_number) {
  const int32_t lower_size = best.split.position + 1;
  const int32_t higher_size = series_count - lower_size;
  HeldReports reports;
  if (build.output.console != nullptr && reports.file() == nullptr) return false;
  std::ostringstream records;
  std::vector<NodeSummary> summaries;
  // The higher side stops with its tree, and once the lower side failed: it need not go on.
  StopToken higher_stop(build.stop);
  ProgressLine higher_line(false);
  // The higher side grows as this tree does, its output its own.
  TreeBuild higher{build.growth,
                   TreeOutput{records, build.output.tree_name, higher_line,
                              build.output.console != nullptr ? reports.file() : nullptr,
                              build.output.summaries != nullptr ? &summaries : nullptr},
                   build.workers, &higher_stop};
  WorkerPool::Task task;
  task.work = [&] {
    grow_side(higher, series, best, lower_size, higher_size, best.right_entropy, lower_size, 2 * node_number + 1);
  };
  build.workers.spawn(task);
  try {
    grow_side(build, series, best, 0, lower_size, best.left_entropy, best.split.position, 2 * node_number);
  } catch (...) {
    higher_stop.request();
    build.workers.withdraw(task);
    throw;
  }
  if (!build.workers.withdraw(task)) task.work();
  else if (task.failure) std::rethrow_exception(task.failure);
  if (build.output.console != nullptr) reports.copy_to(build.output.console);
  build.output.tree << records.str();
  check_written(build);
  if (build.output.summaries != nullptr) build.output.summaries->insert(build.output.summaries->end(), summaries.begin(), summaries.end());
  return true;
}

}  // namespace

NodeSet node_set(std::vector<const Series*> series) {
  NodeSet node;
  std::vector<int32_t> present;
  present.reserve(series.size());
  for (const Series* s : series) present.push_back(s->label_class);
  std::sort(present.begin(), present.end());
  present.erase(std::unique(present.begin(), present.end()), present.end());
  node.classes.reserve(series.size());
  for (const Series* s : series)
    node.classes.push_back(
        static_cast<int32_t>(std::lower_bound(present.begin(), present.end(), s->label_class) - present.begin()));
  node.class_count = static_cast<int32_t>(present.size());
  node.series = std::move(series);
  return node;
}

std::vector<bool> draw_candidate_series(int32_t series_count, double fraction, uint64_t seed, int64_t node_number) {
  const int64_t wanted = std::clamp<int64_t>(std::llround(fraction * series_count), 1, series_count);
  std::vector<int32_t> positions(static_cast<size_t>(series_count));
  for (int32_t j = 0; j < series_count; ++j) positions[j] = j;
  Draws draws(seed ^ (static_cast<uint64_t>(node_number) * 0x9e3779b97f4a7c15ULL));
  std::vector<bool> drawn(static_cast<size_t>(series_count), false);
  for (int64_t k = 0; k < wanted; ++k) {
    std::swap(positions[static_cast<size_t>(k)],
              positions[static_cast<size_t>(k + static_cast<int64_t>(draws.below(static_cast<uint64_t>(series_count - k))))]);
    drawn[static_cast<size_t>(positions[static_cast<size_t>(k)])] = true;
  }
  return drawn;
}

void grow_tree(TreeBuild& build, const std::vector<Series>& series) {
  std::vector<const Series*> all;
  all.reserve(series.size());
  for (const Series& s : series) all.push_back(&s);
  grow_tree(build, std::move(all));
}

void grow_tree(TreeBuild& build, std::vector<const Series*> series) {
  // Only the classes that occur can matter: the root has them numbered as every child does;
  // an absent class adds nothing to any entropy or gain, so every figure stays the same.
  build_node(build, node_set(std::move(series)), 1);
}

void build_node(TreeBuild& build, const NodeSet& node, int64_t node_number) {
  const double start_time = elapsed_milliseconds();
  const Series* const* series = node.series.data();
  const auto series_count = static_cast<int32_t>(node.series.size());
  const int32_t class_count = node.class_count;
  std::vector<int32_t> class_counts(static_cast<size_t>(class_count), 0);
  for (const int32_t c : node.classes) class_counts[c] += 1;

  const DistanceLine working(series_count, class_count, class_counts.data());
  if (build.output.console != nullptr) {
    // The node's first line, before its search.
    std::fprintf(build.output.console, "entropy is : %lf\n\n", working.entropy);
    std::fflush(build.output.console);
  }
  NodeCounters counters;
  std::optional<DistanceLine> found;
  const bool several_channels = build.growth.other_channels != nullptr && !build.growth.other_channels->empty();
  int32_t channel = 0;  // the shapelet's, from 0
  ShapeletDistance distance = ShapeletDistance::normalised;  // the shapelet's
  // A single series has no split point, whatever its candidates: no search; nor has a node
  // at the deepest level allowed.
  const auto depth = static_cast<int32_t>(std::bit_width(static_cast<uint64_t>(node_number))) - 1;
  const bool deepest = build.growth.max_depth >= 0 && depth >= build.growth.max_depth;
  if (series_count >= 2 && !deepest) {
    // The search state goes before the children are built, so the nodes above the one being
    // built hold none.
    const NodeProgress progress{build.output.progress, node_number, start_time};
    NodeSearchInput input{series, node.classes.data(), series_count, build.growth.lengths, build.workers, progress,
                          build.growth.distribution};
    input.stop = build.stop;
    input.group_threads = build.growth.group_threads;
    std::vector<bool> drawn;
    if (build.growth.candidate_fraction < 1.0)
      drawn = draw_candidate_series(series_count, build.growth.candidate_fraction, build.growth.candidate_seed, node_number);
    const std::vector<DistancePass> passes =
        distance_passes(build.growth.distances, series_count, drawn.empty() ? nullptr : &drawn, node_number);
    for (size_t p = 0; p < passes.size(); ++p) {
      input.distance = passes[p].distance;
      input.candidate_series = passes[p].series.empty() ? nullptr : &passes[p].series;
      // An earlier pass's best is a gain the node reaches, which this pass starts from.
      input.known_best = found ? &*found : nullptr;
      std::optional<DistanceLine> line;
      int32_t line_channel = 0;
      // Each pass counts on its own (processes sum a search's counters at its end), then adds.
      NodeCounters pass_counters;
      if (several_channels) {
        ChannelBest best = search_channels(build.growth.search_step, input, *build.growth.other_channels, working, pass_counters);
        line = std::move(best.line);
        line_channel = best.channel;
      } else {
        const std::unique_ptr<NodeSearch> search = build.growth.search_step(input);
        line = search->search(working, pass_counters);
      }
      add_counters(counters, pass_counters);
      if (!line) continue;
      if (found && !beats_earlier_search(line->split, found->split)) continue;
      found = std::move(line);
      channel = line_channel;
      distance = passes[p].distance;
    }
  }
  build.output.progress.clear();
  const double end_time = elapsed_milliseconds();

  // No candidate beat a gain and gap of 0: no shapelet, the node is a leaf.
  if (!found) {
    const int32_t label = majority_label(series, series_count);
    if (build.output.console != nullptr && deepest && series_count >= 2)
      std::fprintf(build.output.console, "Node %lld is at the depth limit %d: leaf of class %d\n\n",
                   static_cast<long long>(node_number), build.growth.max_depth, label);
    else if (build.output.console != nullptr)
      std::fprintf(build.output.console, "No split found for node %lld: leaf of class %d\n\n",
                   static_cast<long long>(node_number), label);
    write_leaf_record(build, node_number, label, series_count, series);
    return;
  }
  DistanceLine& best = *found;
  if (node_number > (std::numeric_limits<int64_t>::max() - 1) / 2) {
    raise_fatal("ERROR!!! the tree is too deep: the children of node " + std::to_string(node_number) +
          " would need node numbers beyond the 64-bit range\n");
  }

  if (build.output.console != nullptr) {
    print_node_report(build.output.console, best, counters, start_time, end_time, several_channels ? channel : kNoChannel,
                      distance);
    // Each report as it is made, also when standard output is a pipe or a file.
    std::fflush(build.output.console);
  }
  if (several_channels) {
    const std::vector<const Series*> seen = channel_series(series, series_count, *build.growth.other_channels, channel);
    append_node_record(build.output.tree, node_number, best, seen.data(), channel, distance);
  } else {
    append_node_record(build.output.tree, node_number, best, series, kNoChannel, distance);
  }
  check_written(build);
  if (build.output.summaries != nullptr) {
    build.output.summaries->push_back(NodeSummary{
        node_number, false, 0, series_count, working.entropy, best.candidate.series_index,
        series[best.candidate.series_index]->index, best.candidate.start, best.candidate.length, best.split.gain, best.split.gap, best.split.distance, best.split.position,
        counters, (end_time - start_time) / 1000.0, {}, {}, channel, distance});
  }
  recompute_at_split(best);

  const int32_t split = best.split.position;
  // Two sides to search (a side at the depth limit is a leaf at once): on several threads, side
  // by side.
  const bool children_search = build.growth.max_depth < 0 || depth + 1 < build.growth.max_depth;
  if (sides_at_once(build) && children_search && best.left_entropy != 0.0 && best.right_entropy != 0.0 &&
      grow_sides_at_once(build, series, best, series_count, node_number))
    return;
  grow_side(build, series, best, 0, split + 1, best.left_entropy, split, 2 * node_number);
  grow_side(build, series, best, split + 1, series_count - split - 1, best.right_entropy,
            split + 1, 2 * node_number + 1);
}

}  // namespace ardel
