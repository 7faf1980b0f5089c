#include "search_matrix/wave_plan.h"

#include <algorithm>

namespace ardel {

void plan_waves(WavePlan& plan, std::span<const int32_t> points, const std::vector<int32_t>& order,
                const int32_t* class_of, int32_t class_count) {
  const auto n = static_cast<int32_t>(order.size());
  // Among threads a wave runs on over check points until it holds enough series for every
  // thread: its candidates then check at each point in turn, with the series up to it, as
  // those of shorter waves would. What is abandoned is the same; a candidate abandoned inside
  // a wave has only measured more.
  const int32_t least_wave = plan.threads / 2;
  std::vector<int32_t> measured(static_cast<size_t>(class_count), 0);
  plan.waves.clear();
  size_t w = 0;
  for (int32_t from = 0; from < n;) {
    Wave wave{from, n, {}, {}};
    while (w < points.size()) {
      wave.points.push_back(points[w++]);
      wave.to = wave.points.back();
      if (wave.to - from >= least_wave) break;
    }
    if (wave.to - from < least_wave) wave.to = n;  // no check point is left to end the wave on
    for (int32_t k = from, q = 0; q < static_cast<int32_t>(wave.points.size()); ++q) {
      for (; k < wave.points[q]; ++k) measured[class_of[order[k]]] += 1;
      wave.counts.insert(wave.counts.end(), measured.begin(), measured.end());
    }
    from = wave.to;
    plan.waves.push_back(std::move(wave));
  }
}

void plan_chains(WavePlan& plan, size_t lengths) {
  // A subset of the lengths for each chain: enough for every thread to have one and a half
  // tasks in the first wave (each task fills the diagonals it scans itself, so every subset
  // more fills them once more); where there are too few lengths, the diagonals of a target
  // are divided too. One thread needs neither.
  const int32_t threads = plan.threads;
  const auto count = static_cast<int32_t>(lengths);
  const int32_t first_wave = plan.waves.front().to - plan.waves.front().from;
  const int32_t wanted = threads == 1 ? 1 : (3 * threads + 2 * first_wave - 1) / (2 * first_wave);
  plan.subsets = threads == 1 ? 1
                              : std::clamp(std::max(wanted, (count + kMostLengthsPerTask - 1) / kMostLengthsPerTask),
                                           1, std::max(1, count / kLengthsPerTask));
  plan.chains.resize(static_cast<size_t>(plan.subsets));
  for (int32_t c = 0; c < plan.subsets; ++c) {
    Chain& chain = plan.chains[c];
    chain.step = Chain::Step::kStart;
    chain.subset = c;
    chain.lengths.clear();
    for (auto g = static_cast<size_t>(c); g < lengths; g += static_cast<size_t>(plan.subsets))
      chain.lengths.push_back(g);
    chain.wave = 0;
  }
}

namespace {

int64_t start_batch(const WavePlan& plan, Chain& chain) {
  chain.first = chain.last;
  chain.last = std::min(plan.waves[chain.wave].to, chain.first + chain.per_batch);
  chain.step = Chain::Step::kScan;
  const int64_t tasks = int64_t{chain.last - chain.first} * chain.parts;
  if (chain.parts > 1 && static_cast<int64_t>(chain.trackers.size()) < tasks)
    chain.trackers.resize(static_cast<size_t>(tasks));
  return tasks;
}

// The check's tasks: runs of live blocks, about two for each thread of the chain's share and
// none shorter than the blocks of kCheckBlock starts; only lengths that still measure have any.
int64_t start_check(const WavePlan& plan, Chain& chain, const LiveStarts& live) {
  int64_t blocks = 0;
  for (const size_t g : chain.lengths) blocks += static_cast<int64_t>(live.blocks[g].size());
  const int64_t wanted = std::max<int64_t>(1, (2 * plan.threads + plan.subsets - 1) / plan.subsets);
  const auto per_task = static_cast<int32_t>(
      std::max<int64_t>(kCheckBlock / kStartBlock, (blocks + wanted - 1) / wanted));
  chain.checks.clear();
  for (const size_t g : chain.lengths) {
    const auto count = static_cast<int32_t>(live.blocks[g].size());
    for (int32_t first = 0; first < count; first += per_task)
      chain.checks.push_back(CheckTask{g, first, std::min(count, first + per_task)});
  }
  chain.step = Chain::Step::kCheck;
  return static_cast<int64_t>(chain.checks.size());
}

int64_t start_wave(WavePlan& plan, Chain& chain, const LiveStarts& live) {
  const Wave& wave = plan.waves[chain.wave];
  const int32_t threads = plan.threads;
  const int32_t size = wave.to - wave.from;
  plan.series_measured += live.live_count_in(chain.lengths) * size;
  const int32_t wanted = threads == 1 ? 1 : (2 * threads + size - 1) / size;
  chain.parts = threads == 1 ? 1 : std::clamp((wanted + plan.subsets - 1) / plan.subsets, 1, kLargestChunks);
  chain.per_batch = std::max(1, std::max(8, 4 * threads) / (plan.subsets * chain.parts));
  chain.last = wave.from;
  return start_batch(plan, chain);
}

}  // namespace

int64_t next_step(WavePlan& plan, Chain& chain, const LiveStarts& live) {
  using Step = Chain::Step;
  const Wave& wave = plan.waves[chain.wave];
  switch (chain.step) {
    case Step::kStart:
      return start_wave(plan, chain, live);
    case Step::kScan:
      if (chain.parts > 1) {
        chain.step = Step::kMerge;
        return chain.last - chain.first;
      }
      [[fallthrough]];
    case Step::kMerge:
      if (chain.last < wave.to) return start_batch(plan, chain);
      if (!wave.points.empty()) {
        if (const int64_t tasks = start_check(plan, chain, live); tasks > 0) return tasks;
      }
      [[fallthrough]];
    case Step::kCheck:
      if (chain.wave + 1 == plan.waves.size()) break;
      chain.step = Step::kBlocks;
      return static_cast<int64_t>(chain.lengths.size());
    case Step::kBlocks:
      if (live.live_count_in(chain.lengths) == 0) break;
      ++chain.wave;
      return start_wave(plan, chain, live);
    case Step::kDone:
      break;
  }
  chain.step = Step::kDone;
  return 0;
}

}  // namespace ardel
