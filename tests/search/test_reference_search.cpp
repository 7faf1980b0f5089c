// Both node searches against a plain one: every candidate of every series, every window of
// every series, each dot product its own sum, each distance line sorted, the best split by the
// split rule, and of equally good candidates the first one enumerated. The two searches sum
// their dot products differently (directly, or as a difference of running sums along a
// diagonal of the product table), so the plain search sums each the way the search it checks
// does; everything else, winner and whole distance line, must then match bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search_bound/bounded_search.h"
#include "search_matrix/exhaustive_search.h"
#include "series/segment_stats.h"
#include "split/distance_line.h"
#include "split/split_scoring.h"

namespace ardel {
namespace {

enum class Dots { direct, diagonal };

// The dot product of windows (s, L) of a and (k, L) of b.
double plain_dot(const Series& a, int32_t s, const Series& b, int32_t k, int32_t L, Dots dots) {
  if (dots == Dots::direct) {
    double sum = 0.0;
    for (int32_t t = 0; t < L; ++t) sum = sum + a.values[s + t] * b.values[k + t];
    return sum;
  }
  // Along the diagonal k - s from its first cell, in row 0 or column 0: the sum up to the
  // window's last row less the sum up to the row before its first.
  const int32_t shift = k - s;
  const int32_t first_row = shift < 0 ? -shift : 0;
  double before = 0.0, running = 0.0;
  for (int32_t r = first_row; r <= s + L - 1; ++r) {
    if (r == s) before = running;
    running = a.values[r] * b.values[r + shift] + running;
  }
  return running - before;
}

struct Node {
  std::vector<Series> series;
  std::vector<int32_t> classes;
  int32_t class_count = 0;
  LengthGrid lengths;
};

// The node's best candidate by the plain rules; nothing when none beats a gain and gap of 0.
std::optional<DistanceLine> plain_search(const Node& node, Dots dots) {
  const auto n = static_cast<int32_t>(node.series.size());
  std::vector<int32_t> totals(static_cast<size_t>(node.class_count), 0);
  for (const int32_t c : node.classes) totals[c] += 1;
  DistanceLine line(n, node.class_count, totals.data());
  std::optional<DistanceLine> best;
  double best_gain = 0.0, best_gap = 0.0;
  std::vector<DistanceLineEntry> entries(static_cast<size_t>(n));
  for (int32_t c = 0; c < n; ++c) {
    const Series& a = node.series[c];
    for (int64_t L = node.lengths.min_length; L <= node.lengths.max_length && L <= a.length;
         L += node.lengths.step) {
      const auto length = static_cast<int32_t>(L);
      for (int32_t s = 0; s + length <= a.length; ++s) {
        const WindowStats stats = segment_stats(a, s, length);
        const double deviation = candidate_deviation(stats.variance);
        if (deviation == 0.0) continue;  // a flat window is no candidate
        const CandidateTerms terms = candidate_terms(length, stats.mean, deviation);
        for (int32_t j = 0; j < n; ++j) {
          const Series& b = node.series[j];
          double nearest = kNoMatchDistance;
          int32_t position = -1;
          for (int32_t k = 0; k + length <= b.length; ++k) {
            const WindowStats target = segment_stats(b, k, length);
            const double d = normalised_distance(plain_dot(a, s, b, k, length, dots), terms, target.mean,
                                                 target_deviation(target.variance));
            if (d < nearest) {
              nearest = d;
              position = k;
            }
          }
          entries[j] = DistanceLineEntry{j, position, length, nearest, node.classes[j]};
        }
        reset(line, c, s, length);
        insert_all(line, entries.data());
        find_best_split(line);
        if (line.split.gain > best_gain || (line.split.gain == best_gain && line.split.gap > best_gap)) {
          best_gain = line.split.gain;
          best_gap = line.split.gap;
          if (!best) best.emplace();
          copy_from(*best, line);
        }
      }
    }
  }
  return best;
}

std::optional<DistanceLine> node_search(const Node& node, SearchStep step, int32_t threads) {
  const auto n = static_cast<int32_t>(node.series.size());
  std::vector<const Series*> pointers;
  for (const Series& s : node.series) pointers.push_back(&s);
  std::vector<int32_t> totals(static_cast<size_t>(node.class_count), 0);
  for (const int32_t c : node.classes) totals[c] += 1;
  const DistanceLine working(n, node.class_count, totals.data());
  WorkerPool workers(threads);
  ProgressLine line(false);
  const NodeProgress progress{line, 1, 0.0};
  NodeCounters counters;
  return step(NodeSearchInput{pointers.data(), node.classes.data(), n, node.lengths, workers, progress})
      ->search(working, counters);
}

// Real values: per class a bump of its own width and place on a random walk, with noise; a
// few series copy an earlier one or hold a flat stretch.
Node make_node(int32_t count, int32_t classes, int32_t shortest, int32_t longest, LengthGrid lengths,
               uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::uniform_int_distribution<int32_t> length_of(shortest, longest);
  Node node;
  node.class_count = classes;
  node.lengths = lengths;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = (k * 7 + 3) % classes;
    const int32_t n = length_of(random);
    std::vector<double> x(static_cast<size_t>(n));
    double walk = noise(random) * 10.0;
    for (int32_t t = 0; t < n; ++t) {
      walk += noise(random);
      const double place = (t - (4.0 + 5.0 * c)) / (1.5 + c);
      x[t] = 0.5 * walk + 2.5 * std::exp(-place * place) + 0.1 * noise(random);
    }
    if (k % 6 == 5) std::fill(x.begin() + n / 4, x.begin() + n / 2, x[n / 4]);
    if (k % 9 == 8) x = node.series[k - 1].values;
    node.series.push_back(make_series(c, static_cast<int32_t>(x.size()), x.data(), k));
    node.classes.push_back(c);
  }
  return node;
}

void expect_same(const std::optional<DistanceLine>& plain, const std::optional<DistanceLine>& found,
                 const std::string& what) {
  ASSERT_EQ(plain.has_value(), found.has_value()) << what;
  if (!plain) return;
  const DistanceLine& a = *plain;
  const DistanceLine& b = *found;
  EXPECT_EQ(a.candidate.series_index, b.candidate.series_index) << what;
  EXPECT_EQ(a.candidate.start, b.candidate.start) << what;
  EXPECT_EQ(a.candidate.length, b.candidate.length) << what;
  EXPECT_EQ(a.split.gain, b.split.gain) << what;
  EXPECT_EQ(a.split.gap, b.split.gap) << what;
  EXPECT_EQ(a.split.position, b.split.position) << what;
  EXPECT_EQ(a.split.distance, b.split.distance) << what;
  ASSERT_EQ(a.capacity, b.capacity) << what;
  for (int32_t k = 0; k < a.capacity; ++k) {
    const DistanceLineEntry &x = a.entries[k], &y = b.entries[k];
    EXPECT_EQ(x.series_index, y.series_index) << what << ", entry " << k;
    EXPECT_EQ(x.position, y.position) << what << ", entry " << k;
    EXPECT_EQ(x.length, y.length) << what << ", entry " << k;
    EXPECT_EQ(x.distance, y.distance) << what << ", entry " << k;
    EXPECT_EQ(x.class_index, y.class_index) << what << ", entry " << k;
  }
}

TEST(ReferenceSearch, BothSearchesFindThePlainWinnerAndLine) {
  struct Case {
    int32_t count, classes, shortest, longest;
    LengthGrid lengths;
  };
  const Case cases[] = {
      {2, 2, 12, 12, {3, 12, 1}},     // two series, every length
      {5, 2, 20, 20, {4, 20, 4}},
      {9, 3, 18, 30, {5, 30, 5}},     // unequal lengths: some series too short for a length
      {12, 4, 25, 25, {10, 25, 3}},
      {17, 3, 30, 34, {8, 24, 8}},    // the longest length below the series' lengths
      {21, 2, 24, 24, {6, 24, 9}},
      {6, 3, 420, 420, {200, 400, 100}},  // long: the matrix search fills and scans four diagonals at a time
  };
  uint64_t seed = 11;
  for (const Case& c : cases) {
    const Node node = make_node(c.count, c.classes, c.shortest, c.longest, c.lengths, seed++);
    const std::string name = std::to_string(c.count) + " series, " + std::to_string(c.classes) +
                             " classes, lengths " + std::to_string(c.lengths.min_length) + ".." +
                             std::to_string(c.lengths.max_length) + " step " + std::to_string(c.lengths.step);
    const std::optional<DistanceLine> direct = plain_search(node, Dots::direct);
    const std::optional<DistanceLine> diagonal = plain_search(node, Dots::diagonal);
    for (const int32_t threads : {1, 3, 8}) {
      const std::string what = name + ", " + std::to_string(threads) + " threads";
      expect_same(direct, node_search(node, make_bounded_search, threads), "bounded search, " + what);
      expect_same(diagonal, node_search(node, make_exhaustive_search, threads), "matrix search, " + what);
    }
  }
}

}  // namespace
}  // namespace ardel
