#pragma once

#include <cstdint>
#include <vector>

#include "series/length_grid.h"
#include "series/series.h"

namespace ardel {

// The lengths a series of `series_length` values gives candidates at.
std::vector<int32_t> candidate_lengths(const LengthGrid& grid, int32_t series_length);

// Per series of a node, the first index that holds the same series (itself when it is the
// first): a node may hold one series more than once (a bootstrap's draws).
std::vector<int32_t> first_copies(const Series* const* series, int32_t series_count);

// The series whose candidates a node searches, as first_copies gives them, among the drawn places
// alone (-1 for the others; `drawn` none: every place is drawn).
std::vector<int32_t> searched_copies(const Series* const* series, int32_t series_count,
                                     const std::vector<bool>* drawn);

// Per series of a node, the place of its first candidate in the node's candidate order (series
// by series, length by length, start by start); the last entry is their number.
std::vector<int64_t> series_places(const Series* const* series, int32_t series_count, const LengthGrid& grid);

}  // namespace ardel
