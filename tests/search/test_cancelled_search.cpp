// A run cancelled while a node's search is under way: the search stops at its next check,
// after the candidate series it was in (the report of the last one is a check too), with
// Cancelled, and leaves its threads fit for the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search_bound/bounded_search.h"
#include "search_matrix/exhaustive_search.h"

namespace ardel {
namespace {

// The first of two processes, the other a copy of it, that requests `cancel` once `series`
// candidate series are done (the best line is handed out after each one that has a best), and
// counts the series done.
struct CancelAfter final : Distribution {
  CancelAfter(int32_t series_in, StopToken& cancel_in) : series(series_in), cancel(cancel_in) {}
  int32_t series;
  StopToken& cancel;
  mutable int32_t done = 0;
  int32_t rank() const override { return 0; }
  int32_t ranks() const override { return 2; }
  void gather_bests(const std::vector<CandidateRank>& mine, std::vector<CandidateRank>& all) const override {
    all = mine;
    all.insert(all.end(), mine.begin(), mine.end());
  }
  void sum_counters(NodeCounters&) const override {}
  void broadcast_line(DistanceLine&, int32_t) const override {
    if (++done == series) cancel.request();
  }
};

std::vector<Series> make_set(int32_t count, int32_t length) {
  std::mt19937_64 random(9);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::vector<Series> set;
  for (int32_t k = 0; k < count; ++k) {
    std::vector<double> x(static_cast<size_t>(length));
    double walk = 0.0;
    for (int32_t t = 0; t < length; ++t) {
      walk += noise(random);
      const double place = (t - (6.0 + 8.0 * (k % 3))) / 2.0;
      x[t] = 0.4 * walk + 2.0 * std::exp(-place * place);
    }
    set.push_back(make_series(k % 3, length, x.data(), k));
  }
  return set;
}

// The node of a set of series, all of them, of three classes.
struct Node {
  explicit Node(const std::vector<Series>& set) {
    for (const Series& s : set) {
      places.push_back(&s);
      classes.push_back(s.label_class);
      totals[s.label_class] += 1;
    }
  }
  int32_t count() const { return static_cast<int32_t>(places.size()); }
  std::vector<const Series*> places;
  std::vector<int32_t> classes;
  std::vector<int32_t> totals = std::vector<int32_t>(3, 0);
  LengthGrid lengths{4, 24, 2};
};

std::optional<DistanceLine> search(SearchStep step, const Node& node, WorkerPool& workers, ProgressLine& line,
                                   const Distribution* distribution, const StopToken* stop = nullptr) {
  const NodeProgress progress{line, 1, 0.0};
  const DistanceLine working(node.count(), 3, node.totals.data());
  NodeSearchInput input{node.places.data(), node.classes.data(), node.count(), node.lengths, workers, progress,
                        distribution};
  input.stop = stop;
  NodeCounters counters;
  return step(input)->search(working, counters);
}

struct Searched {
  bool cancelled = false;
  int32_t series_done = 0;
  std::optional<DistanceLine> after;  // the next search on the same threads
};

// Searches the node on a thread of its own, cancelled after `series` candidate series, then
// searches it again uncancelled on the same threads.
Searched search_cancelled(SearchStep step, int32_t threads, const Node& node, int32_t series) {
  std::future<Searched> run = std::async(std::launch::async, [&] {
    Searched result;
    WorkerPool workers(threads);
    StopToken cancel;
    ProgressLine line(false);
    CancelAfter distribution(series, cancel);
    try {
      search(step, node, workers, line, &distribution, &cancel);
    } catch (const Cancelled&) {
      result.cancelled = true;
    }
    result.series_done = distribution.done;
    result.after = search(step, node, workers, line, nullptr);
    return result;
  });
  // A search that hangs fails the test instead of the run.
  if (run.wait_for(std::chrono::minutes(2)) != std::future_status::ready) std::abort();
  return run.get();
}

TEST(CancelledSearch, StopsAfterTheCandidateSeriesItWasInAndLeavesItsThreadsFit) {
  const std::vector<Series> set = make_set(12, 30);
  const Node node(set);
  for (const SearchStep step : {make_bounded_search, make_exhaustive_search}) {
    WorkerPool one(1);
    ProgressLine silent(false);
    const std::optional<DistanceLine> alone = search(step, node, one, silent, nullptr);
    ASSERT_TRUE(alone.has_value());
    for (const int32_t threads : {1, 3}) {
      for (const int32_t series : {1, 5, 12}) {
        const std::string what = std::string(step == make_bounded_search ? "bounded" : "matrix") + " search, " +
                                 std::to_string(threads) + " threads, cancelled after " + std::to_string(series);
        const Searched searched = search_cancelled(step, threads, node, series);
        EXPECT_TRUE(searched.cancelled) << what;
        EXPECT_EQ(searched.series_done, series) << what;
        ASSERT_TRUE(searched.after.has_value()) << what;
        EXPECT_EQ(searched.after->candidate.series_index, alone->candidate.series_index) << what;
        EXPECT_EQ(searched.after->candidate.start, alone->candidate.start) << what;
        EXPECT_EQ(searched.after->candidate.length, alone->candidate.length) << what;
        EXPECT_EQ(searched.after->split.gain, alone->split.gain) << what;
        EXPECT_EQ(searched.after->split.gap, alone->split.gap) << what;
      }
    }
  }
}

}  // namespace
}  // namespace ardel
