#include "search/node_candidates.h"

#include <unordered_map>

namespace ardel {

std::vector<int32_t> candidate_lengths(const LengthGrid& grid, int32_t series_length) {
  std::vector<int32_t> lengths;
  // 64-bit, so a step past the largest 32-bit length ends the loop instead of wrapping; a
  // length past the series gives no window, nor does any longer one.
  for (int64_t wide = grid.min_length; wide <= grid.max_length && wide <= series_length; wide += grid.step)
    lengths.push_back(static_cast<int32_t>(wide));
  return lengths;
}

std::vector<int32_t> first_copies(const Series* const* series, int32_t series_count) {
  std::vector<int32_t> first(static_cast<size_t>(series_count));
  std::unordered_map<const Series*, int32_t> seen;
  for (int32_t j = 0; j < series_count; ++j) first[j] = seen.emplace(series[j], j).first->second;
  return first;
}

std::vector<int32_t> searched_copies(const Series* const* series, int32_t series_count,
                                     const std::vector<bool>* drawn) {
  if (drawn == nullptr) return first_copies(series, series_count);
  // The first drawn place of each series: a later one has the same candidates, which cannot
  // win over those.
  std::vector<int32_t> first(static_cast<size_t>(series_count), -1);
  std::unordered_map<const Series*, int32_t> seen;
  for (int32_t j = 0; j < series_count; ++j)
    if ((*drawn)[static_cast<size_t>(j)]) first[j] = seen.emplace(series[j], j).first->second;
  return first;
}

std::vector<int64_t> series_places(const Series* const* series, int32_t series_count, const LengthGrid& grid) {
  std::vector<int64_t> places(static_cast<size_t>(series_count) + 1, 0);
  for (int32_t j = 0; j < series_count; ++j) {
    int64_t starts = 0;
    for (const int32_t length : candidate_lengths(grid, series[j]->length)) starts += series[j]->length - length + 1;
    places[static_cast<size_t>(j) + 1] = places[static_cast<size_t>(j)] + starts;
  }
  return places;
}

}  // namespace ardel
