#include "tree_svg/explain_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tree_svg/svg_text.h"

namespace ardel {
namespace {

// Lengths are in units of the viewBox, not pixels. The plots run from x = 40 to x = 1240, which is
// 1200 wide.
constexpr double kWidth = 1280;
constexpr double kMargin = 40;
constexpr double kPlotWidth = kWidth - 2 * kMargin;
constexpr double kTitleHeight = 56;
constexpr double kHeader = 30;         // a panel's first line
constexpr double kSeriesHeight = 150;  // the series with the shapelet over its match
constexpr double kProfileGap = 34;     // the profile's caption
constexpr double kProfileHeight = 90;
constexpr double kPanelGap = 28;
// 30 + 150 + 34 + 90 + 28 = 332 for every step. The panels place their parts with the same
// constants, so a new part must be added to this sum or it will run into the next panel.
constexpr double kPanel = kHeader + kSeriesHeight + kProfileGap + kProfileHeight + kPanelGap;
constexpr double kLeafPanel = 64;

// x of value t of a series of `count` values across the plot.
double x_of(size_t t, size_t count) {
  // With 5 values, value 1 stands at 40 + 1200 * 1 / 4 = 340 and the last at 1240. A lone value
  // goes to the middle, 640, as there would be no gap to divide by.
  return kMargin + (count <= 1 ? kPlotWidth / 2 : kPlotWidth * static_cast<double>(t) / static_cast<double>(count - 1));
}

// Values scaled into [top, top + height], the largest at the top; `low` and `high` the range.
double y_of(double value, double low, double high, double top, double height) {
  // A flat range has nothing to scale by, so its values go to mid-height.
  if (!(high > low)) return top + height / 2;
  // Halving before subtracting keeps the range finite even for values near both ends of double.
  // For 7.5 in 0 to 10, with top 100 and height 150: (5 - 3.75) / 5 = 0.25, so y is 137.5.
  return top + height * ((high / 2 - value / 2) / (high / 2 - low / 2));
}

std::string polyline(const char* kind, const char* colour, double width, const std::string& points) {
  return std::string("<polyline class=\"") + kind + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"" + svg_number(width) + "\" points=\"" + points + "\"/>\n";
}

// One more point of a polyline's list.
void add_point(std::string& points, double x, double y) {
  char text[64];
  // An empty list is what marks the first point, which takes no blank before it; a list used again
  // for another line must be cleared first.
  std::snprintf(text, sizeof text, points.empty() ? "%.1f,%.1f" : " %.1f,%.1f", x, y);
  points += text;
}

// The fewest significant digits (at least four) that tell two numbers apart, as the side text
// next to the match and the axis' ticks write them.
int digits_apart(double a, double b) {
  // 1.23456 and 1.23461 read 1.235 and 1.235 at four digits, 1.2346 and 1.2346 at five, and first
  // differ at six. Equal numbers run on to 17, the count that tells any two different doubles
  // apart.
  char x[32], y[32];
  int digits = 4;
  for (; digits < 17; ++digits) {
    std::snprintf(x, sizeof x, "%.*g", digits, a);
    std::snprintf(y, sizeof y, "%.*g", digits, b);
    if (std::string(x) != y) break;
  }
  return digits;
}

// Must use the same "%.*g" form as digits_apart, or the digits found there would not promise
// different texts here. The form drops trailing zeros: 2.5 with four digits is "2.5".
std::string with_digits(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// The distance axis of a profile: ticks at its lowest, middle and highest distance, numbered at
// the plot's left edge.
std::string distance_ticks(double low, double high, double top, double height) {
  std::string svg;
  char line[256];
  // When all distances are equal one tick says it all, and three would be written over one
  // another.
  const int ticks = high > low ? 3 : 1;
  const int digits = digits_apart(low, high);
  for (int i = 0; i < ticks; ++i) {
    // From 2 to 6 the ticks stand at 2, 4 and 6. The single tick is taken apart because ticks - 1
    // would be 0.
    const double value = ticks == 1 ? low : low + (high - low) * i / (ticks - 1);
    const double y = y_of(value, low, high, top, height);
    std::snprintf(line, sizeof line,
                  "<line class=\"tick\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\" "
                  "stroke-width=\"1\"/>\n",
                  kMargin - 4, y, kMargin, y);
    svg += line;
    // The number ends just left of its tick; the 3.5 lowers the baseline so that text of size 10
    // looks centred on it.
    svg += svg_text(kMargin - 6, y + 3.5, with_digits(value, digits), kMargin - 8, 10, "end", "tick-value");
  }
  return svg;
}

// The panel of a step, its top at `top`: the verdict, the series with the shapelet drawn over its
// best-matching window, and the distance profile with the split distance and the match marked.
// `channel` names the shapelet's channel in the verdict ("channel c, "), or is empty.
std::string matched_panel(const Classifier::Shapelet& shapelet, const PathStep& step, const Series& series,
                          const std::vector<double>& values, double low, double high, double top,
                          Dilation dilation, const std::string& channel) {
  const size_t n = values.size();
  std::string svg;
  char line[512];
  const auto L = static_cast<size_t>(step.length);
  const bool raw = shapelet.distance == ShapeletDistance::raw;
  std::snprintf(line, sizeof line, "<g class=\"panel\" data-node=\"%lld\" data-start=\"%d\">\n",
                static_cast<long long>(step.node), step.start);
  svg += line;
  const std::string verdict = "node " + std::to_string(step.node) + ": " + channel + "shapelet of length " +
                              std::to_string(step.length) + ", best match at " + std::to_string(step.start) +
                              (dilation.every > 1 ? " (value " + std::to_string(dilation.from + dilation.every * step.start) +
                                                        ", then every " + std::to_string(dilation.every) + ")"
                                                  : "") +
                              (raw ? ", raw distance " : ", distance ") + svg_number(step.distance) +
                              (step.lower ? " <= " : " > ") +
                              "split " + svg_number(step.split_distance) + ": " +
                              (step.lower ? "lower side, node " : "upper side, node ") +
                              std::to_string(step.lower ? 2 * step.node : 2 * step.node + 1);
  svg += svg_text(kMargin, top + 20, verdict, kPlotWidth, 16, "start", "verdict");

  // The series, the matching window shaded, the shapelet over it at that window's mean and
  // spread.
  const double plot_top = top + kHeader;
  std::snprintf(line, sizeof line,
                "<rect class=\"window\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                "fill=\"#56B4E9\" fill-opacity=\"0.18\"/>\n",
                x_of(static_cast<size_t>(step.start), n), plot_top,
                x_of(static_cast<size_t>(step.start) + L - 1, n) - x_of(static_cast<size_t>(step.start), n),
                kSeriesHeight);
  svg += line;
  const Spread window = spread_of(values.data() + step.start, L);
  std::vector<double> shapelet_values(L);
  for (size_t t = 0; t < L; ++t) shapelet_values[t] = read_value(shapelet.series, static_cast<int32_t>(t));
  const Spread own = spread_of(shapelet_values.data(), L);
  std::vector<double> overlay(L);
  for (size_t t = 0; t < L; ++t) {
    // A raw shapelet is compared as it is: drawn at its own level, not the window's.
    const double z = own.deviation > 0 ? (shapelet_values[t] - own.mean) / own.deviation : 0.0;
    overlay[t] = raw ? shapelet_values[t] : window.mean + z * window.deviation;
  }
  const auto [o_low, o_high] = std::minmax_element(overlay.begin(), overlay.end());
  const double plot_low = std::min(low, *o_low), plot_high = std::max(high, *o_high);
  std::string points;
  for (size_t t = 0; t < n; ++t)
    add_point(points, x_of(t, n), y_of(values[t], plot_low, plot_high, plot_top, kSeriesHeight));
  svg += polyline("series", "#555555", 1.5, points);
  points.clear();
  for (size_t t = 0; t < L; ++t)
    add_point(points, x_of(static_cast<size_t>(step.start) + t, n),
              y_of(overlay[t], plot_low, plot_high, plot_top, kSeriesHeight));
  svg += polyline("shapelet", "#D55E00", 3, points);

  // The distance profile: the shapelet's distance at every start, the split distance marked.
  const double profile_top = plot_top + kSeriesHeight + kProfileGap;
  svg += svg_text(kMargin, profile_top - 10,
                  "distance at every start (dashed: the split distance " + svg_number(step.split_distance) + ")",
                  kPlotWidth, 13, "start", "caption");
  const std::vector<double> profile = distance_profile(shapelet, series);
  double p_low = step.split_distance, p_high = step.split_distance;
  for (const double d : profile) {
    p_low = std::min(p_low, d);
    p_high = std::max(p_high, d);
  }
  points.clear();
  for (size_t k = 0; k < profile.size(); ++k)
    add_point(points, x_of(k, n), y_of(profile[k], p_low, p_high, profile_top, kProfileHeight));
  std::snprintf(line, sizeof line, "<polyline class=\"profile\" data-starts=\"%zu\" fill=\"none\" "
                "stroke=\"#0072B2\" stroke-width=\"1.5\" points=\"",
                profile.size());
  svg += line + points + "\"/>\n";
  const double split_y = y_of(step.split_distance, p_low, p_high, profile_top, kProfileHeight);
  std::snprintf(line, sizeof line,
                "<line class=\"split\" data-distance=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                "stroke=\"#333\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n",
                svg_number(step.split_distance).c_str(), kMargin, split_y, kMargin + kPlotWidth, split_y);
  svg += line;
  svg += distance_ticks(p_low, p_high, profile_top, kProfileHeight);
  // The match's dot on its side of the line, at least twice its radius from it however close
  // the distances, and the side written next to it.
  constexpr double kDot = 4;
  const double match_x = x_of(static_cast<size_t>(step.start), n);
  double match_y = y_of(step.distance, p_low, p_high, profile_top, kProfileHeight);
  match_y = step.lower ? std::max(match_y, split_y + 2 * kDot) : std::min(match_y, split_y - 2 * kDot);
  std::snprintf(line, sizeof line,
                "<circle class=\"match\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"#D55E00\"/>\n", match_x,
                match_y);
  svg += line;
  const int digits = digits_apart(step.distance, step.split_distance);
  const std::string side = std::string(step.lower ? "lower: " : "upper: ") + with_digits(step.distance, digits) +
                           (step.lower ? " <= " : " > ") + with_digits(step.split_distance, digits);
  const bool right = match_x < kMargin + kPlotWidth / 2;
  svg += svg_text(right ? match_x + 2 * kDot : match_x - 2 * kDot, step.lower ? match_y + 14 : match_y - 6, side,
                  kPlotWidth / 2, 12, right ? "start" : "end", "side");
  svg += "</g>\n";
  return svg;
}

// The panel of a step with no window to match: the verdict says why, the series is drawn alone,
// and where the profile would be, which has no start and so no dot, the split distance is marked.
std::string unmatched_panel(const PathStep& step, const std::vector<double>& values, double low, double high,
                            double top, const std::string& channel) {
  // Uses the same offsets as matched_panel, so the series and the split line stay in the same
  // places from panel to panel. No shapelet is laid over, so the series' own range is enough.
  const size_t n = values.size();
  std::string svg;
  char line[512];
  std::snprintf(line, sizeof line, "<g class=\"panel\" data-node=\"%lld\" data-start=\"%d\">\n",
                static_cast<long long>(step.node), step.start);
  svg += line;
  // The step still has a side, though no distance was compared, so the verdict can name the next
  // node as usual.
  const std::string verdict = "node " + std::to_string(step.node) + ": " + channel + "no match, as " +
                              no_match_reason(step, static_cast<int32_t>(n)) + ": " +
                              (step.lower ? "lower side, node " : "upper side, node ") +
                              std::to_string(step.lower ? 2 * step.node : 2 * step.node + 1);
  svg += svg_text(kMargin, top + 20, verdict, kPlotWidth, 16, "start", "verdict");
  const double plot_top = top + kHeader;
  std::string points;
  for (size_t t = 0; t < n; ++t) add_point(points, x_of(t, n), y_of(values[t], low, high, plot_top, kSeriesHeight));
  svg += polyline("series", "#555555", 1.5, points);
  const double profile_top = plot_top + kSeriesHeight + kProfileGap;
  svg += svg_text(kMargin, profile_top - 10,
                  "no distance: the series has no start where the shapelet fits (dashed: the split distance " +
                      svg_number(step.split_distance) + ")",
                  kPlotWidth, 13, "start", "caption");
  // There are no distances to set a scale, so the line takes the middle of the empty plot and gets
  // no ticks; its height means nothing.
  const double split_y = profile_top + kProfileHeight / 2;
  std::snprintf(line, sizeof line,
                "<line class=\"split\" data-distance=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" "
                "stroke=\"#333\" stroke-width=\"1\" stroke-dasharray=\"6 4\"/>\n",
                svg_number(step.split_distance).c_str(), kMargin, split_y, kMargin + kPlotWidth, split_y);
  svg += line;
  svg += "</g>\n";
  return svg;
}

// One channel's values and their range, as its panels draw them.
struct ChannelValues {
  std::vector<double> values;
  double low = 0, high = 0;
};

// The series must hold at least one value: the smallest and largest are read through the iterators
// found, and an empty range has none to read.
ChannelValues channel_values(const Series& series) {
  ChannelValues channel;
  const auto n = static_cast<size_t>(series.length);
  channel.values.resize(n);
  for (size_t t = 0; t < n; ++t) channel.values[t] = read_value(series, static_cast<int32_t>(t));
  const auto [low_it, high_it] = std::minmax_element(channel.values.begin(), channel.values.end());
  channel.low = *low_it;
  channel.high = *high_it;
  return channel;
}

std::string draw_path(const Classifier& classifier, const std::vector<const Series*>& channels, int32_t series_number,
                      const std::string& title, Dilation dilation, const ClassLabels& labels) {
  const Series& series = *channels[0];
  const Path path = explain_case(classifier, channels);
  std::vector<ChannelValues> seen;
  for (const Series* channel : channels) seen.push_back(channel_values(*channel));

  const double height = kTitleHeight + path.steps.size() * kPanel + kLeafPanel + kMargin;
  std::string svg = svg_document_start(kWidth, height);
  char line[512];
  svg += svg_text(kMargin, 34, title, kPlotWidth, 20, "start", "title");

  double top = kTitleHeight;
  for (const PathStep& step : path.steps) {
    const auto c = static_cast<size_t>(step.channel);
    const ChannelValues& at = seen[c];
    const std::string channel = channels.size() > 1 ? "channel " + std::to_string(step.channel + 1) + ", " : "";
    svg += no_match(step) ? unmatched_panel(step, at.values, at.low, at.high, top, channel)
                          : matched_panel(classifier.shapelets.at(step.node), step, *channels[c], at.values, at.low,
                                          at.high, top, dilation, channel);
    top += kPanel;
  }
  std::snprintf(line, sizeof line, "<g class=\"leaf-panel\" data-node=\"%lld\">\n", static_cast<long long>(path.leaf));
  svg += line;
  std::snprintf(line, sizeof line,
                "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" rx=\"8\" fill=\"%s\" stroke=\"#333\"/>\n",
                kMargin, top, kPlotWidth, kLeafPanel - 16, svg_class_colour(path.predicted_class));
  svg += line;
  std::string outcome = "leaf " + std::to_string(path.leaf) + ": " + svg_class_text(path.predicted_class, labels);
  if (series.label_class >= 0)
    outcome += "; series " + std::to_string(series_number) + " is of " + svg_class_text(series.label_class, labels) +
               (path.predicted_class == series.label_class ? " (right)" : " (wrong)");
  svg += svg_text(kMargin + 16, top + 30, outcome, kPlotWidth - 32, 18, "start", "outcome");
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace

// Wraps the series as a list of one channel, which also keeps channel names out of the verdicts.
std::string draw_explanation(const Classifier& classifier, const Series& series, int32_t series_number,
                             const std::string& title, Dilation dilation, const ClassLabels& labels) {
  return draw_path(classifier, {&series}, series_number, title, dilation, labels);
}

// Takes no dilation from the caller, and hands on a default one.
std::string draw_case_explanation(const Classifier& classifier, const std::vector<const Series*>& channels,
                                  int32_t series_number, const std::string& title, const ClassLabels& labels) {
  return draw_path(classifier, channels, series_number, title, Dilation{}, labels);
}

}  // namespace ardel
