// The share of a node's candidate series among the threads that search it: the hand-out, the
// threshold and order each series is searched against, failures, and the node's best, which
// must not depend on the order the series are handed in.
#include "search/series_share.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace ardel {
namespace {

const int32_t kTotals[] = {2, 2};

// A line of a node of four series as a series' best: candidate series `series`, this gain and gap.
DistanceLine best_line(int32_t series, double gain, double gap) {
  DistanceLine line(4, 2, kTotals);
  reset(line, series, 0, 3);
  line.split.gain = gain;
  line.split.gap = gap;
  return line;
}

std::vector<int32_t> all_first(int32_t count) {
  std::vector<int32_t> first(static_cast<size_t>(count));
  std::iota(first.begin(), first.end(), 0);
  return first;
}

TEST(SeriesShare, HandsOutTheFirstPlaceOfEverySeriesOnceInCandidateOrder) {
  // Places 2 and 4 hold series 0 again, place 5 series 3.
  SeriesShare share({0, 1, 0, 3, 0, 3}, 0.0, nullptr);
  EXPECT_EQ(share.series_left(), 3);
  std::vector<int32_t> taken;
  double threshold = -1.0;
  std::optional<DistanceLine> order;
  uint64_t version = ~uint64_t{0};
  for (int32_t c; (c = share.take(threshold, order, version)) >= 0;) taken.push_back(c);
  EXPECT_EQ(taken, (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(share.series_left(), 0);
  EXPECT_EQ(share.take(threshold, order, version), -1);
  // Nothing beat a gain and gap of 0: the node has no best.
  EXPECT_FALSE(share.best().has_value());
}

TEST(SeriesShare, EachSeriesIsSearchedAgainstTheBestHandedInOrTheSample) {
  const DistanceLine sampled = best_line(2, 0.3, 0.05);
  SeriesShare share(all_first(4), 0.3, &sampled);
  double threshold = -1.0;
  std::optional<DistanceLine> order;
  uint64_t version = ~uint64_t{0};
  // Before any best: the sample's gain and line.
  ASSERT_EQ(share.take(threshold, order, version), 0);
  EXPECT_EQ(threshold, 0.3);
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(order->candidate.series_index, 2);
  // A best below the sample's gain: the threshold stays the sample's, the order is the best's.
  share.hand_in(0, CandidateRank{0.2, 0.4, 0}, best_line(0, 0.2, 0.4));
  ASSERT_EQ(share.take(threshold, order, version), 1);
  EXPECT_EQ(threshold, 0.3);
  EXPECT_EQ(order->candidate.series_index, 0);
  // A series with no best changes nothing; a taker that holds the latest order keeps its own.
  share.hand_in(1, CandidateRank{}, std::nullopt);
  order->candidate.start = 7;
  ASSERT_EQ(share.take(threshold, order, version), 2);
  EXPECT_EQ(order->candidate.start, 7);
  // A better best: its gain and its line.
  share.hand_in(2, CandidateRank{0.6, 0.1, 2}, best_line(2, 0.6, 0.1));
  ASSERT_EQ(share.take(threshold, order, version), 3);
  EXPECT_EQ(threshold, 0.6);
  EXPECT_EQ(order->candidate.series_index, 2);
  EXPECT_EQ(order->split.gain, 0.6);
}

TEST(SeriesShare, WithNeitherBestNorSampleThereIsNoOrder) {
  SeriesShare share(all_first(2), 0.0, nullptr);
  double threshold = -1.0;
  std::optional<DistanceLine> order = best_line(1, 0.5, 0.5);
  uint64_t version = ~uint64_t{0};
  ASSERT_EQ(share.take(threshold, order, version), 0);
  EXPECT_EQ(threshold, 0.0);
  EXPECT_FALSE(order.has_value());
}

// Series 1, 2 and 4 tie for the best, series 3 has the same gain and a lower gap, series 5
// none: whatever the order the bests come in, series 1's line is the node's.
TEST(SeriesShare, TheBestIsTheFirstOfEqualsInCandidateOrderWhateverTheHandInOrder) {
  struct Best {
    int32_t series;
    double gain, gap;
  };
  const Best bests[] = {{0, 0.4, 0.9}, {1, 0.7, 0.2}, {2, 0.7, 0.2}, {3, 0.7, 0.1}, {4, 0.7, 0.2}, {5, 0.0, 0.0}};
  std::vector<size_t> order(std::size(bests));
  std::iota(order.begin(), order.end(), 0);
  int32_t orders = 0;
  do {
    SeriesShare share(all_first(6), 0.0, nullptr);
    double threshold = 0.0;
    std::optional<DistanceLine> line;
    uint64_t version = ~uint64_t{0};
    while (share.take(threshold, line, version) >= 0) {
    }
    std::string handed;
    for (const size_t k : order) {
      const Best& b = bests[k];
      // A series' place in candidate order stands for its candidates' places.
      share.hand_in(b.series, b.gain > 0.0 ? CandidateRank{b.gain, b.gap, b.series} : CandidateRank{},
                    b.gain > 0.0 ? std::optional<DistanceLine>(best_line(b.series, b.gain, b.gap)) : std::nullopt);
      handed += std::to_string(b.series);
    }
    const std::optional<DistanceLine> best = share.best();
    ASSERT_TRUE(best.has_value()) << handed;
    EXPECT_EQ(best->candidate.series_index, 1) << "handed in " << handed;
    EXPECT_EQ(best->split.gap, 0.2) << "handed in " << handed;
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 720);
}

TEST(SeriesShare, AFailureStopsTheHandOutAndIsWhatTheBestThrows) {
  SeriesShare share(all_first(5), 0.0, nullptr);
  double threshold = 0.0;
  std::optional<DistanceLine> order;
  uint64_t version = ~uint64_t{0};
  ASSERT_EQ(share.take(threshold, order, version), 0);
  share.hand_in(0, CandidateRank{0.5, 0.5, 0}, best_line(0, 0.5, 0.5));
  share.fail(std::make_exception_ptr(std::runtime_error("first")));
  share.fail(std::make_exception_ptr(std::runtime_error("second")));
  EXPECT_EQ(share.series_left(), 0);
  EXPECT_EQ(share.take(threshold, order, version), -1);
  try {
    share.best();
    ADD_FAILURE() << "no failure thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
}

}  // namespace
}  // namespace ardel
