// Where a forest's shapelets match: the spans of matches in each tree's view, the nodes' gains,
// and the per-class weights of a forest whose matches are known.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forest/forest_reader.h"
#include "tree_svg/importance.h"

namespace ardel {
namespace {

const std::string kFixtures = ARDEL_FIXTURES;

TEST(Importance, AWindowSpansTheSeriesPositionsItsViewReads) {
  struct Case {
    SeriesView view;
    Dilation dilation;
    int32_t start, length, series_length;
    Span span;
  };
  const Case cases[] = {
      {SeriesView::values, {}, 4, 3, 12, {4, 6}},
      {SeriesView::differences, {}, 4, 2, 12, {4, 6}},           // two differences read three values
      {SeriesView::values, {2, 1}, 2, 1, 12, {5, 5}},            // value 1 + 2 x 2
      {SeriesView::values, {4, 3}, 1, 2, 20, {7, 11}},           // 3 + 4 x 1 to 3 + 4 x 2
      {SeriesView::differences, {2, 0}, 1, 2, 20, {2, 6}},       // thinned values 1 to 3
      {SeriesView::values, {}, 9, 5, 12, {9, 11}},               // clipped to the series
      {SeriesView::values, {}, -1, 3, 12, {0, -1}},              // no match: nothing
  };
  for (const Case& c : cases) {
    const Span span = window_span(View{c.view, c.dilation}, c.start, c.length, c.series_length);
    EXPECT_EQ(span.first, c.span.first) << c.start << " " << c.length;
    EXPECT_EQ(span.last, c.span.last) << c.start << " " << c.length;
  }
}

TEST(Importance, ASplitsGainIsTheEntropyItRemoves) {
  EXPECT_DOUBLE_EQ(split_gain({2, 2}, {0, 2}), std::log(2.0));  // two pure sides
  EXPECT_EQ(split_gain({2, 2}, {2, 2}), 0.0);                    // one side only
  EXPECT_EQ(split_gain({3, 0}, {1, 0}), 0.0);                    // one class
  // {2, 2} split into {2, 1} and {0, 1}: ln 2 less 3/4 of the entropy of 2:1 (the pure side has none).
  const double all = -0.5 * std::log(0.5) * 2, lower = -(2.0 / 3) * std::log(2.0 / 3) - (1.0 / 3) * std::log(1.0 / 3);
  EXPECT_NEAR(split_gain({2, 2}, {2, 1}), all - 0.75 * lower, 1e-15);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Three trees, each of one raw split with the gain ln 2, whose best matches are known: in
// values (over 4..6 of the class-1 series, 8..10 of the class-0 ones), in first differences
// (the same spans), in every second value from value 1 (at 5 and at 9).
TEST(Importance, EachClassWeighsThePositionsItsMatchesCover) {
  ForestModel forest;
  ASSERT_EQ(read_forest(read_text(kFixtures + "/importance/forest"), "forest", forest), "");
  std::vector<Series> series;
  std::istringstream lines(read_text(kFixtures + "/importance/train.txt"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    double label = 0;
    words >> label;
    std::vector<double> values;
    for (double v = 0; words >> v;) values.push_back(v);
    series.push_back(make_series(static_cast<int32_t>(label), static_cast<int32_t>(values.size()), values.data(),
                                 static_cast<int32_t>(series.size())));
  }
  const Importance importance = importance_of(forest, series, 2);
  ASSERT_EQ(importance.classes.size(), 2u);
  EXPECT_EQ(importance.length, 12);
  EXPECT_EQ(importance.tree_count, 3);
  const double g = std::log(2.0);
  std::vector<double> expected0(12, 0.0), expected1(12, 0.0);
  expected1[4] = expected1[6] = 2 * g / 3;
  expected1[5] = g;
  expected0[8] = expected0[10] = 2 * g / 3;
  expected0[9] = g;
  for (size_t p = 0; p < 12; ++p) {
    EXPECT_NEAR(importance.classes[0].weight[p], expected0[p], 1e-12) << p;
    EXPECT_NEAR(importance.classes[1].weight[p], expected1[p], 1e-12) << p;
  }
  EXPECT_NEAR(importance.largest_weight, g, 1e-12);
  EXPECT_EQ(importance.classes[1].series_count, 2);
  EXPECT_DOUBLE_EQ(importance.classes[1].mean[1], 0.1);
  EXPECT_DOUBLE_EQ(importance.classes[0].mean[9], 2.0);
}

}  // namespace
}  // namespace ardel
