#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "search_matrix/reachable_gain.h"

namespace ardel {

// The check of a candidate between waves of measuring: the series measured by then, merged in
// line order, and whether its gain can still reach the best of the series before its own.

// One candidate's best matches: series j's distance is best[holder[j] * stride] (the copies of
// one series share the first measured copy's).
struct CandidateMatches {
  const double* best;
  size_t stride;
  const int32_t* holder;
  double of(int32_t j) const { return best[static_cast<size_t>(holder[j]) * stride]; }
};

// The cut before every series, as a reaching cut.
constexpr int32_t kBeforeAll = -2;

// What a candidate's checks keep from one to the next: the measured series in line order
// (distance, then series) and their distances; the reaching cut, the cut that reached at the
// last check, named by the series before it (kBeforeAll: the cut before every series; -1: none
// yet).
struct MeasuredLine {
  double* distance;
  int32_t* series;
  int32_t* reaching_cut;
};

// The measured lines of a group's candidates, [length][start][k], and their reaching cuts.
struct MeasuredLines {
  std::vector<double> distance;
  std::vector<int32_t> series;
  std::vector<int32_t> reaching_cut;  // [length][start]
  int32_t series_count = 0;
  MeasuredLine of(size_t candidate) {
    const size_t at = candidate * static_cast<size_t>(series_count);
    return MeasuredLine{distance.data() + at, series.data() + at, reaching_cut.data() + candidate};
  }
};

// What every check of a candidate series reads: the node's terms, its classes, the order its
// series are measured in and the gain to reach.
struct CheckTerms {
  const GainReach* reach;
  const int32_t* class_of;
  const int32_t* order;
  double threshold;
};

// Working space of one caller.
struct CheckScratch {
  ReachScratch reach;
  std::vector<std::pair<double, int32_t>> arrivals;
};

// The series order[before..to) into the line of the `before` measured ones, in line order.
void merge_measured(const CandidateMatches& matches, const int32_t* order, int32_t before, int32_t to,
                    const MeasuredLine& line, std::vector<std::pair<double, int32_t>>& arrivals);

// The line's reaching cut among its `measured` series, by the number of them before it (-1:
// none): the cut to try first.
int32_t reaching_cut_place(const CandidateMatches& matches, const MeasuredLine& line, int32_t measured);

// One candidate's check with the series order[0..to) measured (`counts` of them per class),
// those from `before` on new: whether its gain can still reach the threshold.
bool still_reaches(const CheckTerms& terms, const CandidateMatches& matches, int32_t before, int32_t to,
                   const int32_t* counts, const MeasuredLine& line, CheckScratch& scratch);

}  // namespace ardel
