/*
 * Keeps the results of a batch of candidates in flat arrays indexed by candidate number, so that
 * candidates scored side by side write to separate slots. resize_candidates has to come first,
 * since score_candidate writes by index and grows nothing. load_candidate goes the other way and
 * turns a slot back into a working line, which needs the entries to have been kept.
 */
#include "search/scored_candidates.h"

#include <algorithm>

#include "split/split_scoring.h"

namespace ardel {

void resize_candidates(ScoredCandidates& scored, int64_t candidates, int32_t capacity,
                       bool keep_entries) {
  const auto count = static_cast<size_t>(candidates);
  scored.capacity = capacity;
  scored.keep_entries = keep_entries;
  if (keep_entries) scored.entries.resize(count * static_cast<size_t>(capacity));
  scored.split.resize(count);
  scored.candidate.resize(count);
}

std::vector<int64_t> first_candidates(int32_t series_length, const std::vector<int32_t>& lengths) {
  std::vector<int64_t> first(lengths.size() + 1, 0);
  // A series of 10 values with lengths 3 and 5 has 8 and 6 starts, giving {0, 8, 14}: candidate 9
  // is start 1 of length 5.
  for (size_t g = 0; g < lengths.size(); ++g) first[g + 1] = first[g] + (series_length - lengths[g] + 1);
  return first;
}

void score_candidate(ScoredCandidates& scored, int64_t index, const DistanceLineEntry* unsorted,
                     int32_t series_index, int32_t start, int32_t length, DistanceLine& scratch,
                     const EntropyTerms& terms, std::vector<int32_t>* order) {
  reset(scratch, series_index, start, length);
  insert_all(scratch, unsorted, order);
  find_best_split(scratch, terms);
  const auto i = static_cast<size_t>(index);
  if (scored.keep_entries)
    std::copy_n(scratch.entries.begin(), scored.capacity,
                scored.entries.begin() + static_cast<int64_t>(i) * scored.capacity);
  scored.split[i] = scratch.split;
  scored.candidate[i] = scratch.candidate;
}

void load_candidate(const ScoredCandidates& scored, int64_t index, DistanceLine& line) {
  const auto i = static_cast<size_t>(index);
  line.candidate = scored.candidate[i];
  line.split = scored.split[i];
  // class_totals, class_count and capacity are not stored per candidate, so they must already be
  // the node's.
  line.count = line.capacity;
  std::copy_n(scored.entries.begin() + static_cast<int64_t>(i) * scored.capacity, scored.capacity,
              line.entries.begin());
  // The split scan ends with every entry on the left.
  for (int32_t c = 0; c < line.class_count; ++c) {
    line.left_counts[c] = line.class_totals[c];
    line.right_counts[c] = 0;
  }
  line.left_size = static_cast<double>(line.capacity);
  line.right_size = 0.0;
}

}  // namespace ardel
