// The exchanges between processes, run under mpirun with three processes: a failure on any
// process reaches every process at its next exchange, with the lowest failed rank's message.
#include <gtest/gtest.h>
#include <mpi.h>

#include "mpi/mpi_distribution.h"
#include "tree/search_step.h"

namespace ardel {
namespace {

// Spans all processes of the run. Its exchanges are collective, so each test must make the same
// sequence of them on every process.
MpiDistribution world() { return MpiDistribution(MPI_COMM_WORLD); }

TEST(MpiDistribution, GathersInRankOrderAndReduces) {
  const MpiDistribution processes = world();
  const double r = processes.rank();
  std::vector<CandidateRank> all;
  // Every process hands in two bests whose values depend on its rank, so a wrong order shows.
  // Positions from 2^40 up would be spoilt by a transfer in 32 bits.
  processes.gather_bests({{r, -r, int64_t{1} << (40 + processes.rank())}, {10 + r, 0.5, -1}}, all);
  ASSERT_EQ(all.size(), 2u * processes.ranks());
  for (int32_t k = 0; k < processes.ranks(); ++k) {
    EXPECT_EQ(all[2 * k].gain, k);
    EXPECT_EQ(all[2 * k].gap, -k);
    EXPECT_EQ(all[2 * k].position, int64_t{1} << (40 + k));
    EXPECT_EQ(all[2 * k + 1].gain, 10 + k);
  }
  // The highest gain is 10 plus the last rank, and it is the last entry: with three processes gain
  // 12 at place 5.
  EXPECT_EQ(best_place(all), 2u * processes.ranks() - 1);
  NodeCounters counters;
  counters.total_candidates = 1 + processes.rank();
  counters.bound_violations = 2;
  processes.sum_counters(counters);
  // The sum of 1 to n: three processes add 1, 2 and 3 to get 6. Every process sees the total in
  // its own counters.
  EXPECT_EQ(counters.total_candidates, processes.ranks() * (processes.ranks() + 1) / 2);
  EXPECT_EQ(counters.bound_violations, 2 * processes.ranks());
}

TEST(MpiDistribution, SharesRankZerosSeriesAndLines) {
  const MpiDistribution processes = world();
  std::vector<Series> series;
  // Holds plain values of different sizes and no pointers, since an address would mean nothing in
  // another process.
  struct Settings {
    int32_t a = 0;
    double b = 0.0;
    int64_t c = 0;
  } settings;
  // Only rank 0 fills the series and settings; elsewhere they stay empty or zero, so the checks
  // below can hold there only through the broadcast.
  if (processes.rank() == 0) {
    const double a[] = {1, 2, 3}, b[] = {4, 5};
    series.push_back(make_series(1, 3, a, 0));
    series.push_back(make_series(7, 2, b, 1));
    settings = {10, 2.5, int64_t{1} << 40};
  }
  processes.broadcast_input(series, settings);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(settings.a, 10);
  EXPECT_EQ(settings.b, 2.5);
  EXPECT_EQ(settings.c, int64_t{1} << 40);
  EXPECT_EQ(series[0].values, (std::vector<double>{1, 2, 3}));
  // The running sums arrive as well as the values: 4, then 4 + 5 = 9.
  EXPECT_EQ(series[1].sums, (std::vector<double>{4, 9}));
  EXPECT_EQ(series[1].label_class, 7);
  EXPECT_EQ(series[1].index, 1);

  // The last rank sends, so that with more than one process the line comes from the named owner
  // and not from rank 0.
  const int32_t owner = processes.ranks() - 1;
  const int32_t totals[] = {1, 1};
  // Every process builds the line with the same sizes before the broadcast, and only the owner
  // then changes it.
  DistanceLine line(2, 2, totals);
  if (processes.rank() == owner) {
    line.split.gain = 0.5;
    line.split.position = 0;
    line.entries[1].distance = 2.5;
    line.left_counts[1] = 1;
  }
  processes.broadcast_line(line, owner);
  EXPECT_EQ(line.split.gain, 0.5);
  EXPECT_EQ(line.split.position, 0);
  EXPECT_EQ(line.entries[1].distance, 2.5);
  EXPECT_EQ(line.left_counts[1], 1);
}

TEST(MpiDistribution, AFailureReachesEveryProcessWithTheLowestFailedRanksMessage) {
  const MpiDistribution processes = world();
  if (processes.ranks() < 3) GTEST_SKIP() << "needs three processes";
  std::string seen;
  try {
    // Ranks 1 and 2 fail, at different points; rank 0 goes on to its next exchange.
    if (processes.rank() == 2) processes.fail("ERROR two\n", false);
    std::vector<CandidateRank> all;
    // Ranks 1 and 2 differ in the flag as well as in the text, so the checks can tell whose
    // failure was passed on.
    if (processes.rank() == 1) processes.fail("ERROR one\n", true);
    processes.gather_bests({{0, 0}}, all);
    ADD_FAILURE() << "no failure seen";
  } catch (const PeerFailure& failure) {
    seen = failure.what();
    // Checked on every process: the flag comes from rank 1 together with its message, although
    // rank 2 failed with false.
    EXPECT_TRUE(failure.wait_for_key());
  }
  EXPECT_EQ(seen, "ERROR one\n");
  // Everyone left at the same exchange: the next one still matches.
  std::vector<CandidateRank> all;
  // A process left one exchange behind or ahead would hang here or pair with the wrong call.
  processes.gather_bests({{0, 0, processes.rank()}}, all);
  EXPECT_EQ(all.back().position, processes.ranks() - 1);
}

// Blocks that the processes sized differently (the bests, the settings) are refused on every
// process with one message, before anything is exchanged; the next exchange still matches.
TEST(MpiDistribution, BlocksOfDifferentSizesAreOneFailureOnEveryProcess) {
  const MpiDistribution processes = world();
  if (processes.ranks() < 2) GTEST_SKIP() << "needs two processes";
  // One process alone differs in size, yet the refusal must be raised on all of them.
  const bool last = processes.rank() == processes.ranks() - 1;
  const auto refusal = [](const std::string& sizes) {
    return "ERROR!!! the MPI processes exchange blocks of different sizes (" + sizes +
           " bytes): each must run the same program\n";
  };
  std::string seen;
  try {
    std::vector<CandidateRank> all;
    // A CandidateRank takes 24 bytes, so two make 48 and three make 72.
    processes.gather_bests(std::vector<CandidateRank>(last ? 3 : 2), all);
    ADD_FAILURE() << "no failure seen";
  } catch (const PeerFailure& failure) {
    seen = failure.what();
    EXPECT_FALSE(failure.wait_for_key());
  }
  EXPECT_EQ(seen, refusal("48 and 72"));
  // Keeps the first message from standing in for the second if the next exchange raises nothing.
  seen.clear();
  try {
    std::vector<Series> series;
    int64_t wide = 0;
    int32_t narrow = 0;
    // The type of the settings sets the block size, 4 bytes on the last rank and 8 on the others.
    // The message still names the smaller first, as it did above where the last rank had the
    // larger block.
    if (last) processes.broadcast_input(series, narrow);
    else processes.broadcast_input(series, wide);
    ADD_FAILURE() << "no failure seen";
  } catch (const PeerFailure& failure) {
    seen = failure.what();
  }
  EXPECT_EQ(seen, refusal("4 and 8"));
  std::vector<CandidateRank> all;
  processes.gather_bests({{0, 0, processes.rank()}}, all);
  EXPECT_EQ(all.back().position, processes.ranks() - 1);
}

}  // namespace
}  // namespace ardel

int main(int argc, char** argv) {
  // MPI starts before any test runs and ends after the last exchange, since the tests use
  // MPI_COMM_WORLD throughout.
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  // One report, from rank 0; every rank's result decides the status.
  if (rank != 0) delete testing::UnitTest::GetInstance()->listeners().Release(
      testing::UnitTest::GetInstance()->listeners().default_result_printer());
  const int failed = RUN_ALL_TESTS();
  int any = 0;
  // RUN_ALL_TESTS gives 0 or 1, so the maximum is 1 on every process if a test failed on any. The
  // call is collective: each process must get here, whatever its own result.
  MPI_Allreduce(&failed, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  MPI_Finalize();
  return any;
}
