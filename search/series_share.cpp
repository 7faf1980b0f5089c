/*
 * Hands out the distinct series of a node under one mutex and keeps, per series index, the best
 * line handed in. The leader among those lines feeds back into take, which raises the threshold
 * for the series still to come. best moves the winning line out, so it is called once, after the
 * takers are done.
 */
#include "search/series_share.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace ardel {

SeriesShare::SeriesShare(const std::vector<int32_t>& first_copy, double sampled_gain, const DistanceLine* sampled)
    : sampled_gain_(sampled_gain), sampled_(sampled), found_(first_copy.size()) {
  // An entry that names itself is a first copy: {0, 1, 0, -1} leaves series 0 and 1 to search.
  for (size_t c = 0; c < first_copy.size(); ++c)
    if (first_copy[c] == static_cast<int32_t>(c)) to_search_.push_back(static_cast<int32_t>(c));
}

int32_t SeriesShare::take(double& threshold, std::optional<DistanceLine>& order, uint64_t& order_version) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (next_ >= to_search_.size()) return -1;
  // The sample can still be ahead of the leader: with 0.30 from the sample and 0.25 handed in, the
  // threshold stays 0.30.
  threshold = leader_ < 0 ? sampled_gain_ : std::max(found_[leader_].rank.gain, sampled_gain_);
  // Versions start at 0 here, so a caller has to start from another value to be given the sample's
  // line.
  if (order_version != leader_version_) {
    const DistanceLine* line = leader_ >= 0 ? &*found_[leader_].line : sampled_;
    if (line == nullptr) {
      order.reset();
    } else {
      if (!order) order.emplace();
      copy_from(*order, *line);
    }
    order_version = leader_version_;
  }
  return to_search_[next_++];
}

void SeriesShare::hand_in(int32_t c, const CandidateRank& rank, std::optional<DistanceLine> line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!line) return;
  found_[c] = SeriesBest{rank, std::move(line)};
  if (leader_ < 0 || rank > found_[leader_].rank) {
    leader_ = c;
    ++leader_version_;
  }
}

void SeriesShare::fail(std::exception_ptr failure) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
  // Moving next_ to the end makes later calls of take return -1; series already taken are not
  // interrupted.
  next_ = to_search_.size();
}

int32_t SeriesShare::series_left() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(to_search_.size() - next_);
}

std::optional<DistanceLine> SeriesShare::best() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  int32_t winner = -1;
  for (int32_t c = 0; c < static_cast<int32_t>(found_.size()); ++c)
    if (found_[c].line && (winner < 0 || found_[c].rank > found_[winner].rank)) winner = c;
  if (winner < 0) return std::nullopt;
  return std::move(found_[winner].line);
}

}  // namespace ardel
