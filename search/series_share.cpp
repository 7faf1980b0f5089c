#include "search/series_share.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "search/candidate_loop.h"

namespace ardel {

SeriesShare::SeriesShare(const std::vector<int32_t>& first_copy, double sampled_gain, const DistanceLine* sampled)
    : sampled_gain_(sampled_gain), sampled_(sampled), found_(first_copy.size()) {
  for (size_t c = 0; c < first_copy.size(); ++c)
    if (first_copy[c] == static_cast<int32_t>(c)) to_search_.push_back(static_cast<int32_t>(c));
}

int32_t SeriesShare::take(double& threshold, std::optional<DistanceLine>& order, uint64_t& order_version) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (next_ >= to_search_.size()) return -1;
  threshold = leader_ < 0 ? sampled_gain_ : std::max(found_[leader_].gain, sampled_gain_);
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

void SeriesShare::hand_in(int32_t c, double gain, double gap, std::optional<DistanceLine> line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!line) return;
  found_[c] = SeriesBest{gain, gap, std::move(line)};
  if (leader_ < 0 || better_than(gain, gap, found_[leader_].gain, found_[leader_].gap)) {
    leader_ = c;
    ++leader_version_;
  }
}

void SeriesShare::fail(std::exception_ptr failure) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
  next_ = to_search_.size();
}

int32_t SeriesShare::series_left() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(to_search_.size() - next_);
}

std::optional<DistanceLine> SeriesShare::best() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  // In candidate order, a later series only when strictly better: the first of equals stays.
  int32_t winner = -1;
  for (int32_t c = 0; c < static_cast<int32_t>(found_.size()); ++c) {
    if (!found_[c].line) continue;
    if (winner < 0 || better_than(found_[c].gain, found_[c].gap, found_[winner].gain, found_[winner].gap))
      winner = c;
  }
  if (winner < 0) return std::nullopt;
  return std::move(found_[winner].line);
}

}  // namespace ardel
