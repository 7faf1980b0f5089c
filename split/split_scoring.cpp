#include "split/split_scoring.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "split/gain_estimate.h"

namespace ardel {

void put_all_right(DistanceLine& line) {
  for (int32_t c = 0; c < line.class_count; ++c) {
    line.left_counts[c] = 0;
    line.right_counts[c] = line.class_totals[c];
  }
  line.left_size = 0.0;
  line.right_size = static_cast<double>(line.capacity);
}

namespace {

// Entropy of one side, class by class in order; an empty side gives 0/0 for every class, fails
// p > 0 and so has entropy 0.
struct DirectEntropy {
  double operator()(const int32_t* counts, int32_t class_count, double size) const {
    return class_entropy(counts, class_count, size);
  }
};

struct TabledEntropy {
  const EntropyTerms& terms;
  double operator()(const int32_t* counts, int32_t class_count, double size) const {
    return tabled_entropy(terms, counts, class_count, size);
  }
};

double gain_of(DistanceLine& line, const DirectEntropy& entropy_of) {
  line.left_entropy = entropy_of(line.left_counts.data(), line.class_count, line.left_size);
  line.right_entropy = entropy_of(line.right_counts.data(), line.class_count, line.right_size);
  const double capacity = static_cast<double>(line.capacity);
  return (line.entropy - (line.left_size / capacity) * line.left_entropy) -
         (line.right_size / capacity) * line.right_entropy;
}

[[gnu::always_inline]] inline double gain_of(DistanceLine& line, const TabledEntropy& tabled) {
  return tabled_gain(line, tabled.terms);
}

// The right side's sum is formed afresh in entry order at every position, as the gap is
// defined; the left side's running sum adds the same terms in the same order.
double gap_of(const DistanceLine& line, int32_t position, double left_sum) {
  double right_sum = 0.0;
  for (int32_t k = position + 1; k < line.capacity; ++k) right_sum += line.entries[k].distance;
  const double left_mean = left_sum / (position + 1);
  const double right_mean = right_sum / (line.capacity - position);
  return (right_mean - left_mean) / std::sqrt(static_cast<double>(line.candidate.length));
}

// A cut lies only between two different distances: one inside a run of equal distances would
// name a split distance that sends the whole run to one side. The last position, with nothing
// after it, is no cut either.
bool is_cut(const DistanceLine& line, int32_t i) {
  return i + 1 < line.capacity && line.entries[i].distance != line.entries[i + 1].distance;
}

// Cut i's gain `g` into the highest so far and the cuts that reach it, in order.
void weigh_cut(double g, int32_t i, double& best_gain, std::vector<int32_t>& tied) {
  if (g > best_gain) {
    best_gain = g;
    tied.clear();
    tied.push_back(i);
  } else if (g == best_gain) {
    tied.push_back(i);
  }
}

// The cuts that reach the highest gain (above 0, or equal to 0 when none is above it), in
// order, into tied_positions; returns that gain. Every cut's gain is worked out in full.
template <typename Entropy>
double tie_cuts(DistanceLine& line, const Entropy& entropy_of, ScanCounts* counts) {
  put_all_right(line);
  double best_gain = 0.0;
  line.tied_positions.clear();
  for (int32_t i = 0; i < line.capacity; ++i) {
    move_to_left(line, line.entries[i].class_index);
    if (!is_cut(line, i)) continue;
    if (counts != nullptr) counts->full_gains += 1;
    weigh_cut(gain_of(line, entropy_of), i, best_gain, line.tied_positions);
  }
  return best_gain;
}

// Every cut in order from all entries on the right, with the estimate of its gain.
template <typename AtCut>
void sweep_estimates(DistanceLine& line, const EntropyTerms& terms, const AtCut& at_cut) {
  put_all_right(line);
  SideSums sums = all_right_sums(line, terms);
  for (int32_t i = 0; i < line.capacity; ++i) {
    const int32_t c = line.entries[i].class_index;
    shift_sums(sums, terms, line.left_counts[c], line.right_counts[c], 1);
    move_to_left(line, c);
    if (is_cut(line, i)) at_cut(i, estimated_gain(line, terms, sums, line.left_size, line.right_size));
  }
}

// tie_cuts for a line of many classes, from the table: the highest estimate less the margin is
// a gain some cut reaches, so a cut whose estimate falls short of it by more than the margin
// can neither be the best nor tie with it. Its gain is worked out in full at the other cuts
// alone, in order: the same highest gain and cuts.
double tie_estimated_cuts(DistanceLine& line, const EntropyTerms& terms, ScanCounts* counts) {
  const double margin = gain_estimate_margin(line.capacity, line.class_count);
  double reached = 0.0;
  sweep_estimates(line, terms, [&](int32_t, double estimate) { reached = std::max(reached, estimate - margin); });
  double best_gain = 0.0;
  line.tied_positions.clear();
  sweep_estimates(line, terms, [&](int32_t i, double estimate) {
    if (estimate + margin < reached) return;
    if (counts != nullptr) counts->full_gains += 1;
    weigh_cut(tabled_gain(line, terms), i, best_gain, line.tied_positions);
  });
  return best_gain;
}

// The split among the tied cuts, by the gap, only where it can decide: at the first position
// of a gain above 0 it is taken as it is, after that only a strictly higher gap moves the
// split, so the earliest position stays. The same choice, to the bit, as weighing the gap at
// every new best. Returns the gain.
double settle_split(DistanceLine& line, double best_gain) {
  double best_gap = 0.0;
  int32_t best_position = -1;
  bool first = best_gain > 0.0;
  double left_sum = 0.0;
  int32_t summed = 0;  // entries in left_sum
  for (const int32_t t : line.tied_positions) {
    for (; summed <= t; ++summed) left_sum += line.entries[summed].distance;
    const double s = gap_of(line, t, left_sum);
    if (first || s > best_gap) {
      best_gap = s;
      best_position = t;
      first = false;
    }
  }
  line.split.gap = best_gap;
  line.split.position = best_position;
  const int32_t p = best_position;
  if (0 <= p && p + 1 < line.count) {
    line.split.distance = (line.entries[p + 1].distance + line.entries[p].distance) * 0.5;
  } else {
    line.split.distance = 0.0;
  }
  line.split.gain = best_gain;
  return best_gain;
}

}  // namespace

double information_gain(DistanceLine& line) { return gain_of(line, DirectEntropy{}); }

double information_gain(DistanceLine& line, const EntropyTerms& terms) {
  return gain_of(line, TabledEntropy{terms});
}

double separation_gap(const DistanceLine& line, int32_t position) {
  double left_sum = 0.0;
  for (int32_t k = 0; k <= position; ++k) left_sum += line.entries[k].distance;
  return gap_of(line, position, left_sum);
}

double find_best_split(DistanceLine& line) {
  return settle_split(line, tie_cuts(line, DirectEntropy{}, nullptr));
}

double find_best_split(DistanceLine& line, const EntropyTerms& terms, ScanCounts* counts) {
  const double best_gain = goes_by_estimate(line, terms) ? tie_estimated_cuts(line, terms, counts)
                                                         : tie_cuts(line, TabledEntropy{terms}, counts);
  return settle_split(line, best_gain);
}

double recompute_at_split(DistanceLine& line) {
  put_all_right(line);
  for (int32_t k = 0; k <= line.split.position; ++k) move_to_left(line, line.entries[k].class_index);
  line.split.gain = information_gain(line);
  return line.split.gain;
}

}  // namespace ardel
