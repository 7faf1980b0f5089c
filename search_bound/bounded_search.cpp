/*
 * Matches each candidate window against every series of the node by direct dot products, and
 * counts the scored gains that exceed a bound drawn from earlier candidates of the same length.
 * For each group, match_group fills a table of best matches, from which fill_entries builds the
 * lines to be scored. The ordered pass then queues checks against the reference pool as it stood
 * at that candidate, and finish_group runs them in parallel on per-worker scratch. The checks feed
 * counters alone and leave the scored candidates as they are.
 */
#include "search_bound/bounded_search.h"

#include <array>
#include <atomic>
#include <vector>

#include "base/run_clock.h"
#include "search/candidate_loop.h"
#include "search_bound/reference_pool.h"
#include "split/entropy_terms.h"

namespace ardel {
namespace {

// What one worker thread works in.
struct Worker {
  std::vector<LengthPoint> points;
  std::vector<BestMatch> out;
  std::array<DistanceLine, ReferencePool::kSlots> references;
  BoundScratch bound;
  double bound_time = 0.0;  // seconds
  // The thread's processor clock as last read, in the run of checks `clock_run`: between two
  // checks of one run a thread does nothing else, so one reading per check suffices.
  int64_t clock_run = -1;
  double last_clock = 0.0;  // milliseconds
};

// A candidate whose gain is checked against its references, with the pool as it stood.
struct BoundCheck {
  int64_t candidate;
  std::array<int64_t, ReferencePool::kSlots> references;
};

// Direct dot products, every target window summed in index order; the reference pool works
// on the ordered pass, its bound checks side by side after it.
class BoundedMatcher final : public GroupMatcher {
 public:
  explicit BoundedMatcher(const NodeSearchInput& input);
  void start_node(const DistanceLine& working) override;
  void finish_node(NodeCounters& counters) override;
  // Sized by the series' length, an upper limit on the starts of a window of any length. Widening
  // the first factor keeps the whole product in 64 bits.
  int64_t bytes_per_length(int32_t c) const override {
    return int64_t{input_.series[c]->length} * input_.series_count * int64_t{sizeof(BestMatch)};
  }
  bool keeps_entries() const override { return true; }  // the references' lines
  void match_group(const CandidateGroup& group) override;
  void fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                    std::vector<DistanceLineEntry>& entries) const override;
  void start_length(const CandidateGroup&, size_t) override { reset_pool(pool_); }
  // Runs before after_rule offers this candidate, so a candidate is never queued as its own
  // reference. The pool's indices are copied because later offers may change them before
  // finish_group reads them.
  void before_rule(const CandidateGroup&, int64_t index) override {
    if (pool_is_full(pool_)) checks_.push_back(BoundCheck{index, pool_.candidate});
  }
  void after_rule(const CandidateGroup&, int64_t index, double gain, double best_gain) override {
    offer_to_pool(pool_, index, gain, best_gain);
  }
  void finish_group(const CandidateGroup& group, const ScoredCandidates& scored,
                    NodeCounters& counters) override;

 private:
  // Best matches of start s of the group's series in every series, for the group's lengths.
  void match_start(const CandidateGroup& group, int32_t s, Worker& worker);

  NodeSearchInput input_;
  EntropyTerms terms_;
  ReferencePool pool_;
  std::vector<Worker> workers_;
  std::vector<double> padded_;  // every series again, each followed by readable zeros
  std::vector<int64_t> padded_offsets_;
  std::vector<BestMatch> matches_;  // [length][start][series]
  std::vector<BoundCheck> checks_;
  // Numbers the calls of finish_group; it starts at 0 and clock_run at -1, so a worker's first
  // check always reads the clock.
  int64_t check_runs_ = 0;
};

BoundedMatcher::BoundedMatcher(const NodeSearchInput& input)
    : input_(input), terms_(input.series_count), workers_(static_cast<size_t>(input.workers.size())) {
  for (int32_t j = 0; j < input.series_count; ++j) {
    const Series& s = *input.series[j];
    // Taken before the append, as an offset because growth may move the buffer: with padding p,
    // series of 5 and 7 values start at 0 and 5 + p.
    padded_offsets_.push_back(static_cast<int64_t>(padded_.size()));
    padded_.insert(padded_.end(), s.values.begin(), s.values.end());
    padded_.insert(padded_.end(), kWindowPadding, 0.0);
  }
}

// Gives each worker's references the arrays of a node's line, which load_candidate needs in place
// before it overwrites them.
void BoundedMatcher::start_node(const DistanceLine& working) {
  for (Worker& worker : workers_)
    for (DistanceLine& reference : worker.references) copy_from(reference, working);
}

// Safe to run for different starts at once: each writes its own slots of matches_ and otherwise
// changes just its worker's scratch.
void BoundedMatcher::match_start(const CandidateGroup& group, int32_t s, Worker& worker) {
  const Series& series = *input_.series[group.series];
  const int32_t n = input_.series_count;
  const auto lengths = static_cast<int32_t>(group.lengths.size());
  const std::vector<WindowTable>& tables = *group.windows;
  // The lengths that fit from s: a prefix of the ascending group.
  int32_t count = 0;
  while (count < lengths && s + group.lengths[count] <= series.length) ++count;
  // With lengths 3, 5 and 8 at start 4 of a 10-value series, 7 and 9 fit but 12 does not, so count
  // is 2. Slots of matches_ for the lengths that do not fit are left unwritten and must not be
  // read.
  worker.points.resize(static_cast<size_t>(lengths));
  worker.out.resize(static_cast<size_t>(lengths));
  for (int32_t g = 0; g < count; ++g) {
    const WindowTable& table = tables[g];
    const int64_t own = table.offsets[group.series] + s;
    worker.points[g].length = group.lengths[g];
    // The candidate's side does not depend on the target series, so it is set once here; the loop
    // over j replaces just the target.
    worker.points[g].terms = candidate_terms(group.lengths[g], table.mean[own], table.deviation[own]);
    worker.points[g].distance = table.distance;
    if (table.distance == ShapeletDistance::raw) worker.points[g].raw = table.raw(group.series, s);
  }
  const size_t starts = static_cast<size_t>(group.starts());
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t g = 0; g < count; ++g) {
      const WindowTable& table = tables[g];
      const int64_t base = table.offsets[j];
      worker.points[g].target =
          TargetWindows{padded_.data() + padded_offsets_[j], table.mean.data() + base,
                        table.deviation.data() + base, table.windows[j]};
      // The tables hold window sums for the raw distance alone. The shift is candidate offset
      // minus target offset, so offsets 5 and 3 give 2; swapping them would flip its sign.
      if (table.distance == ShapeletDistance::raw) {
        TargetWindows& target = worker.points[g].target;
        target.sum = table.sum.data() + base;
        target.squares = table.squares.data() + base;
        target.shift = series.offset - input_.series[j]->offset;
      }
    }
    nearest_windows(series.values.data() + s, worker.points.data(), count, worker.out.data());
    // With 10 starts and 4 series, length 1, start 2, series 3 lands at (1 * 10 + 2) * 4 + 3 = 51;
    // fill_entries relies on the same layout.
    for (int32_t g = 0; g < count; ++g) matches_[(g * starts + s) * n + j] = worker.out[g];
  }
}

void BoundedMatcher::match_group(const CandidateGroup& group) {
  // Resized before the workers start, since growth may move the storage they write to.
  matches_.resize(group.lengths.size() * group.starts() * input_.series_count);
  input_.workers.run(group.starts(), [&](int64_t s, int32_t w) {
    match_start(group, static_cast<int32_t>(s), workers_[w]);
  });
  // Queued checks hold indices into one group's scored candidates, so none may carry over to the
  // next group.
  checks_.clear();
}

void BoundedMatcher::fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                                  std::vector<DistanceLineEntry>& entries) const {
  const int32_t n = input_.series_count;
  entries.resize(static_cast<size_t>(n));
  const BestMatch* match = &matches_[(g * group.starts() + start) * n];
  for (int32_t j = 0; j < n; ++j)
    entries[j] = DistanceLineEntry{j, match[j].position, group.lengths[g], match[j].distance,
                                   input_.classes[j]};
}

void BoundedMatcher::finish_group(const CandidateGroup& group, const ScoredCandidates& scored,
                                  NodeCounters& counters) {
  // The bound checks, side by side: each sees the references its pool held.
  const Series& series = *input_.series[group.series];
  std::atomic<int64_t> violations{0};
  const int64_t run = check_runs_++;
  input_.workers.run(static_cast<int64_t>(checks_.size()), [&](int64_t k, int32_t w) {
    Worker& worker = workers_[w];
    // A worker's first check in a run takes a fresh reading; otherwise processor time spent on
    // matching or scoring since the last run would be charged to the bound.
    if (worker.clock_run != run) {
      worker.clock_run = run;
      worker.last_clock = thread_processor_milliseconds();
    }
    const BoundCheck& check = checks_[k];
    std::array<const DistanceLine*, ReferencePool::kSlots> references;
    for (int32_t b = 0; b < ReferencePool::kSlots; ++b) {
      load_candidate(scored, check.references[b], worker.references[b]);
      references[b] = &worker.references[b];
    }
    const int32_t s = scored.candidate[check.candidate].start;
    // Candidates are numbered length by length: if group.first is 0, 8, 14, candidate 9 belongs to
    // length 1, whose table holds its mean and deviation.
    const WindowTable& table = (*group.windows)[length_of(group.first, check.candidate)];
    const int64_t own = table.offsets[group.series] + s;
    const CandidateWindow candidate{&series, s, scored.candidate[check.candidate].length, table.mean[own],
                                    table.deviation[own], table.distance};
    // Relaxed order is enough for a bare count, which is read after the run has ended.
    if (exceeds_a_bound(candidate, scored.split[check.candidate].gain, references, terms_, worker.bound))
      violations.fetch_add(1, std::memory_order_relaxed);
    // One reading ends this check and begins the next, so loading the references is timed too; 250
    // milliseconds add 0.25 seconds.
    const double now = thread_processor_milliseconds();
    worker.bound_time += (now - worker.last_clock) / 1000;
    worker.last_clock = now;
  });
  counters.bound_violations += violations.load();
}

void BoundedMatcher::finish_node(NodeCounters& counters) {
  for (const Worker& worker : workers_) counters.bound_time += worker.bound_time;
}

}  // namespace

std::unique_ptr<NodeSearch> make_bounded_search(const NodeSearchInput& input) {
  return std::make_unique<LoopSearch<BoundedMatcher>>(input);
}

}  // namespace ardel
