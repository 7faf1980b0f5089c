/*
 * Writes grown trees as the text that read_forest takes back. The head states the tree count, and
 * the trees written after it must match that count, since the reader refuses both a missing tree
 * and anything after the last.
 */
#include "forest/forest_file.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace ardel {
namespace {

// The shortest text that reads back as the same double.
std::string shortest_text(double value) {
  // The longest such text, as of -2.2250738585072014e-308, has 24 characters, so it fits.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

void write_forest(std::ostream& out, const std::vector<GrownTree>& trees, int32_t channel_count) {
  write_forest_head(out, trees.size(), channel_count);
  write_forest_trees(out, trees);
}

void write_forest_head(std::ostream& out, size_t tree_count, int32_t channel_count) {
  out << "ardel forest 1\n";
  if (channel_count > 1) out << "channels " << channel_count << '\n';
  out << "trees " << tree_count << '\n';
  // Without this, a failed write could stay hidden in the buffer while the trees grow.
  out.flush();
}

void write_forest_trees(std::ostream& out, const std::vector<GrownTree>& trees) {
  for (size_t k = 0; k < trees.size(); ++k) {
    const TreePlan& plan = trees[k].plan;
    out << "tree " << k + 1 << "\nsample " << plan.sample.size();
    for (const int32_t j : plan.sample) out << ' ' << j;
    out << "\nlengths " << plan.lengths.min_length << ' ' << plan.lengths.max_length << ' '
        << plan.lengths.step << "\nview " << view_text(plan.view) << '\n';
    if (plan.candidate_fraction < 1.0)
      out << "candidates " << shortest_text(plan.candidate_fraction) << " seed " << plan.candidate_seed << '\n';
    // The reader accepts a distance line only after the candidates line; a fixed normalised
    // distance writes none.
    const DistanceChoice& distances = plan.distances;
    if (distances.mix == DistanceMix::fixed && distances.distance == ShapeletDistance::raw) out << "distance raw\n";
    if (distances.mix == DistanceMix::both) out << "distance both\n";
    if (distances.mix == DistanceMix::node || distances.mix == DistanceMix::candidate)
      out << "distance " << mix_name(distances.mix) << ' ' << shortest_text(distances.raw_share) << " seed "
          << distances.seed << '\n';
    // The count is of line feeds, so the last record line must end in one.
    out << "records " << std::count(trees[k].records.begin(), trees[k].records.end(), '\n') << '\n'
        << trees[k].records;
  }
  out.flush();
}

}  // namespace ardel
