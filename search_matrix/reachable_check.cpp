/*
 * Keeps a candidate's measured series sorted and tests whether its gain can still reach the
 * threshold. Each check merges the newly measured series into the line, then hands on the cut that
 * reached last time, remembered by its series because places shift as others arrive. Successive
 * ranges must join up, the first starting at 0.
 */
#include "search_matrix/reachable_check.h"

namespace ardel {

void merge_measured(const CandidateMatches& matches, const int32_t* order, int32_t before, int32_t to,
                    const MeasuredLine& line, std::vector<std::pair<double, int32_t>>& arrivals) {
  // The new series in line order (distance, then series), merged into those before.
  arrivals.clear();
  for (int32_t k = before; k < to; ++k) {
    // In by insertion: a wave brings a few series.
    const std::pair<double, int32_t> arrival{matches.of(order[k]), order[k]};
    arrivals.push_back(arrival);
    size_t place = arrivals.size() - 1;
    for (; place > 0 && arrival < arrivals[place - 1]; --place) arrivals[place] = arrivals[place - 1];
    arrivals[place] = arrival;
  }
  // Filling from the back moves each old entry before its place is overwritten, so the line needs
  // room for `to` entries. Once the arrivals are placed, the old entries left already stand where
  // they belong.
  double* distance = line.distance;
  int32_t* series = line.series;
  int32_t old_end = before, new_end = to - before, out = to;
  while (new_end > 0) {
    const auto& arrival = arrivals[new_end - 1];
    if (old_end > 0 && (distance[old_end - 1] > arrival.first ||
                        (distance[old_end - 1] == arrival.first && series[old_end - 1] > arrival.second))) {
      --out;
      --old_end;
      distance[out] = distance[old_end];
      series[out] = series[old_end];
    } else {
      --out;
      --new_end;
      distance[out] = arrival.first;
      series[out] = arrival.second;
    }
  }
}

int32_t reaching_cut_place(const CandidateMatches& matches, const MeasuredLine& line, int32_t measured) {
  const int32_t before = *line.reaching_cut;  // the series before the cut
  // Place 0 is a real cut with nothing before it; -1 says that none has reached yet.
  if (before == kBeforeAll) return 0;
  if (before < 0) return -1;
  const double d = matches.of(before);
  // Counts the entries up to and including the cut's series: for distances 1, 2, 4 with that
  // series at 2, low ends at 2.
  int32_t low = 0, high = measured;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (line.distance[middle] < d || (line.distance[middle] == d && line.series[middle] <= before)) low = middle + 1;
    else high = middle;
  }
  return low;
}

bool still_reaches(const CheckTerms& terms, const CandidateMatches& matches, int32_t before, int32_t to,
                   const int32_t* counts, const MeasuredLine& line, CheckScratch& scratch) {
  merge_measured(matches, terms.order, before, to, line, scratch.arrivals);
  // The cut that reached at the last check first.
  int32_t cut = reaching_cut_place(matches, line, to);
  if (!can_reach(*terms.reach, line.series, terms.class_of, to, counts, terms.threshold, cut, scratch.reach))
    return false;
  *line.reaching_cut = cut == 0 ? kBeforeAll : line.series[cut - 1];
  return true;
}

}  // namespace ardel
