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

// The series thinned by `dilation` (a series too short for its `from` keeps its last value),
// then in `view`: the differences are those of the thinned values.
Series series_in_view(const Series& series, SeriesView view, Dilation dilation);
std::vector<Series> series_in_view(const std::vector<Series>& series, SeriesView view, Dilation dilation);

// "values" or "differences", then " dilation E phase F" for a thinned view; and back (false
// for any other text).
std::string view_text(SeriesView view, Dilation dilation);
bool read_view_text(std::string_view text, SeriesView& view, Dilation& dilation);

}  // namespace ardel
