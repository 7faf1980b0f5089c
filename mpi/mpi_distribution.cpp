/*
 * Moves the training input, candidates, counters, distance lines and tree texts between the
 * processes of one communicator. The exchanges are collective, so every process must make the same
 * calls in the same order. Each exchange begins with check_in, where a process that has failed
 * says so instead of taking part; all of them then throw the same PeerFailure, and none is left
 * waiting for data. Structs travel as raw bytes, which needs the same memory layout everywhere.
 */
#include "mpi/mpi_distribution.h"

#include <climits>
#include <cstring>
#include <string>

#include "tree/search_step.h"

namespace ardel {

// MPI must be initialised by now, as both queries need it.
MpiDistribution::MpiDistribution(MPI_Comm communicator) : communicator_(communicator) {
  int rank = 0, ranks = 1;
  MPI_Comm_rank(communicator_, &rank);
  MPI_Comm_size(communicator_, &ranks);
  rank_ = rank;
  ranks_ = ranks;
}

// One minimum over all processes settles both questions, so all of them throw or none does. If
// ranks 1 and 3 fail, least[0] is 1 and rank 1's message is used. Blocks of 16 and 24 bytes give
// least[1] = 16 and least[2] = -24, a mismatch. A failure is looked at first, because fail passes
// 0 bytes, which would otherwise show as a mismatch.
void MpiDistribution::check_in(bool failed, const std::string& message, bool wait_for_key, int bytes) const {
  // The lowest failed rank, and the least and (negated) the most bytes of this exchange.
  int mine[3] = {failed ? rank_ : INT_MAX, bytes, -bytes}, least[3] = {INT_MAX, 0, 0};
  MPI_Allreduce(mine, least, 3, MPI_INT, MPI_MIN, communicator_);
  const int first = least[0];
  if (first == INT_MAX) {
    if (least[1] != -least[2])
      throw PeerFailure("ERROR!!! the MPI processes exchange blocks of different sizes (" + std::to_string(least[1]) +
                            " and " + std::to_string(-least[2]) + " bytes): each must run the same program\n",
                        false);
    return;
  }
  // The first failed process's message and whether it waits for a key, to every process.
  std::string text = rank_ == first ? message : std::string();
  // The size goes ahead of the text so that the others can make room for it.
  long long size = static_cast<long long>(text.size());
  int wait = wait_for_key ? 1 : 0;
  MPI_Bcast(&size, 1, MPI_LONG_LONG, first, communicator_);
  MPI_Bcast(&wait, 1, MPI_INT, first, communicator_);
  text.resize(static_cast<size_t>(size));
  MPI_Bcast(text.data(), static_cast<int>(size), MPI_CHAR, first, communicator_);
  throw PeerFailure(text, wait != 0);
}

// Meets the check_in with which the other processes open their next exchange, so they learn of the
// failure there.
void MpiDistribution::fail(const std::string& message, bool wait_for_key) const {
  check_in(true, message, wait_for_key, 0);
  throw PeerFailure(message, wait_for_key);  // not reached: a failed check-in throws
}

void MpiDistribution::gather_bests(const std::vector<CandidateRank>& mine,
                                   std::vector<CandidateRank>& all) const {
  // As bytes: every process is the same program on the same kind of machine.
  static_assert(std::is_trivially_copyable_v<CandidateRank>);
  const int bytes = static_cast<int>(mine.size() * sizeof(CandidateRank));
  check_in(false, {}, false, bytes);
  // Rank r's candidates land from r * mine.size() on: with 3 from each process, rank 2's start at
  // 6. This needs equal blocks, which the check-in has just established.
  all.resize(mine.size() * static_cast<size_t>(ranks_));
  MPI_Allgather(mine.data(), bytes, MPI_BYTE, all.data(), bytes, MPI_BYTE, communicator_);
}

// Replaces each process's counters by the totals, so a second call on the same counters would add
// the totals up again. The time is a sum over processes, not elapsed time.
void MpiDistribution::sum_counters(NodeCounters& counters) const {
  check_in();
  long long counts[3] = {counters.total_candidates, counters.pruned_candidates,
                         counters.bound_violations};
  long long sums[3] = {0, 0, 0};
  MPI_Allreduce(counts, sums, 3, MPI_LONG_LONG, MPI_SUM, communicator_);
  double seconds = 0.0;
  MPI_Allreduce(&counters.bound_time, &seconds, 1, MPI_DOUBLE, MPI_SUM, communicator_);
  counters.total_candidates = sums[0];
  counters.pruned_candidates = sums[1];
  counters.bound_violations = sums[2];
  counters.bound_time = seconds;
}

void MpiDistribution::broadcast_line(DistanceLine& line, int32_t owner) const {
  check_in();
  // The fixed-size part first, then the arrays it gives the sizes of.
  LineHeader header = header_of(line);
  MPI_Bcast(&header, sizeof header, MPI_BYTE, owner, communicator_);
  set_header(line, header);
  const auto entries = static_cast<size_t>(header.capacity);
  const auto classes = static_cast<size_t>(header.class_count);
  line.entries.resize(entries);
  line.left_counts.resize(classes);
  line.right_counts.resize(classes);
  line.class_totals.resize(classes);
  MPI_Bcast(line.entries.data(), static_cast<int>(entries * sizeof(DistanceLineEntry)), MPI_BYTE,
            owner, communicator_);
  MPI_Bcast(line.left_counts.data(), static_cast<int>(classes), MPI_INT32_T, owner, communicator_);
  MPI_Bcast(line.right_counts.data(), static_cast<int>(classes), MPI_INT32_T, owner, communicator_);
  MPI_Bcast(line.class_totals.data(), static_cast<int>(classes), MPI_INT32_T, owner, communicator_);
  // Worked out on each process from the totals, so it has to follow their broadcast.
  line.entropy = class_entropy(line.class_totals.data(), line.class_count,
                               static_cast<double>(line.capacity));
}

// Rank 0 gets the texts with rank r's at r; the others get an empty vector. A text that is too
// long is reported through fail, whose check-in pairs with the one the other processes make below.
std::vector<std::string> MpiDistribution::gather_texts(const std::string& mine) const {
  // One message per text, so a text of up to INT_MAX bytes goes whatever the sum of all.
  if (mine.size() > static_cast<size_t>(INT_MAX))
    fail("ERROR!!! the trees of MPI process " + std::to_string(rank_) + " are too large to send in one message\n",
         false);
  check_in();
  const int size = static_cast<int>(mine.size());
  std::vector<int> sizes(static_cast<size_t>(rank_ == 0 ? ranks_ : 0));
  MPI_Gather(&size, 1, MPI_INT, sizes.data(), 1, MPI_INT, 0, communicator_);
  std::vector<std::string> texts;
  if (rank_ != 0) {
    MPI_Send(mine.data(), size, MPI_CHAR, 0, 0, communicator_);
    return texts;
  }
  texts.push_back(mine);
  // Receiving by rank, not by arrival, gives the order; each buffer is sized from the gathered
  // sizes before its text comes in.
  for (int32_t r = 1; r < ranks_; ++r) {
    std::string text(static_cast<size_t>(sizes[r]), '\0');
    MPI_Recv(text.data(), sizes[r], MPI_CHAR, r, 0, communicator_, MPI_STATUS_IGNORE);
    texts.push_back(std::move(text));
  }
  return texts;
}

// Rank 0 keeps its own series, while the others have theirs replaced. `settings` is copied byte
// for byte, so it must hold no pointers or owning members.
void MpiDistribution::broadcast_input(std::vector<Series>& series, void* settings,
                                      int settings_bytes) const {
  check_in(false, {}, false, settings_bytes);
  MPI_Bcast(settings, settings_bytes, MPI_BYTE, 0, communicator_);
  // Sizes first: series, values.
  long long sizes[2] = {static_cast<long long>(series.size()), 0};
  for (const Series& s : series) sizes[1] += s.length;
  MPI_Bcast(sizes, 2, MPI_LONG_LONG, 0, communicator_);

  const auto count = static_cast<size_t>(sizes[0]);
  // Lengths 3 and 2 make sizes {2, 5}; the 3 and the 2 stand at fields[0] and fields[2], and the
  // second series starts at value 3.
  std::vector<int32_t> fields(2 * count);  // length, label_class
  std::vector<double> values;
  if (rank_ == 0) {
    values.reserve(static_cast<size_t>(sizes[1]));
    for (size_t k = 0; k < count; ++k) {
      fields[2 * k] = series[k].length;
      fields[2 * k + 1] = series[k].label_class;
      // As read: each process shifts them as this one did.
      for (int32_t t = 0; t < series[k].length; ++t) values.push_back(read_value(series[k], t));
    }
  } else {
    values.resize(static_cast<size_t>(sizes[1]));
  }
  MPI_Bcast(fields.data(), static_cast<int>(fields.size()), MPI_INT32_T, 0, communicator_);
  // In pieces that a count of int can name.
  constexpr long long kPiece = 1 << 28;
  // sizes[1] is the same everywhere by now, so all processes make equally many calls: 600000000
  // values go as two full pieces and one of 63129088.
  for (long long from = 0; from < sizes[1]; from += kPiece)
    MPI_Bcast(values.data() + from, static_cast<int>(std::min(kPiece, sizes[1] - from)), MPI_DOUBLE,
              0, communicator_);
  if (rank_ == 0) return;
  series.clear();
  series.reserve(count);
  size_t at = 0;
  for (size_t k = 0; k < count; ++k) {
    series.push_back(make_series(fields[2 * k + 1], fields[2 * k], values.data() + at, static_cast<int32_t>(k)));
    at += static_cast<size_t>(fields[2 * k]);
  }
}

// `channel_count` must be at least 1 and the same on every process, since it sets the number of
// exchanges; with 1 there are none.
void MpiDistribution::broadcast_other_channels(OtherChannels& other_channels, int32_t channel_count) const {
  other_channels.resize(static_cast<size_t>(channel_count - 1));
  for (std::vector<Series>& channel : other_channels) {
    // broadcast_input sends a settings record each time; a zero fills that place here.
    int32_t nothing = 0;
    broadcast_input(channel, nothing);
  }
}

}  // namespace ardel
