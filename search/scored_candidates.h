#pragma once

#include <cstdint>
#include <vector>

#include "split/distance_line.h"
#include "split/entropy_terms.h"

namespace ardel {

// Candidates whose distance lines were filled and scored apart from the search order (and so
// possibly side by side): per candidate its entries in distance order and the split found.
// The steps that depend on the order (the best so far, the reference pool) then read them in
// order.
struct ScoredCandidates {
  int32_t capacity = 0;                     // entries per candidate: the series of the node
  bool keep_entries = true;                 // a search that never reloads lines keeps none
  std::vector<DistanceLineEntry> entries;   // [candidate][capacity], when kept
  std::vector<SplitChoice> split;
  std::vector<CandidateId> candidate;
};

void resize_candidates(ScoredCandidates& scored, int64_t candidates, int32_t capacity,
                       bool keep_entries = true);

// Where each length's candidates of a series of `series_length` values begin when they are
// numbered length by length, start by start; the last entry is their number. Lengths ascend
// and none exceeds the series.
std::vector<int64_t> first_candidates(int32_t series_length, const std::vector<int32_t>& lengths);

// The length (its index in `lengths`) of candidate `index`.
inline size_t length_of(const std::vector<int64_t>& first, int64_t index) {
  size_t g = 0;
  while (first[g + 1] <= index) ++g;
  return g;
}

// Fills `scratch` (a line of the node) with the entries of series 0..capacity-1 as the search
// inserts them, scores it with find_best_split and keeps the result as candidate `index`.
// `order` is the caller's sort hint (see insert_all).
void score_candidate(ScoredCandidates& scored, int64_t index, const DistanceLineEntry* unsorted,
                     int32_t series_index, int32_t start, int32_t length, DistanceLine& scratch,
                     const EntropyTerms& terms, std::vector<int32_t>* order = nullptr);

// Makes `line` (a line of the node, with its arrays) what the working line was right after
// find_best_split for candidate `index`: the same fields that copy_from and the gain bound
// read, and every entry on the left side, as the scan leaves it.
void load_candidate(const ScoredCandidates& scored, int64_t index, DistanceLine& line);

}  // namespace ardel
