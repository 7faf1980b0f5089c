// The matrix search with and without abandoning candidates that can no longer win: the same
// best line, the same gain and gap for every candidate it still measures, and for every one it
// abandons a true gain below the best it was measured against.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

#include "search_matrix/exhaustive_search.h"

namespace ardel {
namespace {

// Input of one comparison. search() passes pointers to the elements of `series`, so the vector
// must not grow or be moved from while a search runs.
struct Node {
  std::string name;
  std::vector<Series> series;
  int32_t class_count;
  LengthGrid lengths;
};

// Class c is a bump of its own width at its own place on a random walk; a few series are
// copies or flat, so that equal distances and flat windows occur.
Node make_node(const std::string& name, int32_t count, int32_t classes, int32_t shortest,
               int32_t longest, uint64_t seed) {
  // The seed fixes the engine, but the standard leaves the distributions' algorithms open, so
  // another standard library may draw other values. The comparisons hold between searches of the
  // same node, not against stored numbers.
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::uniform_int_distribution<int32_t> length_of(shortest, longest);
  Node node{name, {}, classes, {}};
  for (int32_t k = 0; k < count; ++k) {
    // Classes are dealt in turn, so series k and k - classes always share one; three series of two
    // classes split 2 and 1.
    const int32_t c = k % classes;
    const int32_t n = length_of(random);
    std::vector<double> x(static_cast<size_t>(n));
    double walk = 0.0;
    for (int32_t t = 0; t < n; ++t) {
      walk += noise(random);
      // The bump of class c is centred on point 5 + 7c. With nine classes, class 8 has its centre
      // at 61, past the end of series of 30 to 34 points, and is left with almost nothing but its
      // walk.
      const double place = (t - (5.0 + 7.0 * c)) / (2.0 + c);
      x[t] = walk * 0.3 + 3.0 * std::exp(-place * place);
    }
    // For n = 30 this levels points 10 to 14, enough for two flat windows of length 4.
    if (k % 7 == 3) std::fill(x.begin() + n / 3, x.begin() + n / 2, x[n / 3]);  // a flat stretch
    // The test on k keeps the index from going negative. Series 10 is levelled by the line above
    // and then replaced whole, and the copy may differ in length from n, which is why x.size() is
    // passed on below.
    if (k % 11 == 10 && k >= classes) x = node.series[k - classes].values;  // a copy, same class
    node.series.push_back(make_series(c, static_cast<int32_t>(x.size()), x.data()));
  }
  // Taken after the loop, from the lengths the series really got: the longest drawn may fall short
  // of `longest`.
  node.lengths = LengthGrid{4, length_range(node.series).longest, 5};
  return node;
}

struct Outcome {
  std::optional<DistanceLine> best;
  NodeCounters counters;
  std::vector<CandidateRecord> trace;
};

// Runs one search with a line, pool and counters of its own, so that two runs on a node have only
// its series and lengths in common.
Outcome search(Node& node, bool abandon, int32_t threads) {
  std::vector<const Series*> pointers;
  std::vector<int32_t> classes;
  for (const Series& s : node.series) {
    pointers.push_back(&s);
    classes.push_back(s.label_class);
  }
  std::vector<int32_t> totals(static_cast<size_t>(node.class_count), 0);
  for (const Series& s : node.series) totals[s.label_class] += 1;
  const auto n = static_cast<int32_t>(pointers.size());
  const DistanceLine working(n, node.class_count, totals.data());
  WorkerPool workers(threads);
  ProgressLine line(false);
  const NodeProgress progress{line, 1, 0.0};
  Outcome outcome;
  NodeSearchInput input{pointers.data(), classes.data(), n, node.lengths, workers, progress};
  input.abandon_candidates = abandon;
  // The search writes its records through this pointer, so `outcome` has to stay in place until
  // search() returns.
  input.trace = &outcome.trace;
  outcome.best = make_exhaustive_search(input)->search(working, outcome.counters);
  return outcome;
}

// Gains, gaps and distances are compared exactly, without a tolerance, and entries place by place,
// so equal distances must also come out in the same order. The size assertion keeps the loop
// within both lists; when it fails it leaves this helper only, and the calling test goes on.
void expect_same_line(const DistanceLine& a, const DistanceLine& b) {
  EXPECT_EQ(a.candidate.series_index, b.candidate.series_index);
  EXPECT_EQ(a.candidate.start, b.candidate.start);
  EXPECT_EQ(a.candidate.length, b.candidate.length);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.split.gain, b.split.gain);
  EXPECT_EQ(a.split.gap, b.split.gap);
  EXPECT_EQ(a.split.distance, b.split.distance);
  EXPECT_EQ(a.split.position, b.split.position);
  EXPECT_EQ(a.left_counts, b.left_counts);
  EXPECT_EQ(a.right_counts, b.right_counts);
  EXPECT_EQ(a.left_size, b.left_size);
  EXPECT_EQ(a.right_size, b.right_size);
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (size_t k = 0; k < a.entries.size(); ++k) {
    EXPECT_EQ(a.entries[k].series_index, b.entries[k].series_index) << k;
    EXPECT_EQ(a.entries[k].position, b.entries[k].position) << k;
    EXPECT_EQ(a.entries[k].length, b.entries[k].length) << k;
    EXPECT_EQ(a.entries[k].distance, b.entries[k].distance) << k;
    EXPECT_EQ(a.entries[k].class_index, b.entries[k].class_index) << k;
  }
}

// The nodes the searches are compared on.
std::vector<Node> test_nodes() {
  std::vector<Node> nodes;
  nodes.push_back(make_node("two classes", 14, 2, 30, 30, 1));
  nodes.push_back(make_node("three classes, unequal lengths", 21, 3, 22, 40, 2));
  nodes.push_back(make_node("five classes", 30, 5, 36, 36, 3));
  nodes.push_back(make_node("nine classes: past the corners", 27, 9, 30, 34, 4));
  nodes.push_back(make_node("three series", 3, 2, 12, 20, 5));
  return nodes;
}

// The search without abandoning is the reference: its trace holds the true gain of the candidates
// the other searches give up on.
TEST(Abandoning, ChangesNothingButTheWorkAndThePrunedCount) {
  std::vector<Node> nodes = test_nodes();
  int64_t abandoned_in_all = 0;
  for (Node& node : nodes) {
    SCOPED_TRACE(node.name);
    const Outcome plain = search(node, false, 1);
    const Outcome one = search(node, true, 1);
    const Outcome three = search(node, true, 3);
    EXPECT_EQ(plain.counters.pruned_candidates, 0);
    ASSERT_EQ(plain.best.has_value(), one.best.has_value());
    ASSERT_EQ(plain.best.has_value(), three.best.has_value());
    if (plain.best) {
      expect_same_line(*plain.best, *one.best);
      expect_same_line(*plain.best, *three.best);
    }
    EXPECT_EQ(one.counters.total_candidates, plain.counters.total_candidates);
    // Which candidates are abandoned must not depend on how the threads are timed, so both this
    // total and the flag of each candidate below have to match.
    EXPECT_EQ(three.counters.pruned_candidates, one.counters.pruned_candidates);
    ASSERT_EQ(one.trace.size(), plain.trace.size());
    int64_t abandoned = 0;
    for (size_t k = 0; k < one.trace.size(); ++k) {
      const CandidateRecord& a = one.trace[k];
      const CandidateRecord& p = plain.trace[k];
      ASSERT_EQ(a.series, p.series);
      ASSERT_EQ(a.length, p.length);
      ASSERT_EQ(a.start, p.start);
      EXPECT_EQ(a.abandoned, three.trace[k].abandoned);
      if (a.abandoned) {
        ++abandoned;
        // Strictly below: equal gains are decided by the gap, so a candidate that ties with the
        // threshold could still win and must not be abandoned.
        EXPECT_LT(p.gain, a.threshold) << "series " << a.series << " length " << a.length
                                       << " start " << a.start;
      } else {
        EXPECT_EQ(a.gain, p.gain);
        EXPECT_EQ(a.gap, p.gap);
      }
    }
    EXPECT_EQ(abandoned, one.counters.pruned_candidates);
    EXPECT_LE(one.counters.series_measured, plain.counters.series_measured);
    abandoned_in_all += abandoned;
  }
  // Without this, a search that never abandons would pass every check above. The sum runs over all
  // nodes, so a single node may abandon none.
  EXPECT_GT(abandoned_in_all, 0);
}

}  // namespace
}  // namespace ardel
