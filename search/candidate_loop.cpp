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

// The sample that abandoning starts a node from: the candidates of kSampledSeries series spread
// over the node, at every length, in one block of starts of every kSampleEvery; in nodes of at
// least kLeastSampledNode series.
constexpr int32_t kSampledSeries = 4;
constexpr int32_t kSampleEvery = 16;
constexpr int32_t kLeastSampledNode = 8;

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

void CandidateLoop::score_group(GroupMatcher& matcher, CandidateGroup& group) {
  const int32_t n = input_.series_count;
  const int32_t c = group.series;
  const auto lengths = static_cast<int64_t>(group.lengths.size());
  fill_window_tables(windows_, windows_lengths_, group.lengths, input_.series, n, input_.workers);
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

void CandidateLoop::length_maxima(const GroupMatcher& matcher, const CandidateGroup& group,
                                  std::vector<CandidateBest>& maxima) const {
  const auto lengths = static_cast<int64_t>(group.lengths.size());
  for (int64_t g = 0; g < lengths; ++g) {
    CandidateBest& best = maxima[static_cast<size_t>(g)];
    for (int64_t index = group.first[g]; index < group.first[g + 1]; ++index) {
      const auto start = static_cast<int32_t>(index - group.first[g]);
      if (group.flat(static_cast<size_t>(g), start) ||
          matcher.abandoned(group, static_cast<size_t>(g), start))
        continue;
      if (better_than(scored_.split[index].gain, scored_.split[index].gap, best.gain, best.gap))
        best = CandidateBest{scored_.split[index].gain, scored_.split[index].gap};
    }
  }
}

void CandidateLoop::order_group(GroupMatcher& matcher, const CandidateGroup& group,
                                const std::vector<CandidateBest>& prefixes, NodeCounters& counters) {
  // In candidate order: the best so far, and the search's own steps that depend on the order.
  winner_ = -1;
  const auto lengths = static_cast<int64_t>(group.lengths.size());
  for (int64_t g = 0; g < lengths; ++g) {
    best_gain_ = prefixes[static_cast<size_t>(g)].gain;
    best_gap_ = prefixes[static_cast<size_t>(g)].gap;
    matcher.start_length(group, static_cast<size_t>(g));
    for (int64_t index = group.first[g]; index < group.first[g + 1]; ++index) {
      counters.total_candidates += 1;
      const auto start = static_cast<int32_t>(index - group.first[g]);
      if (group.flat(static_cast<size_t>(g), start)) continue;
      if (matcher.abandoned(group, static_cast<size_t>(g), start)) {
        counters.pruned_candidates += 1;
        if (input_.trace != nullptr)
          input_.trace->push_back(CandidateRecord{group.series, group.lengths[g], start, true, 0.0,
                                                  0.0, series_threshold_});
        continue;
      }
      if (input_.trace != nullptr)
        input_.trace->push_back(CandidateRecord{group.series, group.lengths[g], start, false,
                                                scored_.split[index].gain, scored_.split[index].gap,
                                                series_threshold_});
      matcher.before_rule(group, index);
      const double gain = scored_.split[index].gain, gap = scored_.split[index].gap;
      if (better_than(gain, gap, best_gain_, best_gap_)) {
        best_gain_ = gain;
        best_gap_ = gap;
        winner_ = index;
      }
      matcher.after_rule(group, index, gain, best_gain_);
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
  const int64_t budget = kGroupBytes * std::min(input_.workers.size(), kLargestGroupShare);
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

double CandidateLoop::sample_best(GroupMatcher& matcher, std::optional<DistanceLine>& line) {
  const int32_t n = input_.series_count;
  double best_gain = 0.0, best_gap = 0.0;
  if (n < kLeastSampledNode) return best_gain;
  // Spread over the node, or over the series whose candidates are searched when they are
  // drawn: the sample's best must be a gain one of them reaches.
  std::vector<int32_t> sampled;
  if (input_.candidate_series == nullptr) {
    for (int32_t k = 0; k < kSampledSeries; ++k)
      sampled.push_back(static_cast<int32_t>((int64_t{2 * k + 1} * n) / (2 * kSampledSeries)));
  } else {
    const std::vector<int32_t> searched = searched_copies(input_.series, n, input_.candidate_series);
    std::vector<int32_t> drawn;
    for (int32_t j = 0; j < n; ++j)
      if (searched[j] == j) drawn.push_back(j);
    const auto m = static_cast<int64_t>(drawn.size());
    for (int32_t k = 0; k < kSampledSeries && m > 0; ++k)
      sampled.push_back(drawn[static_cast<size_t>((int64_t{2 * k + 1} * m) / (2 * kSampledSeries))]);
    sampled.erase(std::unique(sampled.begin(), sampled.end()), sampled.end());
  }
  for (const int32_t c : sampled) {
    matcher.start_series(c, best_gain, line ? &*line : nullptr);
    const size_t limit = group_limit(matcher, c);
    const std::vector<int32_t> lengths = candidate_lengths(input_.lengths, input_.series[c]->length);
    for (size_t from = 0; from < lengths.size(); from += limit) {
      const auto first = lengths.begin() + static_cast<std::ptrdiff_t>(from);
      CandidateGroup group{c, {}, {}, nullptr, kSampleEvery};
      group.lengths.assign(first, first + static_cast<std::ptrdiff_t>(std::min(limit, lengths.size() - from)));
      input_.progress.line.check_cancelled();
      score_group(matcher, group);
      int64_t winner = -1;
      for (size_t g = 0; g < group.lengths.size(); ++g) {
        for (int64_t index = group.first[g]; index < group.first[g + 1]; ++index) {
          const auto start = static_cast<int32_t>(index - group.first[g]);
          if (group.flat(g, start) || matcher.abandoned(group, g, start)) continue;
          if (better_than(scored_.split[index].gain, scored_.split[index].gap, best_gain, best_gap)) {
            best_gain = scored_.split[index].gain;
            best_gap = scored_.split[index].gap;
            winner = index;
          }
        }
      }
      if (winner >= 0) take_line(matcher, group, winner, line);
    }
  }
  return best_gain;
}

std::optional<DistanceLine> CandidateLoop::run(GroupMatcher& matcher, const DistanceLine& working,
                                               NodeCounters& counters) {
  const int32_t n = input_.series_count;
  for (Worker& worker : workers_) copy_from(worker.line, working);
  best_gain_ = 0.0;
  best_gap_ = 0.0;
  NodeBest best;
  std::optional<DistanceLine> sampled;
  const double sampled_gain = matcher.abandons() ? sample_best(matcher, sampled) : 0.0;
  if (input_.helpers != nullptr && matcher.abandons() && processes_.ranks() == 1 && input_.trace == nullptr)
    return run_shared(matcher, working, sampled_gain, sampled, counters);
  int64_t before = 0;  // candidate lengths of the candidate series before this one
  int64_t shared = -1;
  const std::vector<int32_t> first_copy = searched_copies(input_.series, n, input_.candidate_series);
  for (int32_t c = 0; c < n; ++c) {
    // Abandoning compares with the better of the sample's best and the best so far; the
    // targets are ordered by the line of the best so far, or, before one, by the sample's.
    series_threshold_ = std::max(best_gain_, sampled_gain);
    // A later copy of a series (a bootstrap draws some twice) has the very lines of the
    // first, which it cannot beat: the first of equals stays.
    if (first_copy[c] == c) {
      matcher.start_series(c, series_threshold_, best.line ? &*best.line : sampled ? &*sampled : nullptr);
      search_series(matcher, c, before, best, counters);
    }
    before += static_cast<int64_t>(candidate_lengths(input_.lengths, input_.series[c]->length).size());
    shared = share_best(best);
    input_.progress.candidate_series_done(c + 1, n);
  }
  if (shared < 0) return std::nullopt;
  return std::move(best.line);
}

namespace {

// A node's search open to helpers while it lives.
class OpenNode {
 public:
  OpenNode(SearchHelpers& helpers, SharedNode& node) : helpers_(helpers), node_(node) { helpers_.open(node_); }
  ~OpenNode() { helpers_.close(node_); }
  OpenNode(const OpenNode&) = delete;
  OpenNode& operator=(const OpenNode&) = delete;

 private:
  SearchHelpers& helpers_;
  SharedNode& node_;
};

}  // namespace

std::optional<DistanceLine> CandidateLoop::run_shared(GroupMatcher& matcher, const DistanceLine& working,
                                                      double sampled_gain, const std::optional<DistanceLine>& sampled,
                                                      NodeCounters& counters) {
  SeriesShare share(searched_copies(input_.series, input_.series_count, input_.candidate_series), sampled_gain,
                    sampled ? &*sampled : nullptr);
  SharedNode node{&input_, &working, &share};
  {
    const OpenNode open(*input_.helpers, node);
    try {
      help(matcher, working, share, counters);
    } catch (...) {
      share.fail(std::current_exception());
      // Before the node waits for its helpers: they need not finish their series.
      input_.helpers->fail(std::current_exception());
    }
  }
  // Every helper has left: the share holds the best of every series.
  return share.best();
}

void CandidateLoop::help(GroupMatcher& matcher, const DistanceLine& working, SeriesShare& share,
                         NodeCounters& counters) {
  for (Worker& worker : workers_) copy_from(worker.line, working);
  std::optional<DistanceLine> order;
  uint64_t order_version = std::numeric_limits<uint64_t>::max();
  for (;;) {
    double threshold = 0.0;
    const int32_t c = share.take(threshold, order, order_version);
    if (c < 0) return;
    // The series alone: its own best from a gain and gap of 0, against the share's threshold.
    series_threshold_ = threshold;
    best_gain_ = 0.0;
    best_gap_ = 0.0;
    NodeBest best;
    matcher.start_series(c, threshold, order ? &*order : nullptr);
    search_series(matcher, c, 0, best, counters);
    share.hand_in(c, best_gain_, best_gap_, std::move(best.line));
  }
}

void CandidateLoop::search_series(GroupMatcher& matcher, int32_t c, int64_t before, NodeBest& best,
                                  NodeCounters& counters) {
  const int32_t ranks = processes_.ranks();
  const size_t limit = group_limit(matcher, c);
  const std::vector<int32_t> lengths = candidate_lengths(input_.lengths, input_.series[c]->length);
  const size_t block = limit * static_cast<size_t>(ranks);
  std::vector<CandidateBest> prefixes;
  for (size_t from = 0; from < lengths.size(); from += block) {
    const size_t to = std::min(lengths.size(), from + block);
    CandidateGroup group = block_group(c, lengths, from, to);
    input_.progress.line.check_cancelled();
    if (!group.lengths.empty()) score_group(matcher, group);
    const CandidateBest after = block_prefixes(matcher, group, limit, to - from, prefixes);
    if (!group.lengths.empty()) {
      order_group(matcher, group, prefixes, counters);
      if (winner_ >= 0) {
        // The winner's line again, as its split scan left it.
        take_line(matcher, group, winner_, best.line);
        const size_t g = length_of(group.first, winner_);
        best.length = before + static_cast<int64_t>(from + processes_.rank() + g * ranks);
      }
    }
    best_gain_ = after.gain;
    best_gap_ = after.gap;
  }
}

CandidateGroup CandidateLoop::block_group(int32_t c, const std::vector<int32_t>& lengths, size_t from,
                                          size_t to) const {
  const auto ranks = static_cast<size_t>(processes_.ranks());
  CandidateGroup group{c, {}, {}, nullptr};
  for (size_t k = from + static_cast<size_t>(processes_.rank()); k < to; k += ranks)
    group.lengths.push_back(lengths[k]);
  return group;
}

CandidateBest CandidateLoop::block_prefixes(const GroupMatcher& matcher, const CandidateGroup& group,
                                            size_t limit, size_t block_lengths,
                                            std::vector<CandidateBest>& prefixes) {
  constexpr CandidateBest kNone{-std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  const auto ranks = static_cast<size_t>(processes_.ranks());
  const auto rank = static_cast<size_t>(processes_.rank());
  std::vector<CandidateBest> maxima(limit, kNone), all;
  if (!group.lengths.empty()) length_maxima(matcher, group, maxima);
  processes_.gather_bests(maxima, all);
  // Length q of the block is process q % P's slot q / P.
  CandidateBest running{best_gain_, best_gap_};
  prefixes.clear();
  for (size_t q = 0; q < block_lengths; ++q) {
    if (q % ranks == rank) prefixes.push_back(running);
    const CandidateBest& found = all[(q % ranks) * limit + q / ranks];
    if (better_than(found.gain, found.gap, running.gain, running.gap)) running = found;
  }
  return running;
}

int64_t CandidateLoop::share_best(NodeBest& best) const {
  // The last new best of all is the best so far: its process hands its line to the others.
  const int32_t ranks = processes_.ranks();
  const int64_t last =
      processes_.max_over_ranks(best.length < 0 ? -1 : best.length * ranks + processes_.rank());
  if (last < 0) return -1;
  if (!best.line) best.line.emplace();
  processes_.broadcast_line(*best.line, static_cast<int32_t>(last % ranks));
  return last;
}

}  // namespace ardel
