// Both node searches against a plain one that computes everything itself: every candidate of
// every series, each window z-normalised value by value, each best match the nearest window,
// each distance line sorted, the split scan and the rule between candidates written out as
// they are defined. It shares nothing with the searches but the series record. The searches
// take dot products from running sums and tables, so their distances differ from the plain
// ones in the last digits: the winner and every place must match exactly, the figures to
// rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search_bound/bounded_search.h"
#include "search_matrix/exhaustive_search.h"

namespace ardel {
namespace {

// The distance of a series with no window of the candidate's length: after every real one.
constexpr double kNoWindow = 9999999999999.99;

struct Node {
  std::vector<Series> series;
  std::vector<const Series*> places;  // the node's list; a series may stand in it more than once
  std::vector<int32_t> classes;       // per place
  int32_t class_count = 0;
  LengthGrid lengths;
  ShapeletDistance distance = ShapeletDistance::normalised;
};

// The window's values less their mean over their population deviation; empty when the window
// is flat (every value the same).
std::vector<double> normalised(const Series& x, int32_t start, int32_t length) {
  const double* v = x.values.data() + start;
  if (std::all_of(v, v + length, [&](double value) { return value == v[0]; })) return {};
  double sum = 0.0;
  for (int32_t t = 0; t < length; ++t) sum += v[t];
  const double mean = sum / length;
  double squares = 0.0;
  for (int32_t t = 0; t < length; ++t) squares += (v[t] - mean) * (v[t] - mean);
  const double deviation = std::sqrt(squares / length);
  std::vector<double> z(static_cast<size_t>(length));
  for (int32_t t = 0; t < length; ++t) z[t] = (v[t] - mean) / deviation;
  return z;
}

// The Euclidean distance of a normalised candidate to a target window. A flat target stands
// at deviation 1: its normalised values are all 0 and it correlates with nothing, which puts
// it at the square root of 2L (the candidate's squares add up to L, and the distance is taken
// as that of a window whose squares do too).
double distance(const std::vector<double>& candidate, const Series& target, int32_t start) {
  const auto length = static_cast<int32_t>(candidate.size());
  const std::vector<double> z = normalised(target, start, length);
  if (z.empty()) return std::sqrt(2.0 * length);
  double squares = 0.0;
  for (int32_t t = 0; t < length; ++t) squares += (candidate[t] - z[t]) * (candidate[t] - z[t]);
  return std::sqrt(squares);
}

// The raw distance: the values as they were read, compared as they are.
double raw_distance(const Series& a, int32_t s, const Series& b, int32_t k, int32_t length) {
  double squares = 0.0;
  for (int32_t t = 0; t < length; ++t) {
    const double d = read_value(a, s + t) - read_value(b, k + t);
    squares += d * d;
  }
  return std::sqrt(squares);
}

struct Entry {
  int32_t series = -1, position = -1;
  double distance = kNoWindow;
  int32_t class_index = -1;
};

// Class entropy, natural logarithm, class by class in order. Mirror-image splits have the
// same gain in exact arithmetic; the order of the operations, the one the split rule is
// defined by, decides which of them rounds higher.
double entropy(const std::vector<int32_t>& counts, double size) {
  double e = 0.0;
  for (const int32_t count : counts) {
    const double p = count / size;
    if (p > 0) e = e - std::log(p) * p;
  }
  return e;
}

struct Split {
  double gain = 0.0, gap = 0.0;
  int32_t position = -1;
  double distance = 0.0;
};

// Cuts between two different distances only (the last position is none): higher gain, then
// higher gap, both strict, from a gain and gap of 0.
Split best_split(const std::vector<Entry>& line, int32_t class_count, int32_t length) {
  const auto n = static_cast<int32_t>(line.size());
  std::vector<int32_t> totals(static_cast<size_t>(class_count), 0);
  for (const Entry& e : line) totals[e.class_index] += 1;
  const double node_entropy = entropy(totals, n);
  Split best;
  std::vector<int32_t> left(static_cast<size_t>(class_count), 0);
  for (int32_t i = 0; i + 1 < n; ++i) {
    left[line[i].class_index] += 1;
    if (line[i].distance == line[i + 1].distance) continue;
    std::vector<int32_t> right = totals;
    for (int32_t c = 0; c < class_count; ++c) right[c] -= left[c];
    const double left_size = i + 1, right_size = n - i - 1;
    const double gain = (node_entropy - (left_size / n) * entropy(left, left_size)) -
                        (right_size / n) * entropy(right, right_size);
    double left_sum = 0.0, right_sum = 0.0;
    for (int32_t k = 0; k <= i; ++k) left_sum += line[k].distance;
    for (int32_t k = i + 1; k < n; ++k) right_sum += line[k].distance;
    // The right mean's divisor is one more than the entries it sums.
    const double gap = (right_sum / (n - i) - left_sum / (i + 1)) / std::sqrt(static_cast<double>(length));
    if (gain > best.gain || (gain == best.gain && gap > best.gap))
      best = Split{gain, gap, i, (line[i + 1].distance + line[i].distance) * 0.5};
  }
  return best;
}

struct Found {
  int32_t series = 0, start = 0, length = 0;
  Split split;
  std::vector<Entry> line;
};

// The node's best candidate by the plain rules; nothing when none beats a gain and gap of 0.
std::optional<Found> plain_search(const Node& node) {
  const auto n = static_cast<int32_t>(node.places.size());
  std::optional<Found> best;
  for (int32_t c = 0; c < n; ++c) {
    // A later place of a series has the very lines of its first place, which it cannot beat.
    if (std::find(node.places.begin(), node.places.begin() + c, node.places[c]) != node.places.begin() + c)
      continue;
    const Series& a = *node.places[c];
    for (int64_t L = node.lengths.min_length; L <= node.lengths.max_length && L <= a.length;
         L += node.lengths.step) {
      const auto length = static_cast<int32_t>(L);
      for (int32_t s = 0; s + length <= a.length; ++s) {
        const bool raw = node.distance == ShapeletDistance::raw;
        const std::vector<double> candidate = normalised(a, s, length);
        if (!raw && candidate.empty()) continue;  // a flat window is no candidate of shape
        std::vector<Entry> line;
        std::map<const Series*, Entry> nearest;  // per series: its places have the same match
        for (int32_t j = 0; j < n; ++j) {
          const Series& b = *node.places[j];
          Entry entry{j, -1, kNoWindow, node.classes[j]};
          const auto known = nearest.find(&b);
          if (known != nearest.end()) {
            entry.position = known->second.position;
            entry.distance = known->second.distance;
          }
          // The nearest window, the earliest of equals.
          for (int32_t k = 0; known == nearest.end() && k + length <= b.length; ++k) {
            const double d = raw ? raw_distance(a, s, b, k, length) : distance(candidate, b, k);
            if (d < entry.distance) {
              entry.distance = d;
              entry.position = k;
            }
          }
          nearest.emplace(&b, entry);
          // Ascending, equal distances in series order: after every entry not farther.
          auto at = line.begin();
          while (at != line.end() && at->distance <= entry.distance) ++at;
          line.insert(at, entry);
        }
        const Split split = best_split(line, node.class_count, length);
        const double best_gain = best ? best->split.gain : 0.0, best_gap = best ? best->split.gap : 0.0;
        if (split.gain > best_gain || (split.gain == best_gain && split.gap > best_gap))
          best = Found{c, s, length, split, std::move(line)};
      }
    }
  }
  return best;
}

std::optional<DistanceLine> node_search(const Node& node, SearchStep step, int32_t threads,
                                        bool abandon = true, const Distribution* distribution = nullptr) {
  const auto n = static_cast<int32_t>(node.places.size());
  std::vector<int32_t> totals(static_cast<size_t>(node.class_count), 0);
  for (const int32_t c : node.classes) totals[c] += 1;
  const DistanceLine working(n, node.class_count, totals.data());
  WorkerPool workers(threads);
  ProgressLine line(false);
  const NodeProgress progress{line, 1, 0.0};
  NodeCounters counters;
  NodeSearchInput input{node.places.data(), node.classes.data(), n, node.lengths, workers, progress};
  input.abandon_candidates = abandon;
  input.distribution = distribution;
  input.distance = node.distance;
  return step(input)->search(working, counters);
}

// Real values: per class a bump of its own width and place on a random walk, with noise; a
// few series copy an earlier one, or, `twice`, every odd one the one before it with its class
// (whichever candidate wins, a copy of it comes later). One series holds a flat stretch at 0,
// exactly flat in its running sums too; windows on its edges are the only ones of their shape.
// Another repeats its first half: of two equally near windows the earlier is the best match.
// Values are multiples of 2^-12, so that every sum of values and of products is exact: equal
// windows then give equal distances in every search, as they do in the plain one.
Node make_node(int32_t count, int32_t classes, int32_t shortest, int32_t longest, LengthGrid lengths,
               uint64_t seed, bool twice) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::uniform_int_distribution<int32_t> length_of(shortest, longest);
  Node node;
  node.class_count = classes;
  node.lengths = lengths;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = twice && k % 2 == 1 ? node.classes[k - 1] : (k * 7 + 3) % classes;
    const int32_t n = length_of(random);
    std::vector<double> x(static_cast<size_t>(n));
    double walk = noise(random) * 10.0;
    for (int32_t t = 0; t < n; ++t) {
      walk += noise(random);
      const double place = (t - (4.0 + 5.0 * c)) / (1.5 + c);
      x[t] = std::round((0.5 * walk + 2.5 * std::exp(-place * place) + 0.1 * noise(random)) * 4096.0) / 4096.0;
    }
    if (k == 1) std::fill(x.begin() + n / 4, x.begin() + n / 2, 0.0);
    if (k == 2) std::copy(x.begin(), x.begin() + n / 2, x.begin() + (n + 1) / 2);
    if (twice ? k % 2 == 1 : k % 9 == 8) x = node.series[k - 1].values;
    node.series.push_back(make_series(c, static_cast<int32_t>(x.size()), x.data(), k));
    node.classes.push_back(c);
  }
  for (const Series& s : node.series) node.places.push_back(&s);
  return node;
}

void expect_same(const std::optional<Found>& plain, const std::optional<DistanceLine>& found,
                 const std::string& what) {
  ASSERT_EQ(plain.has_value(), found.has_value()) << what;
  if (!plain) return;
  const Found& a = *plain;
  const DistanceLine& b = *found;
  // Distances near 0 are square roots of rounding (of 2L times a correlation near 1): there to
  // 1e-6 times the square root of L, elsewhere relative 1e-9.
  const double rounding = 1e-6 * std::sqrt(static_cast<double>(a.length));
  const auto near = [&](double x, double y) { return std::abs(x - y) <= rounding + 1e-9 * std::abs(x); };
  EXPECT_EQ(a.series, b.candidate.series_index) << what;
  EXPECT_EQ(a.start, b.candidate.start) << what;
  EXPECT_EQ(a.length, b.candidate.length) << what;
  EXPECT_EQ(a.split.position, b.split.position) << what;
  EXPECT_PRED2(near, a.split.gain, b.split.gain) << what;
  EXPECT_PRED2(near, a.split.gap, b.split.gap) << what;
  EXPECT_PRED2(near, a.split.distance, b.split.distance) << what;
  ASSERT_EQ(static_cast<int32_t>(a.line.size()), b.capacity) << what;
  for (int32_t k = 0; k < b.capacity; ++k) {
    const Entry& x = a.line[k];
    const DistanceLineEntry& y = b.entries[k];
    EXPECT_EQ(x.series, y.series_index) << what << ", entry " << k;
    EXPECT_EQ(x.position, y.position) << what << ", entry " << k;
    EXPECT_EQ(a.length, y.length) << what << ", entry " << k;
    EXPECT_PRED2(near, x.distance, y.distance) << what << ", entry " << k;
    EXPECT_EQ(x.class_index, y.class_index) << what << ", entry " << k;
  }
}

std::string name_of(const Node& node) {
  return std::to_string(node.places.size()) + " series, " + std::to_string(node.class_count) +
         " classes, lengths " + std::to_string(node.lengths.min_length) + ".." +
         std::to_string(node.lengths.max_length) + " step " + std::to_string(node.lengths.step);
}

// Both searches on 1, 3 and 8 threads, and the matrix search measuring every candidate in full,
// find the plain search's winner and line.
void expect_plain_winner(const Node& node, const std::string& name) {
  const std::optional<Found> plain = plain_search(node);
  for (const int32_t threads : {1, 3, 8}) {
    const std::string what = name + ", " + std::to_string(threads) + " threads";
    expect_same(plain, node_search(node, make_bounded_search, threads), "bounded search, " + what);
    expect_same(plain, node_search(node, make_exhaustive_search, threads), "matrix search, " + what);
  }
  expect_same(plain, node_search(node, make_exhaustive_search, 1, false), "matrix search measuring all, " + name);
}

TEST(ReferenceSearch, BothSearchesFindThePlainWinnerAndLine) {
  struct Case {
    int32_t count, classes, shortest, longest;
    LengthGrid lengths;
    bool twice = false;
  };
  const Case cases[] = {
      {2, 2, 12, 12, {3, 12, 1}},     // two series, every length
      {5, 2, 20, 20, {4, 20, 4}},
      {9, 3, 18, 30, {5, 30, 5}},     // unequal lengths: some series too short for a length
      {12, 4, 25, 25, {10, 25, 3}},
      {17, 3, 30, 34, {8, 24, 8}},    // the longest length below the series' lengths
      {21, 2, 24, 24, {6, 24, 9}},
      {8, 2, 16, 40, {3, 40, 2}},
      {14, 5, 20, 28, {2, 6, 1}},     // the shortest windows: many equal distances
      {10, 2, 20, 26, {4, 20, 4}, true},  // equal candidates: the first stays
      {12, 3, 15, 30, {3, 15, 3}, true},
      {6, 3, 420, 420, {200, 400, 100}},  // long: the matrix search fills and scans four diagonals at a time
  };
  for (const uint64_t seed : {11, 12, 13}) {
    for (const Case& c : cases) {
      const Node node = make_node(c.count, c.classes, c.shortest, c.longest, c.lengths, seed * 100 + c.count, c.twice);
      expect_plain_winner(node, name_of(node) + ", seed " + std::to_string(seed));
    }
  }
}

// The lengths of a candidate series are grouped by the memory they take (window statistics of
// every place, a scored line and best matches per candidate); a node of many places and many
// lengths fills more than one group per series, whose bests carry from one to the next.
TEST(ReferenceSearch, LengthsInSeveralGroupsGiveThePlainWinner) {
  // 130 places of 6 series of 100 values, lengths 2..100: per length some 540 KB in the matrix
  // search, 850 KB in the bounded one, against a budget of 48 MB for a thread.
  Node node = make_node(6, 3, 100, 100, LengthGrid{2, 100, 1}, 5, false);
  for (int32_t k = 6; k < 130; ++k) {
    node.places.push_back(&node.series[static_cast<size_t>((k * 5) % 6)]);
    node.classes.push_back(node.classes[static_cast<size_t>((k * 5) % 6)]);
  }
  const std::optional<Found> plain = plain_search(node);
  ASSERT_TRUE(plain.has_value());
  for (const SearchStep step : {make_bounded_search, make_exhaustive_search}) {
    const std::string what = step == make_bounded_search ? "bounded search" : "matrix search";
    expect_same(plain, node_search(node, step, 1, true), what);
  }
}

// The raw distance over the grid of cases: levels count, flat windows are candidates, and a
// few series lie far from zero (held shifted by an offset of their own), so that the
// distances between series of different offsets take the shift term.
TEST(ReferenceSearch, RawDistanceFindsThePlainWinnerAndLine) {
  struct Case {
    int32_t count, classes, shortest, longest;
    LengthGrid lengths;
    bool twice = false;
    double lifted = 0.0;  // added to every third series
  };
  const Case cases[] = {
      {2, 2, 12, 12, {3, 12, 1}},
      {5, 2, 20, 20, {4, 20, 4}},
      {9, 3, 18, 30, {5, 30, 5}},
      {12, 4, 25, 25, {10, 25, 3}, false, 65536.0},
      {17, 3, 30, 34, {8, 24, 8}},
      {8, 2, 16, 40, {1, 40, 2}},     // windows of one value: a level alone
      {14, 5, 20, 28, {2, 6, 1}, false, 65536.0},
      {10, 2, 20, 26, {4, 20, 4}, true},
      {12, 3, 15, 30, {3, 15, 3}, true, 4096.0},
      {6, 3, 420, 420, {200, 400, 100}},
  };
  for (const uint64_t seed : {11, 12}) {
    for (const Case& c : cases) {
      Node node = make_node(c.count, c.classes, c.shortest, c.longest, c.lengths, seed * 100 + c.count, c.twice);
      node.distance = ShapeletDistance::raw;
      if (c.lifted != 0.0) {
        for (size_t k = 0; k < node.series.size(); k += 3) {
          std::vector<double> x = node.series[k].values;
          for (double& v : x) v += c.lifted;
          node.series[k] = make_series(node.series[k].label_class, static_cast<int32_t>(x.size()), x.data(),
                                       static_cast<int32_t>(k));
        }
      }
      expect_plain_winner(node, "raw, " + name_of(node) + ", seed " + std::to_string(seed));
    }
  }
}

}  // namespace
}  // namespace ardel
