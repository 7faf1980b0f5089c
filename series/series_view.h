#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "series/series.h"

namespace ardel {

// What a tree reads of each series: its values, or their first differences.
enum class SeriesView { values, differences };

// Every `every`-th value of a series from value `from` (below `every`): a window of the thinned
// series is a dilated window of the series, its values `every` apart. 1 and 0: every value.
struct Dilation {
  int32_t every = 1;
  int32_t from = 0;
  friend bool operator==(const Dilation&, const Dilation&) = default;
};

// The series' first differences (one value fewer; a series of one value keeps it), with its
// own running sums, index and class.
Series differences_of(const Series& series);
std::vector<Series> differences_of(const std::vector<Series>& series);

// What a tree reads of each series: its values or first differences, of every value or of the
// values `dilation` thins it to. A forest's trees, ardel_classify, the pictures and Python read
// the series through it.
struct View {
  SeriesView kind = SeriesView::values;
  Dilation dilation;
  friend bool operator==(const View&, const View&) = default;
  // Every value as it is: the series themselves.
  bool plain() const { return kind == SeriesView::values && dilation.every <= 1; }
};

// The series thinned by the view's dilation (a series too short for its `from` keeps its last
// value), then its values or differences: the differences are those of the thinned values.
Series series_in_view(const Series& series, const View& view);
std::vector<Series> series_in_view(const std::vector<Series>& series, const View& view);

// "values" or "differences", then " dilation E phase F" for a thinned view, as a forest file
// writes it; and back (false for any other text).
std::string view_text(const View& view);
bool read_view_text(std::string_view text, View& view);
// The view in a title's words: ", on the values" or ", on the first differences", then
// ", every E-th value from value F" for a thinned view.
std::string view_words(const View& view);

}  // namespace ardel
