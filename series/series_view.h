#pragma once

#include <vector>

#include "series/series.h"

namespace ardel {

// What a tree reads of each series: its values, or their first differences.
enum class SeriesView { values, differences };

// The series' first differences (one value fewer; a series of one value keeps it), with its
// own running sums, index and class.
Series differences_of(const Series& series);
std::vector<Series> differences_of(const std::vector<Series>& series);

}  // namespace ardel
