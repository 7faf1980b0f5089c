// A forest's idle threads: the subtrees offered and withdrawn, the node searches helped (the
// neediest first), the waits for a helper, and the first failure that stops them all.
#include "forest/idle_threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "search/candidate_loop.h"
#include "search/series_share.h"
#include "search_matrix/exhaustive_search.h"

namespace ardel {
namespace {

// What a helper's search of a node does besides searching, before and after: each test sets
// its own while it runs.
struct HelperHook {
  std::function<void(const NodeSearchInput&)> before = [](const NodeSearchInput&) {};
  std::function<void(const NodeSearchInput&)> after = [](const NodeSearchInput&) {};
};
HelperHook hook;

class HookedSearch final : public NodeSearch {
 public:
  explicit HookedSearch(const NodeSearchInput& input) : input_(input), search_(make_exhaustive_search(input)) {}
  std::optional<DistanceLine> search(const DistanceLine& working, NodeCounters& counters) override {
    return search_->search(working, counters);
  }
  void help(const DistanceLine& working, SeriesShare& share) override {
    hook.before(input_);
    search_->help(working, share);
    hook.after(input_);
  }

 private:
  const NodeSearchInput& input_;
  std::unique_ptr<NodeSearch> search_;
};

std::unique_ptr<NodeSearch> hooked_step(const NodeSearchInput& input) { return std::make_unique<HookedSearch>(input); }

SharedSubtree subtree_of(std::function<void()> grow) {
  SharedSubtree subtree;
  subtree.grow = std::move(grow);
  return subtree;
}

std::vector<Series> make_set(int32_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::vector<Series> set;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = k % 2;
    std::vector<double> x(20);
    double walk = 0.0;
    for (int32_t t = 0; t < 20; ++t) {
      walk += noise(random);
      const double place = (t - (5.0 + 6.0 * c)) / 2.0;
      x[t] = 0.4 * walk + 2.0 * std::exp(-place * place);
    }
    set.push_back(make_series(c, 20, x.data(), k));
  }
  return set;
}

std::vector<const Series*> places_of(const std::vector<Series>& set) {
  std::vector<const Series*> places;
  for (const Series& s : set) places.push_back(&s);
  return places;
}

std::vector<int32_t> totals_of(const std::vector<Series>& set) {
  std::vector<int32_t> totals(2, 0);
  for (const Series& s : set) totals[s.label_class] += 1;
  return totals;
}

// A node open to helpers as a search would open it: its series shared out, none taken yet.
struct SearchedNode {
  explicit SearchedNode(int32_t count, uint64_t seed = 3)
      : set(make_set(count, seed)),
        places(places_of(set)),
        totals(totals_of(set)),
        input{places.data(), classes(), count, lengths, workers, progress},
        working(count, 2, totals.data()),
        share(first_copies(places.data(), count), 0.0, nullptr),
        shared{&input, &working, &share} {}

  const int32_t* classes() {
    for (const Series& s : set) class_of.push_back(s.label_class);
    return class_of.data();
  }
  // The node's best as its own thread alone finds it.
  std::optional<DistanceLine> alone() {
    NodeCounters counters;
    return make_exhaustive_search(input)->search(working, counters);
  }

  std::vector<Series> set;
  std::vector<const Series*> places;
  std::vector<int32_t> totals, class_of;
  LengthGrid lengths{4, 12, 4};
  WorkerPool workers{1};
  ProgressLine line{false};
  NodeProgress progress{line, 1, 0.0};
  NodeSearchInput input;
  DistanceLine working;
  SeriesShare share;
  SharedNode shared;
};

void expect_same_best(SearchedNode& node) {
  const std::optional<DistanceLine> shared = node.share.best();
  const std::optional<DistanceLine> alone = node.alone();
  ASSERT_TRUE(alone.has_value());
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(shared->candidate.series_index, alone->candidate.series_index);
  EXPECT_EQ(shared->candidate.start, alone->candidate.start);
  EXPECT_EQ(shared->candidate.length, alone->candidate.length);
  EXPECT_EQ(shared->split.gain, alone->split.gain);
  EXPECT_EQ(shared->split.gap, alone->split.gap);
  EXPECT_EQ(shared->split.position, alone->split.position);
}

class IdleThreadsTest : public ::testing::Test {
 protected:
  void TearDown() override { hook = HelperHook{}; }
};

TEST_F(IdleThreadsTest, AHelperSearchesAnOpenNodeToTheOneThreadBestUntilEveryTreeIsDone) {
  IdleThreads idle(hooked_step, 1);
  SearchedNode node(9);
  int32_t searches = 0;
  hook.after = [&](const NodeSearchInput&) {
    ++searches;
    idle.tree_done();
  };
  idle.open(node.shared);
  idle.help_until_done();  // returns once the one tree is done
  idle.close(node.shared);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(node.share.series_left(), 0);
  EXPECT_FALSE(idle.stopped());
  EXPECT_EQ(idle.failure(), nullptr);
  expect_same_best(node);
}

TEST_F(IdleThreadsTest, TheSearchWithTheMostSeriesLeftIsHelpedFirst) {
  IdleThreads idle(hooked_step, 1);
  SearchedNode few(3), many(7, 4);
  std::vector<int32_t> helped;
  hook.before = [&](const NodeSearchInput& input) { helped.push_back(input.series_count); };
  hook.after = [&](const NodeSearchInput&) {
    if (helped.size() == 2) idle.tree_done();
  };
  idle.open(few.shared);
  idle.open(many.shared);
  idle.help_until_done();
  idle.close(many.shared);
  idle.close(few.shared);
  EXPECT_EQ(helped, (std::vector<int32_t>{7, 3}));
  expect_same_best(few);
  expect_same_best(many);
}

TEST_F(IdleThreadsTest, OfferedSubtreesAreGrownFirstInTheOrderOffered) {
  IdleThreads idle(hooked_step, 1);
  SearchedNode node(4);
  std::vector<std::string> grown;
  SharedSubtree first = subtree_of([&] { grown.push_back("first"); });
  SharedSubtree second = subtree_of([&] {
    grown.push_back("second");
    idle.tree_done();
  });
  SharedSubtree withdrawn = subtree_of([&] { grown.push_back("withdrawn"); });
  idle.open(node.shared);
  idle.offer(first);
  idle.offer(withdrawn);
  idle.offer(second);
  std::exception_ptr failure;
  // One not taken yet comes back to its node, which grows it itself.
  EXPECT_TRUE(idle.withdraw(withdrawn, failure));
  idle.help_until_done();
  idle.close(node.shared);
  EXPECT_EQ(grown, (std::vector<std::string>{"first", "second"}));
  // A subtree a helper grew is done when withdrawn, with no failure.
  EXPECT_FALSE(idle.withdraw(first, failure));
  EXPECT_FALSE(idle.withdraw(second, failure));
  EXPECT_EQ(failure, nullptr);
  // The tree was done before any thread helped the search.
  EXPECT_EQ(node.share.series_left(), 4);
}

// What the helpers kept about a subtree ends with its withdrawal: offered again, it is
// untaken until a helper takes it again.
TEST_F(IdleThreadsTest, AWithdrawnSubtreeOfferedAgainStartsUntaken) {
  IdleThreads idle(hooked_step, 1);
  int32_t grown = 0;
  SharedSubtree subtree = subtree_of([&] {
    if (++grown == 1) idle.tree_done();
  });
  std::exception_ptr failure;
  idle.offer(subtree);
  idle.help_until_done();
  EXPECT_FALSE(idle.withdraw(subtree, failure));
  idle.offer(subtree);
  EXPECT_TRUE(idle.withdraw(subtree, failure));
  EXPECT_EQ(grown, 1);
}

TEST_F(IdleThreadsTest, WaitingForASubtreeTakenElsewhereTheNodeHelpsTheOpenSearches) {
  IdleThreads idle(hooked_step, 1);
  SearchedNode node(6);
  std::promise<void> started, release;
  SharedSubtree subtree = subtree_of([&] {
    started.set_value();
    release.get_future().wait();
  });
  std::thread helper([&] { idle.help_until_done(); });
  idle.offer(subtree);
  started.get_future().wait();  // the helper holds the subtree
  std::thread::id searched_on;
  hook.after = [&](const NodeSearchInput&) {
    searched_on = std::this_thread::get_id();
    release.set_value();
  };
  idle.open(node.shared);
  // The helper is held in the subtree until this thread has searched the node.
  std::exception_ptr failure;
  EXPECT_FALSE(idle.withdraw(subtree, failure));
  EXPECT_EQ(failure, nullptr);
  EXPECT_EQ(searched_on, std::this_thread::get_id());
  idle.close(node.shared);
  idle.tree_done();
  helper.join();
  expect_same_best(node);
}

TEST_F(IdleThreadsTest, AFailingSubtreeStopsTheForestWithItsFailure) {
  IdleThreads idle(hooked_step, 2);
  SearchedNode node(4);
  bool later_grown = false;
  SharedSubtree failing = subtree_of([] { throw std::runtime_error("planted"); });
  SharedSubtree later = subtree_of([&] { later_grown = true; });
  idle.open(node.shared);
  idle.offer(failing);
  idle.offer(later);
  idle.help_until_done();  // returns though no tree is done
  EXPECT_TRUE(idle.stopped());
  EXPECT_TRUE(idle.stop_flag().load());
  // Its node gets the failure when it withdraws the subtree.
  std::exception_ptr failure;
  EXPECT_FALSE(idle.withdraw(failing, failure));
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(idle.failure(), failure);
  // Nothing more is started: neither the next subtree nor the open search.
  EXPECT_FALSE(later_grown);
  EXPECT_TRUE(idle.withdraw(later, failure));
  EXPECT_EQ(node.share.series_left(), 4);
  idle.close(node.shared);
}

TEST_F(IdleThreadsTest, AFailingHelperSearchFailsTheNodeAndStopsTheForest) {
  IdleThreads idle(hooked_step, 1);
  SearchedNode node(5);
  hook.before = [](const NodeSearchInput&) { throw std::runtime_error("helper"); };
  idle.open(node.shared);
  idle.help_until_done();
  idle.close(node.shared);
  EXPECT_TRUE(idle.stopped());
  EXPECT_EQ(node.share.series_left(), 0);
  try {
    node.share.best();
    ADD_FAILURE() << "the node's best did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "helper");
  }
  try {
    std::rethrow_exception(idle.failure());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "helper");
  }
}

TEST_F(IdleThreadsTest, TheFirstFailureIsTheOneKept) {
  IdleThreads idle(hooked_step, 3);
  EXPECT_FALSE(idle.stopped());
  const std::exception_ptr first = std::make_exception_ptr(std::runtime_error("first"));
  idle.fail(first);
  idle.fail(std::make_exception_ptr(std::runtime_error("second")));
  EXPECT_TRUE(idle.stop_flag().load());
  EXPECT_EQ(idle.failure(), first);
  idle.help_until_done();  // a stopped forest: returns at once
}

}  // namespace
}  // namespace ardel
