#include "tree_svg/tree_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "tree_svg/svg_text.h"

namespace ardel {
namespace {

constexpr double kSlot = 180;        // horizontal room of one leaf
constexpr double kBoxWidth = 150;    // narrower than a slot: boxes of one row never meet
constexpr double kNodeHeight = 112;
constexpr double kLeafHeight = 52;
// Leaves 170 - 112 = 58 units between a node's box and the row below, where the edges and their
// counts go.
constexpr double kLevel = 170;       // from one row of boxes to the next
constexpr double kMargin = 24;
constexpr double kTop = 40;          // room for the title

struct Placed {
  double x = 0;  // centre
  double y = 0;  // top
  int depth = 0;
};

}  // namespace

std::unordered_map<int64_t, NodeCounts> count_routes(const Classifier& classifier,
                                                     const std::vector<Series>& test,
                                                     const OtherChannels& other_channels) {
  std::unordered_map<int64_t, NodeCounts> counts;
  for (size_t k = 0; k < test.size(); ++k) {
    const Series& series = test[k];
    const Route route = route_case(classifier, case_channels(test, other_channels, k));
    // An entry comes into being when the first series reaches its node, so nodes that no series
    // reaches are missing from the map; draw_tree shows those as 0.
    for (const int64_t node : route.nodes) counts[node].reached += 1;
    // Correct answers are booked at the last node of the route alone, so the route must hold at
    // least one node.
    if (route.predicted_class == series.label_class) counts[route.nodes.back()].correct += 1;
  }
  return counts;
}

std::string draw_tree(const TreeModel& model, const std::unordered_map<int64_t, NodeCounts>& counts,
                      const std::string& title, const ClassLabels& labels) {
  // Leaves in slots from left to right, lower side first; a node sits over its subtree.
  std::unordered_map<int64_t, Placed> placed;
  double next_slot = 0;
  int deepest = 0;
  const std::function<void(int64_t, int)> place = [&](int64_t number, int depth) {
    const TreeRecord& record = model.node(number);
    Placed& p = placed[number];
    p.depth = depth;
    p.y = kTop + depth * kLevel;
    deepest = std::max(deepest, depth);
    if (record.leaf) {
      p.x = kMargin + (next_slot + 0.5) * kSlot;
      next_slot += 1;
      return;
    }
    place(2 * number, depth + 1);
    place(2 * number + 1, depth + 1);
    placed[number].x = (placed[2 * number].x + placed[2 * number + 1].x) / 2;
  };
  place(1, 0);

  const double width = 2 * kMargin + next_slot * kSlot;
  const double height = kTop + deepest * kLevel + kNodeHeight + kMargin + 20;
  std::string svg = svg_document_start(width, height);
  char line[400];
  svg += svg_text(kMargin, 24, title, width - 2 * kMargin, 16, "start", "title");

  // The values of every raw shapelet, the scale they are drawn on.
  std::pair<double, double> raw_range{INFINITY, -INFINITY};
  for (const TreeRecord& record : model.records) {
    if (record.leaf || record.distance != ShapeletDistance::raw) continue;
    for (const double v : record.shapelet) raw_range = {std::min(raw_range.first, v), std::max(raw_range.second, v)};
  }

  // Edges first, so that boxes cover their ends.
  for (const TreeRecord& record : model.records) {
    if (record.leaf) continue;
    const Placed& p = placed[record.number];
    for (int side = 0; side < 2; ++side) {
      const int64_t child = 2 * record.number + side;
      const Placed& c = placed[child];
      const double x0 = p.x + (side == 0 ? -kBoxWidth / 4 : kBoxWidth / 4);
      const double y0 = p.y + kNodeHeight;
      std::snprintf(line, sizeof line,
                    "<line class=\"edge\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                    "stroke=\"#555\" stroke-width=\"1.5\"/>\n",
                    x0, y0, c.x, c.y);
      svg += line;
      const auto reached = counts.find(child);
      if (!counts.empty()) {
        const int64_t n = reached == counts.end() ? 0 : reached->second.reached;
        // Above the edge on its outer side, where the line does not run.
        svg += svg_text((x0 + c.x) / 2 + (side == 0 ? -6 : 6), (y0 + c.y) / 2 - 4,
                            "n = " + std::to_string(n), kSlot / 2 - 12, 11,
                            side == 0 ? "end" : "start", "reach");
      }
    }
  }

  for (const TreeRecord& record : model.records) {
    const Placed& p = placed[record.number];
    const double left = p.x - kBoxWidth / 2;
    if (record.leaf) {
      const char* colour = svg_class_colour(record.label_class);
      std::snprintf(line, sizeof line,
                    "<rect class=\"leaf\" data-node=\"%lld\" x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" "
                    "height=\"%.0f\" rx=\"8\" fill=\"%s\" stroke=\"#333\"/>\n",
                    static_cast<long long>(record.number), left, p.y, kBoxWidth, kLeafHeight,
                    colour);
      svg += line;
      svg += svg_text(p.x, p.y + 20, svg_class_text(record.label_class, labels),
                          kBoxWidth - 12, 14, "middle", "class");
      const auto reached = counts.find(record.number);
      if (!counts.empty()) {
        const NodeCounts c = reached == counts.end() ? NodeCounts{} : reached->second;
        svg += svg_text(p.x, p.y + 40,
                            std::to_string(c.correct) + " of " + std::to_string(c.reached) +
                                " correct",
                            kBoxWidth - 12, 11, "middle", "correct");
      }
      continue;
    }
    std::snprintf(line, sizeof line,
                  "<rect class=\"node\" data-node=\"%lld\" x=\"%.1f\" y=\"%.1f\" width=\"%.0f\" "
                  "height=\"%.0f\" rx=\"6\" fill=\"#f7f7f7\" stroke=\"#333\"/>\n",
                  static_cast<long long>(record.number), left, p.y, kBoxWidth, kNodeHeight);
    svg += line;
    svg += svg_text(p.x, p.y + 16, "node " + std::to_string(record.number), kBoxWidth - 12,
                        12, "middle", "number");
    // The shapelet's values, scaled to the plot's room: a normalised shapelet is a shape alone,
    // drawn at its own scale; a raw one is compared at its level, so the raw shapelets of a
    // tree share one scale, that of all their values.
    const double plot_left = left + 8, plot_width = kBoxWidth - 16;
    const double plot_top = p.y + 24, plot_height = 44;
    const bool raw = record.distance == ShapeletDistance::raw;
    const auto [own_low, own_high] = std::minmax_element(record.shapelet.begin(), record.shapelet.end());
    const double* low = raw ? &raw_range.first : &*own_low;
    const double* high = raw ? &raw_range.second : &*own_high;
    // Halves, so that values near the largest doubles leave no infinite span; halving is
    // exact, so every other plot is the same.
    const double half_span = *high / 2 - *low / 2;
    std::string points;
    const size_t count = record.shapelet.size();
    for (size_t t = 0; t < count; ++t) {
      const double x = plot_left + (count == 1 ? plot_width / 2 : plot_width * t / (count - 1));
      const double below_high = *high / 2 - record.shapelet[t] / 2;
      const double scaled = plot_height * below_high;
      // In that order as long as it stays finite: the same figures as without the halving.
      const double fraction =
          std::isfinite(scaled) ? scaled / half_span : plot_height * (below_high / half_span);
      const double y = half_span > 0 ? plot_top + fraction : plot_top + plot_height / 2;
      std::snprintf(line, sizeof line, "%s%.1f,%.1f", t == 0 ? "" : " ", x, y);
      points += line;
    }
    svg += "<polyline class=\"shapelet\" fill=\"none\" stroke=\"#0072B2\" stroke-width=\"1.5\" "
           "points=\"" + points + "\"/>\n";
    const std::string channel =
        model.channel_count > 1 ? "channel " + std::to_string(record.channel + 1) + ", " : std::string();
    svg += svg_text(p.x, p.y + 84, channel + (raw ? "raw, length " : "length ") + std::to_string(record.length),
                    kBoxWidth - 12, 11, "middle", "length");
    // The split: the lower side's rule in the left corner, the upper side's in the right.
    const std::string split = svg_number(record.split_distance);
    svg += svg_text(left + 6, p.y + 104, "<= " + split, kBoxWidth / 2 - 9, 11, "start", "split");
    svg += svg_text(left + kBoxWidth - 6, p.y + 104, "> " + split, kBoxWidth / 2 - 9, 11, "end",
                        "split");
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace ardel
