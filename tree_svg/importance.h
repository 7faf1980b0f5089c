#pragma once

#include <cstdint>
#include <vector>

#include "forest/forest_reader.h"
#include "series/series.h"
#include "series/series_view.h"

namespace ardel {

// Where a forest's shapelets match, class by class: the figures of ardel_importance_svg.
//
// Each tree routes every given series in its own view. A node's gain is the information gain
// (natural logarithm) of its split of the given series that reach it (their classes from their
// labels), at its split distance. Every series of class c that reaches the node adds the node's
// gain to each position of the series that the node's best-matching window covers. A class's
// weight at a position is that sum divided by the class's series and by the trees: the gain
// that, per series of the class and per tree, the matches on that position carry.
struct ClassImportance {
  int32_t label_class = 0;
  int32_t series_count = 0;
  std::vector<double> mean;    // position p at p: the mean of the class's series that reach p
  std::vector<double> weight;  // position p at p, as above; as long as the longest series
};
struct Importance {
  std::vector<ClassImportance> classes;  // the classes that occur, in order
  int32_t length = 0;                    // the longest series' length
  int32_t tree_count = 0;
  double largest_weight = 0.0;  // of every class and position
};

// The positions of a series, first and last, that a window of the tree's view covers: of a
// view thinned to every E-th value from value F, the window of L values at `start` spans the
// series from F + E x start to F + E x (start + L - 1); a window of L first differences spans
// one value more. Both are clipped to the series' `series_length` values.
struct Span {
  int32_t first = 0, last = -1;
};
Span window_span(const View& view, int32_t start, int32_t length, int32_t series_length);

// The information gain of a split of `lower` of a node's `all` series (class counts of C
// classes each).
double split_gain(const std::vector<int32_t>& all, const std::vector<int32_t>& lower);

// The figures for `series` (one channel each, their label_class below `class_count`) under
// every tree of `forest`.
Importance importance_of(const ForestModel& forest, const std::vector<Series>& series, int32_t class_count);

}  // namespace ardel
