#include "search/candidate_loop.h"

#include <algorithm>
#include <limits>

#include "split/split_scoring.h"

namespace ardel {
namespace {

// Memory for what one group of lengths holds at once: window statistics, scored lines and the
// search's own best matches. Threads get more of it, up to four times as much: each group's
// steps then give every thread more to do at once. How the lengths are grouped changes no
// result.
constexpr int64_t kGroupBytes = int64_t{48} << 20;
constexpr int32_t kLargestGroupShare = 4;

// Bytes the loop itself holds per length of a group of candidate series of `length` values.
int64_t loop_bytes_per_length(int64_t total_windows, int32_t length, int32_t series_count,
                              bool keeps_entries) {
  const int64_t per_window = 2 * sizeof(double) + sizeof(unsigned char);  // WindowTable
  int64_t per_candidate = 3 * sizeof(double) + 4 * sizeof(int32_t);        // ScoredCandidates
  if (keeps_entries) per_candidate += int64_t{series_count} * sizeof(DistanceLineEntry);
  return total_windows * per_window + int64_t{length} * per_candidate;
}

}  // namespace

CandidateLoop::CandidateLoop(const NodeSearchInput& input)
    : input_(input),
      processes_(input.distribution != nullptr ? *input.distribution : alone()),
      terms_(input.series_count),
      workers_(static_cast<size_t>(input.workers.size())) {}

void CandidateLoop::start(const DistanceLine& working) {
  for (Worker& worker : workers_) copy_from(worker.line, working);
  if (series_places_.empty()) series_places_ = series_places(input_.series, input_.series_count, input_.lengths);
}

std::vector<int32_t> CandidateLoop::series_lengths(int32_t c) {
  std::vector<int32_t> lengths = candidate_lengths(input_.lengths, input_.series[c]->length);
  length_places_ = first_candidates(input_.series[c]->length, lengths);
  for (int64_t& place : length_places_) place += series_places_[static_cast<size_t>(c)];
  return lengths;
}

void CandidateLoop::add_length(CandidateGroup& group, const std::vector<int32_t>& lengths, size_t k) {
  group.lengths.push_back(lengths[k]);
  group_places_.push_back(length_places_[k]);
}

CandidateGroup CandidateLoop::new_group(int32_t c) {
  group_places_.clear();
  return CandidateGroup{c, {}, {}, nullptr};
}

CandidateGroup CandidateLoop::contiguous_group(int32_t c, const std::vector<int32_t>& lengths, size_t from,
                                               size_t to) {
  CandidateGroup group = new_group(c);
  for (size_t k = from; k < to; ++k) add_length(group, lengths, k);
  return group;
}

CandidateGroup CandidateLoop::block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from, size_t to) {
  return contiguous_group(c, lengths, from, to);
}

CandidateRank CandidateLoop::rank_of(const CandidateGroup& group, size_t g, int64_t index) const {
  return CandidateRank{scored_.split[index].gain, scored_.split[index].gap,
                       group_places_[g] + (index - group.first[g])};
}

CandidateRank CandidateLoop::length_best(const GroupMatcher& matcher, const CandidateGroup& group, size_t g,
                                         CandidateRank best, int64_t& winner) const {
  for (int64_t index = group.first[g]; index < group.first[g + 1]; ++index) {
    const auto start = static_cast<int32_t>(index - group.first[g]);
    if (group.flat(g, start) || matcher.abandoned(group, g, start)) continue;
    const CandidateRank rank = rank_of(group, g, index);
    if (rank > best) {
      best = rank;
      winner = index;
    }
  }
  return best;
}

void CandidateLoop::score_group(GroupMatcher& matcher, CandidateGroup& group) {
  const int32_t n = input_.series_count;
  const int32_t c = group.series;
  const auto lengths = static_cast<int64_t>(group.lengths.size());
  fill_window_tables(windows_, windows_lengths_, group.lengths, input_.series, n, input_.workers, input_.distance);
  group.windows = &windows_;
  group.first = first_candidates(input_.series[c]->length, group.lengths);
  matcher.match_group(group);

  // Every candidate of the group, length by length: its line filled and scored side by side.
  const int64_t count = group.first[lengths];
  resize_candidates(scored_, count, n, matcher.keeps_entries());
  input_.workers.run(count, [&](int64_t index, int32_t w) {
    const size_t g = length_of(group.first, index);
    const auto start = static_cast<int32_t>(index - group.first[g]);
    // The candidate rule, and candidates the search abandoned: neither is scored.
    if (group.flat(g, start) || matcher.abandoned(group, g, start)) return;
    Worker& worker = workers_[w];
    matcher.fill_entries(group, g, start, worker.entries);
    score_candidate(scored_, index, worker.entries.data(), c, start, group.lengths[g], worker.line,
                    terms_, &worker.order);
  });
}

void CandidateLoop::record(const CandidateGroup& group, size_t g, int32_t start, bool abandoned, int64_t index) {
  if (input_.trace == nullptr) return;
  const double gain = abandoned ? 0.0 : scored_.split[index].gain;
  const double gap = abandoned ? 0.0 : scored_.split[index].gap;
  input_.trace->push_back(CandidateRecord{group.series, group.lengths[g], start, abandoned, gain, gap,
                                          series_threshold_});
}

void CandidateLoop::order_group(GroupMatcher& matcher, const CandidateGroup& group, NodeCounters& counters) {
  // In candidate order: the best so far, and the search's own steps that depend on the order.
  winner_ = -1;
  for (size_t g = 0; g < group.lengths.size(); ++g) {
    enter_length(g);
    matcher.start_length(group, g);
    for (int64_t index = group.first[g]; index < group.first[g + 1]; ++index) {
      counters.total_candidates += 1;
      const auto start = static_cast<int32_t>(index - group.first[g]);
      if (group.flat(g, start)) continue;
      if (matcher.abandoned(group, g, start)) {
        counters.pruned_candidates += 1;
        record(group, g, start, true, index);
        continue;
      }
      record(group, g, start, false, index);
      matcher.before_rule(group, index);
      const CandidateRank rank = rank_of(group, g, index);
      if (rank > best_) {
        best_ = rank;
        winner_ = index;
        winner_rank_ = rank;
      }
      matcher.after_rule(group, index, rank.gain, best_.gain);
    }
  }
  matcher.finish_group(group, scored_, counters);
}

size_t CandidateLoop::group_limit(const GroupMatcher& matcher, int32_t c) const {
  const int32_t n = input_.series_count;
  int64_t total_windows = 0;
  for (int32_t j = 0; j < n; ++j) total_windows += input_.series[j]->length;
  const int64_t per_length =
      loop_bytes_per_length(total_windows, input_.series[c]->length, n, matcher.keeps_entries()) +
      matcher.bytes_per_length(c);
  const int32_t threads = input_.group_threads > 0 ? input_.group_threads : input_.workers.share_now();
  const int64_t budget = kGroupBytes * std::min(threads, kLargestGroupShare);
  return static_cast<size_t>(std::max<int64_t>(1, budget / per_length));
}

void CandidateLoop::take_line(GroupMatcher& matcher, const CandidateGroup& group, int64_t index,
                              std::optional<DistanceLine>& line) {
  const size_t g = length_of(group.first, index);
  const auto start = static_cast<int32_t>(index - group.first[g]);
  Worker& worker = workers_[0];
  matcher.fill_entries(group, g, start, worker.entries);
  score_candidate(scored_, index, worker.entries.data(), group.series, start, group.lengths[g],
                  worker.line, terms_, &worker.order);
  if (!line) line.emplace();
  copy_from(*line, worker.line);
}

std::optional<DistanceLine> CandidateLoop::run(GroupMatcher& matcher, const DistanceLine& working,
                                               NodeCounters& counters) {
  start(working);
  best_ = CandidateRank{};
  Sample sample = matcher.abandons() ? sample_best(matcher) : Sample{};
  const DistanceLine* known = input_.known_best;
  if (matcher.abandons() && known != nullptr && known->split.gain > sample.gain) {
    sample.gain = known->split.gain;
    if (!sample.line) sample.line.emplace();
    copy_from(*sample.line, *known);
  }
  return search_node(matcher, working, sample, counters);
}

std::optional<DistanceLine> CandidateLoop::search_node(GroupMatcher& matcher, const DistanceLine&,
                                                       const Sample& sample, NodeCounters& counters) {
  const int32_t n = input_.series_count;
  NodeBest best;
  const std::vector<int32_t> first_copy = searched_copies(input_.series, n, input_.candidate_series);
  for (int32_t c = 0; c < n; ++c) {
    // Abandoning compares with the better of the sample's best and the best so far; the
    // targets are ordered by the line of the best so far, or, before one, by the sample's.
    series_threshold_ = std::max(best_.gain, sample.gain);
    // A later copy of a series (a bootstrap draws some twice) has the very lines of the
    // first, which it cannot beat: the first of equals stays.
    if (first_copy[c] == c) {
      const DistanceLine* order = best.line ? &*best.line : sample.line ? &*sample.line : nullptr;
      matcher.start_series(c, series_threshold_, order);
      search_series(matcher, c, best, counters);
    }
    finish_series(best);
    input_.progress.candidate_series_done(c + 1, n);
    // A stop requested during the series ends the search here, as before the next group.
    if (input_.stop != nullptr) input_.stop->check();
  }
  return std::move(best.line);
}

void CandidateLoop::search_series(GroupMatcher& matcher, int32_t c, NodeBest& best, NodeCounters& counters) {
  const size_t limit = group_limit(matcher, c);
  const std::vector<int32_t> lengths = series_lengths(c);
  const size_t block = block_lengths(limit);
  for (size_t from = 0; from < lengths.size(); from += block) {
    const size_t to = std::min(lengths.size(), from + block);
    CandidateGroup group = block_group(c, lengths, from, to);
    if (input_.stop != nullptr) input_.stop->check();
    if (!group.lengths.empty()) score_group(matcher, group);
    exchange_block(matcher, group, limit, to - from);
    if (!group.lengths.empty()) {
      order_group(matcher, group, counters);
      if (winner_ >= 0) {
        // The winner's line again, as its split scan left it.
        take_line(matcher, group, winner_, best.line);
        best.rank = winner_rank_;
      }
    }
    leave_block();
  }
}

}  // namespace ardel
