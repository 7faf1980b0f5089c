#pragma once

#include <mpi.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "series/channels.h"
#include "series/series.h"
#include "tree/distribution.h"

namespace ardel {

// Another process failed; `what` is the one message of the lowest-ranked process that did.
class PeerFailure : public std::runtime_error {
 public:
  PeerFailure(const std::string& message, bool wait_for_key)
      : std::runtime_error(message), wait_for_key_(wait_for_key) {}
  bool wait_for_key() const { return wait_for_key_; }

 private:
  bool wait_for_key_;
};

// The processes of one MPI communicator searching one tree. Every exchange starts with a
// check-in: a process that failed (bad input read by rank 0, memory, threads) checks in with
// its message instead of going on, and every process then leaves with a PeerFailure carrying
// the message of the lowest failed rank, so that a failure never leaves the others waiting.
// An exchange of blocks that each process sizes itself (the bests, the settings) checks in
// with its size: when the sizes differ, every process leaves with one PeerFailure instead.
class MpiDistribution final : public Distribution {
 public:
  explicit MpiDistribution(MPI_Comm communicator);
  int32_t rank() const override { return rank_; }
  int32_t ranks() const override { return ranks_; }
  void gather_bests(const std::vector<CandidateRank>& mine,
                    std::vector<CandidateRank>& all) const override;
  void sum_counters(NodeCounters& counters) const override;
  void broadcast_line(DistanceLine& line, int32_t owner) const override;

  // Rank 0's series and run settings on every process: `settings` is a record of
  // `settings_bytes` bytes that can be copied as bytes, of one type on every process.
  void broadcast_input(std::vector<Series>& series, void* settings, int settings_bytes) const;

  template <typename Record>
  void broadcast_input(std::vector<Series>& series, Record& settings) const {
    // Copied whole, so a field added to the record travels with the others.
    static_assert(std::is_trivially_copyable_v<Record>);
    broadcast_input(series, &settings, static_cast<int>(sizeof settings));
  }
  // Rank 0's channels after the first (`channel_count` in all, as broadcast with the settings)
  // on every process: each as the first, case k at k.
  void broadcast_other_channels(OtherChannels& other_channels, int32_t channel_count) const;
  // Every process's text, on rank 0 in rank order (empty elsewhere).
  std::vector<std::string> gather_texts(const std::string& mine) const;
  // This process failed with `message`: the others learn it at their next exchange. Throws the
  // PeerFailure every process leaves with.
  [[noreturn]] void fail(const std::string& message, bool wait_for_key) const;
  // All is well here: throws the PeerFailure when another process failed.
  void check_in() const { check_in(false, {}, false, 0); }

 private:
  // `bytes`: this process's size of the exchange that follows, the same on every process.
  void check_in(bool failed, const std::string& message, bool wait_for_key, int bytes) const;

  MPI_Comm communicator_;
  int32_t rank_ = 0;
  int32_t ranks_ = 1;
};

}  // namespace ardel
