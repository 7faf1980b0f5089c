// Every merge of bests by candidate rank: whatever order the bests of threads, helpers or
// processes arrive in, the best is the same, exact ties in gain and gap included (the earlier
// candidate wins those).
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

#include "split/distance_line.h"
#include "tree/distribution.h"

namespace ardel {
namespace {

// Per series of a node, its best: three of them tie in gain and gap, one ties in gain alone,
// one has the higher gap at a lower gain; series 1's is the earliest of the ties.
const std::vector<CandidateRank> kSeriesBests = {
    {0.5, 0.1, 2}, {0.5, 0.2, 15}, {0.4, 0.9, 20}, {0.5, 0.2, 31}, {0.5, 0.2, 44}};
constexpr int32_t kBestSeries = 1;

// Calls `merge` with every order of the series 0..size-1.
template <typename Merge>
void in_every_order(size_t size, Merge merge) {
  std::vector<int32_t> order(size);
  std::iota(order.begin(), order.end(), 0);
  do merge(order);
  while (std::next_permutation(order.begin(), order.end()));
}

TEST(CandidateRank, TheBestOfASetIsTheSameInEveryOrder) {
  std::vector<CandidateRank> bests = kSeriesBests;
  bests.push_back(CandidateRank{});  // none: a gain and gap of 0 before every candidate
  in_every_order(bests.size(), [&](const std::vector<int32_t>& order) {
    std::vector<CandidateRank> merged;
    CandidateRank folded{-1.0, 0.0, -1};
    for (const int32_t k : order) {
      merged.push_back(bests[static_cast<size_t>(k)]);
      if (merged.back() > folded) folded = merged.back();
    }
    EXPECT_EQ(folded.position, kSeriesBests[kBestSeries].position);
    EXPECT_EQ(merged[best_place(merged)].position, kSeriesBests[kBestSeries].position);
  });
}

TEST(CandidateRank, EqualGainAndGapGoToTheEarlierCandidate) {
  const CandidateRank early{0.5, 0.2, 3}, late{0.5, 0.2, 4};
  EXPECT_TRUE(early > late);
  EXPECT_FALSE(late > early);
  EXPECT_FALSE(early > early);
  // A candidate that only ties with none does not beat it.
  EXPECT_FALSE((CandidateRank{0.0, 0.0, 0}) > CandidateRank{});
  EXPECT_TRUE((CandidateRank{0.0, 0.1, 0}) > CandidateRank{});
}

}  // namespace
}  // namespace ardel
