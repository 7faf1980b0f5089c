#include "search_matrix/exhaustive_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <unistd.h>

#include "base/worker_chains.h"
#include "search/candidate_loop.h"
#include "search_matrix/cross_product_table.h"
#include "search_matrix/diagonal_order.h"
#include "search_matrix/diagonal_scan.h"
#include "search_matrix/reachable_check.h"
#include "search_matrix/reachable_gain.h"
#include "search_matrix/target_order.h"
#include "series/segment_stats.h"

namespace ardel {
namespace {

constexpr int32_t kLargestChunks = 16;  // parts a target series' diagonals are cut into
constexpr int32_t kCheckBlock = 64;    // candidate starts per task of a check
constexpr int32_t kSeedDiagonals = 4;  // coarse diagonals every part of a target series scans
// Lengths a task of a target series takes among threads: at least 4, since each task fills
// the diagonals it scans, and at most 12, so that its trackers stay in the core's cache (the
// groups of lengths are larger with threads). One thread takes a group's lengths together.
constexpr int32_t kLengthsPerTask = 4;
constexpr int32_t kMostLengthsPerTask = 12;
// Diagonals filled, then scanned together, length by length: a length's rows are then read
// once for all of them. Whole runs of four, at most kBatch: as many as leave their sums and what
// one length reads of each start (kRowBytes) in the first-level cache together, or, where not
// even four do, kBatch, to read the rows from the next level as seldom as may be. (Sixteen
// diagonals of Shapes6's 427 values filled the cache with sums alone, and on every core the
// scan ran a twentieth slower; series of 1,024 values do not fit with four.)
constexpr int32_t kBatch = 16;
constexpr int32_t kRowBytes = 7 * sizeof(double) + sizeof(int32_t);

// Diagonals of `longest` values in one batch (see kBatch).
int32_t batch_diagonals(int32_t longest) {
  static const long cache = sysconf(_SC_LEVEL1_DCACHE_SIZE);  // the machine's, read once
  const int64_t room = (cache > 0 ? cache : 48 << 10) - int64_t{longest} * kRowBytes;
  const int64_t fours = room / (4 * int64_t{longest} * static_cast<int64_t>(sizeof(double)));
  return fours < 1 ? kBatch : static_cast<int32_t>(std::min<int64_t>(4 * fours, kBatch));
}

// What one task of a target series takes: the lengths g with g % subsets == subset, and of
// their diagonals every parts-th from `part` on (after the first few, which every part takes).
struct TaskShare {
  int32_t subset, subsets, part, parts;
};

// The best matches of one task's candidates in one target series, by length and start.
struct TaskTrackers {
  std::vector<double> best, best_squared, reject_scale;
  std::vector<int32_t> position;
};

// Every window dot product from running sums along the diagonals of each pair of series.
//
// The candidates of a group measure the node's series in one order, in waves: after each wave
// that ends at a check point, every candidate still measuring asks whether its gain can still
// reach the best gain of the candidate series before its own; one that cannot is abandoned and
// measures nothing more. Within a wave each target series is a task, or, among threads,
// several: each with a share of the group's lengths, and where there are too few lengths for
// the threads, with every K-th diagonal and trackers of its own, merged afterwards. A best
// match is the smallest distance and of equal distances the earliest window, whatever order
// or part its windows come in, so the matches, and what is abandoned, are the same for every
// number of threads.
class MatrixMatcher final : public GroupMatcher {
 public:
  explicit MatrixMatcher(const NodeSearchInput& input)
      : input_(input), workers_(static_cast<size_t>(input.workers.size())) {
    // Diagonals as long as the node's longest series.
    const int32_t longest = length_range(input.series, input.series_count).longest;
    batch_ = batch_diagonals(longest);
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) table = allocate_table(longest);
  }
  ~MatrixMatcher() override {
    for (Worker& worker : workers_)
      for (CrossProductTable& table : worker.tables) release_table(table);
  }
  MatrixMatcher(const MatrixMatcher&) = delete;
  MatrixMatcher& operator=(const MatrixMatcher&) = delete;

  void start_node(const DistanceLine& working) override {
    reach_ = make_gain_reach(working);
    const int32_t n = input_.series_count;
    class_of_.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) class_of_[j] = input_.classes[j];
    if (input_.abandon_candidates) check_points_ = check_points(n);
    first_copy_ = first_copies(input_.series, n);
    has_copies_ = false;
    for (int32_t j = 0; j < n; ++j) has_copies_ |= first_copy_[j] != j;
  }
  void finish_node(NodeCounters& counters) override {
    counters.series_measured += series_measured_;
    counters.series_to_measure += series_to_measure_;
  }
  void start_series(int32_t, double best_gain, const DistanceLine* best) override {
    threshold_ = best_gain;
    order_ = target_order(input_.series_count, best);
    // Of the copies of one series, the first measured holds the best matches of all.
    const int32_t n = input_.series_count;
    holder_.resize(static_cast<size_t>(n));
    if (!has_copies_) {
      for (int32_t j = 0; j < n; ++j) holder_[j] = j;
      return;
    }
    std::vector<int32_t> first_measured(static_cast<size_t>(n), -1);
    for (const int32_t j : order_) {
      int32_t& holder = first_measured[first_copy_[j]];
      if (holder < 0) holder = j;
      holder_[j] = holder;
    }
  }
  bool abandons() const override { return input_.abandon_candidates; }
  int64_t bytes_per_length(int32_t c) const override {
    // Per candidate start: its L * mean, L * deviation and whether it still measures; per
    // target series its best match and its place in the measured order.
    const int64_t per_target = 2 * sizeof(double) + 2 * sizeof(int32_t);
    return int64_t{input_.series[c]->length} *
           (2 * int64_t{sizeof(double)} + 1 + int64_t{input_.series_count} * per_target);
  }
  void match_group(const CandidateGroup& group) override;
  bool abandoned(const CandidateGroup&, size_t g, int32_t start) const override {
    return alive_[g * static_cast<size_t>(starts_) + static_cast<size_t>(start)] == 0;
  }
  void fill_entries(const CandidateGroup& group, size_t g, int32_t start,
                    std::vector<DistanceLineEntry>& entries) const override {
    const int32_t n = input_.series_count;
    entries.resize(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
      const size_t cell = at(g, holder_[j], start);
      entries[j] = DistanceLineEntry{j, position_[cell], group.lengths[g], best_[cell], class_of_[j]};
    }
  }

 private:
  struct Worker {
    std::array<CrossProductTable, kBatch> tables;  // diagonals filled four side by side
    std::vector<DiagonalLength> per_length;
    CheckScratch check;
    TaskTrackers own;  // the trackers of a task that scans a target whole
  };

  // One wave of a group's measuring: targets order_[from..to), then a check at each point.
  struct Wave {
    int32_t from, to;
    std::vector<int32_t> points;
    std::vector<int32_t> counts;  // [point][class]: the series measured by each point
  };

  // The measuring of one share of a group's lengths (g % subsets_ == subset), as a chain of
  // steps: each batch of a wave's targets scanned (and, in parts, merged), then the wave's
  // check, then the blocks that still measure; the chains of other shares go on meanwhile.
  struct Chain {
    enum class Step { kStart, kScan, kMerge, kCheck, kBlocks, kDone };
    Step step = Step::kStart;
    int32_t subset = 0;
    std::vector<size_t> lengths;  // its g
    size_t wave = 0;
    int32_t first = 0, last = 0;  // the batch: targets order_[first..last)
    int32_t parts = 1, per_batch = 1;
    std::vector<TaskTrackers> trackers;  // per task of a batch, when in parts
  };

  // Tracker rows, one per length and target (or task), padded: a scan's last vector may read
  // past its row's last start, and the padding keeps it off the next row.
  size_t row() const { return static_cast<size_t>(starts_ + kScanPadding); }
  size_t at(size_t g, int32_t j, int32_t i) const {
    return (g * input_.series_count + j) * row() + i;
  }
  size_t measured_at(size_t g, int32_t i) const {
    return (g * starts_ + i) * static_cast<size_t>(input_.series_count);
  }

  void prepare_group(const CandidateGroup& group);
  // The blocks of length g that hold a start still measuring; the starts still measuring.
  int64_t build_blocks(size_t g);
  void plan_waves(const CandidateGroup& group);
  int64_t next_step(Chain& chain);
  int64_t start_wave(Chain& chain);
  int64_t start_batch(Chain& chain);
  void run_task(Chain& chain, int64_t index, Worker& worker);
  void scan_task(const CandidateGroup& group, int32_t j, const TaskShare& share,
                 TaskTrackers& trackers, Worker& worker);
  // Every candidate of length g and starts [begin, end) that still measures takes in the
  // wave's targets up to its first point and is abandoned when its gain can no longer reach
  // the threshold; one that is not takes in the targets up to the next point, and so on.
  void check(const Wave& wave, size_t g, int32_t begin, int32_t end, Worker& worker);
  // One candidate's check with the series up to `to` measured (`counts` of them per class),
  // those from `before` on new; whether it still measures.
  bool check_candidate(Worker& worker, size_t g, int32_t i, int32_t before, int32_t to,
                       const int32_t* counts);

  NodeSearchInput input_;
  std::vector<Worker> workers_;
  int32_t batch_ = kBatch;  // diagonals filled and scanned together
  GainReach reach_;
  std::vector<int32_t> class_of_;
  std::vector<int32_t> check_points_;
  double threshold_ = 0.0;
  std::vector<int32_t> order_;
  // A series given more than once (a bootstrap's draws) is measured once: first_copy_[j] is
  // the first index of series j's copies, holder_[j] the copy whose rows hold its matches.
  std::vector<int32_t> first_copy_, holder_;
  bool has_copies_ = false;
  std::vector<double> length_times_mean_, length_times_deviation_;  // [length][start]
  std::vector<char> plain_range_;  // [length]: every L * deviation of the candidate in range
  std::vector<double> best_;       // [length][series][start]: the best matches
  std::vector<int32_t> position_;
  std::vector<unsigned char> alive_;  // [length][start]: still measuring
  // [length]: the blocks of starts that hold one still measuring, and for each start the first
  // such block at or after it (see DiagonalLength::blocks)
  std::vector<std::vector<int32_t>> blocks_, first_block_;
  // [length][start][k]: the measured series in line order, and their distances
  std::vector<double> measured_distance_;
  std::vector<int32_t> measured_series_;
  // [length][start]: the series before the cut that reached at the last check
  std::vector<int32_t> witness_;
  const CandidateGroup* group_ = nullptr;  // the group being measured
  std::vector<Wave> waves_;
  std::vector<Chain> chains_;
  int32_t subsets_ = 1;
  std::vector<int64_t> live_;  // [length]: starts still measuring
  int32_t starts_ = 0;  // starts of the group's shortest length
  int64_t series_measured_ = 0, series_to_measure_ = 0;
};

void MatrixMatcher::prepare_group(const CandidateGroup& group) {
  const int32_t p = group.series;
  const std::vector<int32_t>& lengths = group.lengths;
  const std::vector<WindowTable>& windows = *group.windows;
  const int32_t n = input_.series_count;
  const size_t count = lengths.size();
  const int32_t La = input_.series[p]->length;
  starts_ = La - lengths[0] + 1;
  best_.resize(count * n * row());
  position_.resize(count * n * row());
  if (!check_points_.empty()) {
    measured_distance_.resize(count * starts_ * static_cast<size_t>(n));
    measured_series_.resize(count * starts_ * static_cast<size_t>(n));
  }
  witness_.assign(count * starts_, -1);
  // Padded: the last vector of a scan may read past the last start, masked off.
  length_times_mean_.assign(count * starts_ + kScanPadding, 0.0);
  length_times_deviation_.assign(count * starts_ + kScanPadding, 0.0);
  plain_range_.assign(count, 0);
  alive_.assign(count * starts_, 0);
  for (size_t g = 0; g < count; ++g) {
    const WindowTable& table = windows[g];
    const double length = static_cast<double>(lengths[g]);
    for (int32_t i = 0; i + lengths[g] <= La; ++i) {
      length_times_mean_[g * starts_ + i] = length * table.mean[table.offsets[p] + i];
      length_times_deviation_[g * starts_ + i] = length * table.deviation[table.offsets[p] + i];
      // The candidate rule, and of a sample only its starts.
      const bool sampled = group.sample == 0 || i / kSampleBlock % group.sample == 0;
      alive_[g * starts_ + i] = group.flat(g, i) || !sampled ? 0 : 1;
    }
    plain_range_[g] = in_plain_range(length_times_deviation_.data() + g * starts_, La - lengths[g] + 1);
  }
  blocks_.resize(count);
  first_block_.resize(count);
  live_.assign(count, 0);
  for (size_t g = 0; g < count; ++g) live_[g] = build_blocks(g);
}

int64_t MatrixMatcher::build_blocks(size_t g) {
  std::vector<int32_t>& blocks = blocks_[g];
  std::vector<int32_t>& first = first_block_[g];
  blocks.clear();
  first.resize(static_cast<size_t>(starts_) + 1);
  const unsigned char* alive = alive_.data() + g * starts_;
  int64_t live = 0;
  for (int32_t b = 0; b * kStartBlock < starts_; ++b) {
    const int32_t end = std::min(starts_, (b + 1) * kStartBlock);
    const auto in_block = std::count(alive + b * kStartBlock, alive + end, 1);
    if (in_block > 0) blocks.push_back(b);
    live += in_block;
  }
  size_t k = 0;
  for (int32_t i = 0; i <= starts_; ++i) {
    while (k < blocks.size() && blocks[k] * kStartBlock < i) ++k;
    first[i] = static_cast<int32_t>(k);
  }
  return live;
}

void MatrixMatcher::scan_task(const CandidateGroup& group, int32_t j, const TaskShare& share,
                              TaskTrackers& trackers, Worker& worker) {
  const std::vector<int32_t>& lengths = group.lengths;
  const std::vector<WindowTable>& windows = *group.windows;
  const size_t count = lengths.size();
  const Series& candidate = *input_.series[group.series];
  const Series& target = *input_.series[j];
  const int32_t La = candidate.length, Lb = target.length;
  const size_t cells = count * row();
  // A target's only part keeps its best matches where they are read; parts of one keep theirs
  // apart until they are merged.
  const bool whole = share.parts == 1;
  if (trackers.best_squared.size() < cells) {
    trackers.best_squared.resize(cells);
    trackers.reject_scale.resize(cells);
  }
  if (!whole && trackers.best.size() < cells) {
    trackers.best.resize(cells);
    trackers.position.resize(cells);
  }
  worker.per_length.clear();
  // Only the diagonals that hold a pair of some length with a candidate still measuring.
  int32_t first_live = starts_, last_live = -1;
  int32_t last_row = -1;  // the last row a live candidate reads: no diagonal is summed past it
  for (size_t g = static_cast<size_t>(share.subset); g < count; g += static_cast<size_t>(share.subsets)) {
    const std::vector<int32_t>& blocks = blocks_[g];
    const size_t base = g * row();
    double* const best = whole ? best_.data() + at(g, j, 0) : trackers.best.data() + base;
    int32_t* const position = whole ? position_.data() + at(g, j, 0) : trackers.position.data() + base;
    // Only the starts that are merged or that the scan reaches: those of the blocks, and a
    // vector's width past each.
    for (const int32_t b : blocks) {
      const size_t from = static_cast<size_t>(b) * kStartBlock;
      const size_t to = std::min(row(), from + 2 * kStartBlock);
      std::fill(best + from, best + to, kNoMatchDistance);
      std::fill(position + from, position + to, -1);
      std::fill(trackers.best_squared.begin() + base + from, trackers.best_squared.begin() + base + to, INFINITY);
      std::fill(trackers.reject_scale.begin() + base + from, trackers.reject_scale.begin() + base + to, -INFINITY);
    }
    const int32_t target_windows = Lb - lengths[g] + 1;
    if (blocks.empty() || target_windows <= 0) continue;
    const WindowTable& table = windows[g];
    worker.per_length.push_back(DiagonalLength{
        lengths[g], La - lengths[g] + 1, target_windows,
        CandidateRow{length_times_mean_.data() + g * starts_,
                     length_times_deviation_.data() + g * starts_, 2.0 * lengths[g]},
        table.mean.data() + table.offsets[j], table.deviation.data() + table.offsets[j],
        MatchTrackers{best, trackers.best_squared.data() + base, position,
                      trackers.reject_scale.data() + base},
        plain_range_[g] && in_plain_range(table.deviation.data() + table.offsets[j], target_windows),
        blocks.data(), static_cast<int32_t>(blocks.size()), first_block_[g].data()});
    // The last start a vector of the last block reads.
    const int32_t last = std::min(La - lengths[g], blocks.back() * kStartBlock + kStartBlock - 1);
    first_live = std::min(first_live, blocks.front() * kStartBlock);
    last_live = std::max(last_live, last);
    last_row = std::max(last_row, last + lengths[g] - 1);
  }
  if (worker.per_length.empty()) return;
  const int32_t target_windows = Lb - lengths[0] + 1;
  // A diagonal holds pairs (i, i + diagonal) of a live start i and a target window of the
  // shortest length.
  const int32_t lowest = std::max(-(starts_ - 1), -last_live);
  const int32_t highest = target_windows - 1 - first_live;
  if (highest < lowest) return;
  const auto lengths_scanned = static_cast<int32_t>(worker.per_length.size());
  // Diagonals are filled a batch at a time, then scanned in their order: the coarse ones four
  // at a time, four chains of additions side by side; the runs of four between them two runs
  // at a time, in vectors.
  DiagonalUnit batch[kBatch];
  int32_t units = 0, diagonals = 0;
  const double* const A = candidate.values.data();
  const double* const B = target.values.data();
  const auto scan_batch = [&] {
    int32_t singles[kBatch];
    int32_t single_count = 0, k = 0;
    for (int32_t u = 0; u < units; ++u) {
      if (batch[u].count == 0) continue;
      if (batch[u].count == 1) {
        singles[single_count++] = batch[u].first;
        continue;
      }
      int32_t firsts[2] = {batch[u].first, 0}, directions[2] = {batch[u].direction, 0};
      int32_t runs = 1;
      for (int32_t v = u + 1; v < units; ++v) {
        if (batch[v].count != 4) continue;
        firsts[1] = batch[v].first;
        directions[1] = batch[v].direction;
        batch[v].count = 0;  // taken
        runs = 2;
        break;
      }
      fill_runs_of_four(worker.tables.data() + k, runs, A, La, B, Lb, firsts, directions, last_row);
      k += 4 * runs;
    }
    int32_t m = 0;
    for (; m + 4 <= single_count; m += 4, k += 4)
      fill_tables(worker.tables.data() + k, A, La, B, Lb, singles + m, last_row);
    for (; m < single_count; ++m, ++k) fill_table(worker.tables[k], A, La, B, Lb, singles[m], last_row);
    scan_diagonal(worker.tables.data(), diagonals, worker.per_length.data(), lengths_scanned);
    units = 0;
    diagonals = 0;
  };
  int32_t seen = 0;
  const auto take = [&](const DiagonalUnit& unit) {
    // Every part first takes the units seen first, nearest the centre, so that its trackers
    // start from close matches as a whole scan's would; then its share of the rest.
    const int32_t index = seen++;
    if (share.parts > 1 && index >= kSeedDiagonals && (index - kSeedDiagonals) % share.parts != share.part)
      return;
    if (diagonals + unit.count > batch_) scan_batch();
    batch[units++] = unit;
    diagonals += unit.count;
  };
  for (const DiagonalUnit& unit : diagonal_order(lowest, highest, kCoarseStep)) take(unit);
  scan_batch();
}

void MatrixMatcher::plan_waves(const CandidateGroup& group) {
  const int32_t n = input_.series_count;
  const int32_t threads = input_.workers.size();
  // Below a threshold of 0 nothing can be abandoned: the gain of a split with every series on
  // one side is 0.
  const bool checks = !check_points_.empty() && threshold_ > 0.0;
  // Among threads a wave runs on over check points until it holds enough series for every
  // thread: its candidates then check at each point in turn, with the series up to it, as
  // those of shorter waves would. What is abandoned is the same; a candidate abandoned inside
  // a wave has only measured more.
  const int32_t least_wave = threads / 2;
  const int32_t C = reach_.class_count;
  std::vector<int32_t> measured(static_cast<size_t>(C), 0);
  waves_.clear();
  size_t w = 0;
  for (int32_t from = 0; from < n;) {
    Wave wave{from, n, {}, {}};
    while (checks && w < check_points_.size()) {
      wave.points.push_back(check_points_[w++]);
      wave.to = wave.points.back();
      if (wave.to - from >= least_wave) break;
    }
    if (wave.to - from < least_wave) wave.to = n;  // no check point is left to end the wave on
    for (int32_t k = from, q = 0; q < static_cast<int32_t>(wave.points.size()); ++q) {
      for (; k < wave.points[q]; ++k) measured[class_of_[order_[k]]] += 1;
      wave.counts.insert(wave.counts.end(), measured.begin(), measured.end());
    }
    from = wave.to;
    waves_.push_back(std::move(wave));
  }
  // A share of the lengths for each chain: enough for every thread to have one and a half
  // tasks in the first wave (each task fills the diagonals it scans itself, so every share
  // more fills them once more); where there are too few lengths, the diagonals of a target
  // are shared out too. One thread needs neither.
  const auto count = static_cast<int32_t>(group.lengths.size());
  const int32_t first_wave = waves_.front().to - waves_.front().from;
  const int32_t wanted = threads == 1 ? 1 : (3 * threads + 2 * first_wave - 1) / (2 * first_wave);
  subsets_ = threads == 1 ? 1
                          : std::clamp(std::max(wanted, (count + kMostLengthsPerTask - 1) / kMostLengthsPerTask),
                                       1, std::max(1, count / kLengthsPerTask));
  chains_.resize(static_cast<size_t>(subsets_));
  for (int32_t c = 0; c < subsets_; ++c) {
    Chain& chain = chains_[c];
    chain.step = Chain::Step::kStart;
    chain.subset = c;
    chain.lengths.clear();
    for (auto g = static_cast<size_t>(c); g < group.lengths.size(); g += static_cast<size_t>(subsets_))
      chain.lengths.push_back(g);
    chain.wave = 0;
  }
}

int64_t MatrixMatcher::start_wave(Chain& chain) {
  const Wave& wave = waves_[chain.wave];
  const int32_t threads = input_.workers.size();
  const int32_t size = wave.to - wave.from;
  int64_t live = 0;
  for (const size_t g : chain.lengths) live += live_[g];
  series_measured_ += live * size;
  const int32_t wanted = threads == 1 ? 1 : (2 * threads + size - 1) / size;
  chain.parts = threads == 1 ? 1 : std::clamp((wanted + subsets_ - 1) / subsets_, 1, kLargestChunks);
  chain.per_batch = std::max(1, std::max(8, 4 * threads) / (subsets_ * chain.parts));
  chain.last = wave.from;
  return start_batch(chain);
}

int64_t MatrixMatcher::start_batch(Chain& chain) {
  chain.first = chain.last;
  chain.last = std::min(waves_[chain.wave].to, chain.first + chain.per_batch);
  chain.step = Chain::Step::kScan;
  const int64_t tasks = int64_t{chain.last - chain.first} * chain.parts;
  if (chain.parts > 1 && static_cast<int64_t>(chain.trackers.size()) < tasks)
    chain.trackers.resize(static_cast<size_t>(tasks));
  return tasks;
}

int64_t MatrixMatcher::next_step(Chain& chain) {
  using Step = Chain::Step;
  const Wave& wave = waves_[chain.wave];
  switch (chain.step) {
    case Step::kStart:
      return start_wave(chain);
    case Step::kScan:
      if (chain.parts > 1) {
        chain.step = Step::kMerge;
        return chain.last - chain.first;
      }
      [[fallthrough]];
    case Step::kMerge:
      if (chain.last < wave.to) return start_batch(chain);
      if (!wave.points.empty()) {
        chain.step = Step::kCheck;
        return static_cast<int64_t>(chain.lengths.size()) * ((starts_ + kCheckBlock - 1) / kCheckBlock);
      }
      [[fallthrough]];
    case Step::kCheck:
      if (chain.wave + 1 == waves_.size()) break;
      chain.step = Step::kBlocks;
      return static_cast<int64_t>(chain.lengths.size());
    case Step::kBlocks: {
      int64_t live = 0;
      for (const size_t g : chain.lengths) live += live_[g];
      if (live == 0) break;
      ++chain.wave;
      return start_wave(chain);
    }
    case Step::kDone:
      break;
  }
  chain.step = Step::kDone;
  return 0;
}

void MatrixMatcher::run_task(Chain& chain, int64_t index, Worker& worker) {
  using Step = Chain::Step;
  const CandidateGroup& group = *group_;
  switch (chain.step) {
    case Step::kScan: {
      const int32_t j = order_[chain.first + index / chain.parts];
      if (holder_[j] != j) return;  // its copy measures it
      const auto part = static_cast<int32_t>(index % chain.parts);
      TaskTrackers& trackers = chain.parts > 1 ? chain.trackers[index] : worker.own;
      scan_task(group, j, TaskShare{chain.subset, subsets_, part, chain.parts}, trackers, worker);
      return;
    }
    case Step::kMerge: {
      // A target's parts into its best matches: the smallest distance, of equals the earliest.
      const int32_t j = order_[chain.first + index];
      if (holder_[j] != j) return;
      const TaskTrackers* own = &chain.trackers[index * chain.parts];
      for (const size_t g : chain.lengths) {
        for (const int32_t b : blocks_[g]) {
          for (int32_t i = b * kStartBlock; i < std::min(starts_, (b + 1) * kStartBlock); ++i) {
            const size_t cell = g * row() + i;
            double best = own[0].best[cell];
            int32_t position = own[0].position[cell];
            for (int32_t k = 1; k < chain.parts; ++k) {
              if (own[k].best[cell] < best || (own[k].best[cell] == best && own[k].position[cell] < position)) {
                best = own[k].best[cell];
                position = own[k].position[cell];
              }
            }
            best_[at(g, j, i)] = best;
            position_[at(g, j, i)] = position;
          }
        }
      }
      return;
    }
    case Step::kCheck: {
      const int64_t blocks = (starts_ + kCheckBlock - 1) / kCheckBlock;
      const auto begin = static_cast<int32_t>(index % blocks) * kCheckBlock;
      check(waves_[chain.wave], chain.lengths[index / blocks], begin, std::min(starts_, begin + kCheckBlock),
            worker);
      return;
    }
    case Step::kBlocks: {
      const size_t g = chain.lengths[index];
      live_[g] = build_blocks(g);
      return;
    }
    case Step::kStart:
    case Step::kDone:
      return;
  }
}

void MatrixMatcher::check(const Wave& wave, size_t g, int32_t begin, int32_t end, Worker& worker) {
  const int32_t C = reach_.class_count;
  // Only the blocks that hold a start still measuring.
  const std::vector<int32_t>& blocks = blocks_[g];
  static_assert(kCheckBlock % kStartBlock == 0);
  for (auto k = static_cast<size_t>(first_block_[g][begin]); k < blocks.size() && blocks[k] * kStartBlock < end; ++k) {
    for (int32_t i = blocks[k] * kStartBlock; i < std::min(end, (blocks[k] + 1) * kStartBlock); ++i) {
      unsigned char& alive = alive_[g * starts_ + i];
      for (size_t q = 0; q < wave.points.size() && alive != 0; ++q) {
        const int32_t before = q == 0 ? wave.from : wave.points[q - 1];
        if (!check_candidate(worker, g, i, before, wave.points[q], wave.counts.data() + q * C)) alive = 0;
      }
    }
  }
}

bool MatrixMatcher::check_candidate(Worker& worker, size_t g, int32_t i, int32_t before, int32_t to,
                                    const int32_t* counts) {
  const CheckTerms terms{&reach_, class_of_.data(), order_.data(), threshold_};
  const CandidateMatches matches{best_.data() + at(g, 0, i), row(), holder_.data()};
  const size_t candidate = g * starts_ + i;
  const MeasuredLine line{measured_distance_.data() + measured_at(g, i), measured_series_.data() + measured_at(g, i),
                          witness_.data() + candidate};
  return still_reaches(terms, matches, before, to, counts, line, worker.check);
}

void MatrixMatcher::match_group(const CandidateGroup& group) {
  prepare_group(group);
  if (group.sample == 0)
    for (const int64_t live : live_) series_to_measure_ += live * input_.series_count;
  group_ = &group;
  plan_waves(group);
  run_chains(
      input_.workers, subsets_, [&](int32_t c) { return next_step(chains_[c]); },
      [&](int32_t c, int64_t index, int32_t w) { run_task(chains_[c], index, workers_[w]); });
  group_ = nullptr;
}

}  // namespace

std::unique_ptr<NodeSearch> make_exhaustive_search(const NodeSearchInput& input) {
  return std::make_unique<LoopSearch<MatrixMatcher>>(input);
}

}  // namespace ardel
