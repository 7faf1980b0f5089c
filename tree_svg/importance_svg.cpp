/*
 * Draws the importance figures as one SVG text, built from top to bottom by appending elements.
 * draw_importance stacks a title, one panel of fixed height per class and the darkness scale,
 * passing each part the y at which it starts. Within a panel the order of the elements matters,
 * since SVG paints later ones over earlier ones: band, frame, then mean line. Darkness is relative
 * to the largest weight of the whole picture, so bands compare between panels, while each mean
 * line is stretched to its own lowest and highest value.
 */
#include "tree_svg/importance_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace ardel {
namespace {

constexpr double kWidth = 1280;
constexpr double kLeft = 80;  // room for the value axis' numbers
constexpr double kRight = 30;
// 1280 - 80 - 30 = 1170 units, shared by the cells, the mean line and the frame, so that they line
// up.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kTitleHeight = 84;
constexpr double kHeader = 28;  // a panel's first line
constexpr double kPlotHeight = 140;
constexpr double kAxis = 30;  // the position axis under a panel
constexpr double kPanelGap = 16;
// 28 + 140 + 30 + 16 = 214 units, the step from one panel to the next; a part that grows must grow
// here too, or panels overlap.
constexpr double kPanel = kHeader + kPlotHeight + kAxis + kPanelGap;
constexpr double kScale = 70;  // the darkness' scale, at the foot
constexpr double kDarkest = 0.8;  // the darkness of the largest weight: the line stays readable

// Cell p's left edge of `count` cells across the plot.
double cell_x(double p, int32_t count) { return kLeft + kPlotWidth * p / std::max(count, 1); }

// Larger values lie higher, so the distance is measured down from high: with low 0, high 10 and
// top 100, the value 5 lands at 100 + 8 + 124 x 0.5 = 170. The halves keep the span finite for
// values near the largest doubles. A flat series has no span to divide by and runs through the
// middle.
double y_of(double value, double low, double high, double top) {
  if (!(high > low)) return top + kPlotHeight / 2;
  // Kept 8 units inside the plot, so that the line's ends are not cut.
  return top + 8 + (kPlotHeight - 16) * ((high / 2 - value / 2) / (high / 2 - low / 2));
}

// The largest weight gives 0.8 and half of it 0.4; if no position has weight, the result is 0
// instead of 0 / 0.
double darkness(double weight, double largest) { return largest > 0 ? kDarkest * weight / largest : 0.0; }

// The heat colour at `dark` (0 to 1) over white, opaque: cells that overlap show no seam.
std::string heat_colour(double dark) {
  const int heat[3] = {0x00, 0x72, 0xB2};
  char text[16];
  int mixed[3];
  // Each channel moves from 255 towards the heat colour, and the added 0.5 makes the cut to int
  // round to the nearest: dark 0 gives #FFFFFF, dark 0.8 gives #338EC1.
  for (int k = 0; k < 3; ++k) mixed[k] = static_cast<int>(255 + (heat[k] - 255) * dark + 0.5);
  std::snprintf(text, sizeof text, "#%02X%02X%02X", mixed[0], mixed[1], mixed[2]);
  return text;
}

// The band: a cell per position, its darkness its weight's. Each cell but the last reaches
// kOverlap under the next, which covers it: no hairline of white between them at any scale.
constexpr double kOverlap = 0.5;
std::string band(const ClassImportance& of_class, int32_t length, double largest, double top) {
  std::string svg;
  // snprintf cuts what does not fit without a word, so a longer element below may need a larger
  // buffer.
  char line[400];
  std::snprintf(line, sizeof line, "<g class=\"band\" data-cells=\"%d\">\n", length);
  svg += line;
  for (int32_t p = 0; p < length; ++p) {
    const double weight = of_class.weight[static_cast<size_t>(p)];
    const double x = cell_x(p, length), dark = darkness(weight, largest);
    // For 100 positions a cell is 11.7 wide and drawn 12.2 wide, the last one 11.7, so that the
    // band ends at the frame. The data attributes keep the position, the unscaled weight and the
    // darkness readable from the picture.
    std::snprintf(line, sizeof line,
                  "<rect class=\"cell\" data-position=\"%d\" data-weight=\"%.6g\" data-darkness=\"%.3f\" "
                  "x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>\n",
                  p, weight, dark, x, top, cell_x(p + 1, length) - x + (p + 1 < length ? kOverlap : 0.0),
                  kPlotHeight, heat_colour(dark).c_str());
    svg += line;
  }
  return svg + "</g>\n";
}

// The mean series as a line over the band, white around it, and its lowest and highest value
// numbered at the left.
std::string mean_line(const ClassImportance& of_class, int32_t length, double top) {
  // The range has to be known before the first point can be placed, hence two passes. The first
  // value seeds both ends, so means from 5 to 7 fill the plot and are not squeezed by a range that
  // starts at 0.
  double low = 0, high = 0;
  bool any = false;
  std::string points;
  for (int32_t p = 0; p < length; ++p) {
    const double v = of_class.mean[static_cast<size_t>(p)];
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
  char text[64];
  for (int32_t p = 0; p < length; ++p) {
    // Points sit at the middle of their cells, p + 0.5, so that each lies over its own weight.
    std::snprintf(text, sizeof text, "%s%.1f,%.1f", points.empty() ? "" : " ", cell_x(p + 0.5, length),
                  y_of(of_class.mean[static_cast<size_t>(p)], low, high, top));
    points += text;
  }
  // Both lines use the same points; the white one, 5 wide, goes first and leaves 1.5 units showing
  // on each side of the dark one.
  std::string svg = "<polyline class=\"halo\" fill=\"none\" stroke=\"white\" stroke-width=\"5\" "
                    "stroke-linejoin=\"round\" stroke-opacity=\"0.9\" points=\"" + points + "\"/>\n";
  svg += "<polyline class=\"mean\" fill=\"none\" stroke=\"#222222\" stroke-width=\"2\" stroke-linejoin=\"round\" "
         "points=\"" + points + "\"/>\n";
  svg += svg_text(kLeft - 8, y_of(high, low, high, top) + 4, svg_number(high), kLeft - 12, 12, "end", "value");
  // In a flat series both numbers would fall on the same spot, so only one is written.
  if (high > low) svg += svg_text(kLeft - 8, y_of(low, low, high, top) + 4, svg_number(low), kLeft - 12, 12, "end", "value");
  return svg;
}

// The positions numbered under the plot: the first, the last and three between them.
std::string position_axis(int32_t length, double top) {
  std::string svg;
  char line[300];
  std::vector<int32_t> ticks{0};
  // A length of 101 gives 0, 25, 50, 75 and 100; quarters that are not whole are rounded down. Up
  // to 8 positions only the two ends are numbered, and a single position gets just 0.
  for (int32_t k = 1; k <= 3 && length > 8; ++k) ticks.push_back(static_cast<int32_t>((length - 1) * k / 4));
  if (length > 1) ticks.push_back(length - 1);
  for (const int32_t p : ticks) {
    const double x = cell_x(p + 0.5, length);
    std::snprintf(line, sizeof line,
                  "<line class=\"tick\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\" "
                  "stroke-width=\"1\"/>\n",
                  x, top, x, top + 5);
    svg += line;
    svg += svg_text(x, top + 18, std::to_string(p), 60, 12, "middle", "position");
  }
  return svg;
}

std::string class_panel(const ClassImportance& of_class, const Importance& importance, const ClassLabels& labels,
                        double top) {
  std::string svg;
  char line[400];
  std::snprintf(line, sizeof line, "<g class=\"class-panel\" data-class=\"%d\" data-series=\"%d\">\n",
                of_class.label_class, of_class.series_count);
  svg += line;
  std::snprintf(line, sizeof line,
                "<rect class=\"swatch\" x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"14\" fill=\"%s\" stroke=\"#333\"/>\n",
                kLeft, top + 6, svg_class_colour(of_class.label_class));
  svg += line;
  const std::string header = svg_class_text(of_class.label_class, labels) + ": the mean of its " +
                             std::to_string(of_class.series_count) + " series";
  svg += svg_text(kLeft + 22, top + 18, header, kPlotWidth - 22, 15, "start", "class-name");
  // The plot's upper edge: band, frame and line all start from it, and the axis from its lower
  // edge, kPlotHeight further down.
  const double plot_top = top + kHeader;
  svg += band(of_class, importance.length, importance.largest_weight, plot_top);
  std::snprintf(line, sizeof line,
                "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
                "stroke=\"#999\" stroke-width=\"1\"/>\n",
                kLeft, plot_top, kPlotWidth, kPlotHeight);
  svg += line;
  svg += mean_line(of_class, importance.length, plot_top);
  svg += position_axis(importance.length, plot_top + kPlotHeight);
  return svg + "</g>\n";
}

// The darkness' scale: ten steps from no weight to the largest, and what they mean.
std::string scale(double largest, double top) {
  std::string svg = "<g class=\"scale\">\n";
  char line[400];
  constexpr int kSteps = 10;
  constexpr double kStep = 28;
  for (int k = 0; k < kSteps; ++k) {
    // Step k has darkness 0.8 x k / 9, from white to exactly the colour of the picture's heaviest
    // cell, by the same heat_colour as the band.
    std::snprintf(line, sizeof line,
                  "<rect class=\"scale-step\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"16\" fill=\"%s\" "
                  "stroke=\"#999\" stroke-width=\"0.5\"/>\n",
                  kLeft + k * kStep, top, kStep, heat_colour(kDarkest * k / (kSteps - 1)).c_str());
    svg += line;
  }
  svg += svg_text(kLeft, top + 32, "0", 40, 12, "start", "scale-value");
  char largest_text[32];
  std::snprintf(largest_text, sizeof largest_text, "%.3g", largest);
  svg += svg_text(kLeft + kSteps * kStep, top + 32, largest_text, 80, 12, "end", "scale-value");
  // The ten steps take 280 units, so the captions start at 80 + 280 + 16 = 376 and have 1170 - 296
  // = 874 units left to fit in.
  svg += svg_text(kLeft + kSteps * kStep + 16, top + 13,
                  "darker: more information gain in the nodes whose best matches on the class's series cover "
                  "the position",
                  kPlotWidth - kSteps * kStep - 16, 13, "start", "scale-caption");
  svg += svg_text(kLeft + kSteps * kStep + 16, top + 31,
                  "(per series of the class and per tree; each match adds its node's gain)",
                  kPlotWidth - kSteps * kStep - 16, 13, "start", "scale-caption");
  return svg + "</g>\n";
}

}  // namespace

std::string draw_importance(const Importance& importance, const std::string& title, const ClassLabels& labels) {
  // Two classes give 84 + 2 x 214 + 70 = 582 units; the loop below has to advance by the same
  // kPanel for the scale to land in the room kept at the foot.
  const double height = kTitleHeight + static_cast<double>(importance.classes.size()) * kPanel + kScale;
  std::string svg = svg_document_start(kWidth, height);
  svg += svg_text(kLeft, 34, title, kPlotWidth, 20, "start", "title");
  const std::string trees = std::to_string(importance.tree_count) + (importance.tree_count == 1 ? " tree" : " trees");
  svg += svg_text(kLeft, 60,
                  "Where the shapelets of its " + trees +
                      " match each class's series: the line is the class's mean series, the band behind it darker "
                      "where the matches carry more gain",
                  kPlotWidth, 14, "start", "subtitle");
  double top = kTitleHeight;
  for (const ClassImportance& of_class : importance.classes) {
    svg += class_panel(of_class, importance, labels, top);
    top += kPanel;
  }
  svg += scale(importance.largest_weight, top + 4);
  // Closes the svg element that svg_document_start left open.
  return svg + "</svg>\n";
}

}  // namespace ardel
