#include "forest/forest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <sstream>
#include <utility>

#include "base/draws.h"
#include "base/progress_line.h"
#include "base/run_clock.h"
#include "tree/build_node.h"
#include "tree/tree_file.h"

namespace ardel {
namespace {

// The trees from the costliest at the root to the cheapest: a root's search costs about
// (distinct series)^2 x the sum over lengths L of (windows of L)^2.
std::vector<size_t> by_cost(const std::vector<Series>& values, const std::vector<TreePlan>& plans) {
  std::vector<double> cost(plans.size(), 0.0);
  for (size_t k = 0; k < plans.size(); ++k) {
    const TreePlan& plan = plans[k];
    int64_t distinct = 0, longest = 0;
    for (size_t d = 0; d < plan.sample.size(); ++d) {
      if (d == 0 || plan.sample[d] != plan.sample[d - 1]) ++distinct;
      longest = std::max<int64_t>(longest, values[static_cast<size_t>(plan.sample[d])].length);
    }
    longest = (longest + plan.view.dilation.every - 1) / plan.view.dilation.every;
    if (plan.view.kind == SeriesView::differences) longest = std::max<int64_t>(1, longest - 1);
    double windows = 0.0;
    for (int64_t L = plan.lengths.min_length; L <= plan.lengths.max_length && L <= longest;
         L += std::max(1, plan.lengths.step))
      windows += static_cast<double>(longest - L + 1) * static_cast<double>(longest - L + 1);
    cost[k] = static_cast<double>(distinct) * static_cast<double>(distinct) * windows;
  }
  std::vector<size_t> order(plans.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] > cost[b]; });
  return order;
}

// A thinned series shorter than this holds too few windows to tell classes apart.
constexpr int32_t kLeastThinned = 8;

// The grid of a tree that reads every `every`-th value: the same spans of the series, as
// lengths of the thinned series (at least 3 values, steps of at least 1).
LengthGrid thinned_grid(const LengthGrid& grid, int32_t every) {
  LengthGrid thinned;
  thinned.min_length = std::max(3, grid.min_length / every);
  thinned.step = std::max(1, grid.step / every);
  thinned.max_length = std::max(thinned.min_length, static_cast<int32_t>((int64_t{grid.max_length} + every - 1) / every));
  return thinned;
}

// A tree's distances: of a tree drawn whole, the raw distance (or both distances) or the
// normalised one; else the share and a seed of its own for its nodes' draws.
DistanceChoice draw_distance_choice(const ForestSettings& settings, Draws& draws) {
  DistanceChoice choice;
  const bool whole = settings.raw_draw == RawDraw::tree || settings.raw_draw == RawDraw::both;
  if (settings.raw_share >= 1.0 || whole) {
    const bool drawn =
        settings.raw_share >= 1.0 || draws.unit() < settings.raw_share;
    if (drawn && settings.raw_draw == RawDraw::both) choice.mix = DistanceMix::both;
    else if (drawn) choice.distance = ShapeletDistance::raw;
    return choice;
  }
  choice.mix = settings.raw_draw == RawDraw::node ? DistanceMix::node : DistanceMix::candidate;
  choice.raw_share = settings.raw_share;
  choice.seed = draws.next();
  return choice;
}

}  // namespace

std::string_view raw_draw_name(RawDraw draw) {
  switch (draw) {
    case RawDraw::tree: return "tree";
    case RawDraw::node: return "node";
    case RawDraw::candidate: return "candidate";
    case RawDraw::both: return "both";
  }
  return "candidate";
}

std::optional<RawDraw> raw_draw_of_name(std::string_view name) {
  for (const RawDraw draw : {RawDraw::tree, RawDraw::node, RawDraw::candidate, RawDraw::both})
    if (name == raw_draw_name(draw)) return draw;
  return std::nullopt;
}

ForestSettings default_forest_settings(const LengthGrid& lengths) {
  ForestSettings settings;
  settings.trees = kDefaultTrees;
  settings.sample_fraction = 1.0;
  settings.bootstrap = false;
  settings.most_series = kDefaultMostSeries;
  settings.candidate_fraction = kDefaultCandidateFraction;
  settings.raw_share = kRawShareOfTheSet;
  settings.raw_draw = RawDraw::candidate;
  settings.dilations = {1, 2, 4, 8, 16};
  settings.dilation_count = 5;
  settings.lengths = lengths;
  return settings;
}

ForestSettings forest_settings(const ForestChoices& choices, const LengthGrid& lengths) {
  ForestSettings settings = choices.classic ? ForestSettings{} : default_forest_settings(lengths);
  settings.lengths = lengths;
  settings.trees = choices.trees.value_or(settings.trees);
  settings.seed = choices.seed.value_or(settings.seed);
  if (choices.max_samples) {
    settings.sample_fraction = *choices.max_samples;
    settings.most_series = 0;
  }
  settings.bootstrap = choices.bootstrap.value_or(settings.bootstrap);
  settings.candidate_fraction = choices.candidates.value_or(settings.candidate_fraction);
  if (!choices.dilations.empty()) {
    settings.dilation_count = static_cast<int32_t>(std::min(choices.dilations.size(), settings.dilations.size()));
    std::copy_n(choices.dilations.begin(), settings.dilation_count, settings.dilations.begin());
  }
  settings.raw_share = choices.raw_share.value_or(settings.raw_share);
  settings.raw_draw = choices.raw_draw.value_or(settings.raw_draw);
  settings.max_depth = choices.max_depth.value_or(settings.max_depth);
  return settings;
}

bool settle_raw_share(ForestSettings& settings, const std::vector<Series>& values, const OtherChannels& other_channels) {
  if (settings.raw_share != kRawShareOfTheSet) return false;
  std::vector<const std::vector<Series>*> sets{&values};
  for (const std::vector<Series>& channel : other_channels) sets.push_back(&channel);
  const bool equalised = levels_equalised(sets);
  settings.raw_share = equalised ? 0.0 : kDefaultRawShare;
  return equalised;
}

std::vector<TreePlan> plan_forest(int32_t series_count, const ForestSettings& given) {
  // Settings not settled by a training set take the share of a set of levels of its own.
  ForestSettings settings = given;
  if (settings.raw_share == kRawShareOfTheSet) settings.raw_share = kDefaultRawShare;
  std::vector<TreePlan> plans;
  const auto wanted = static_cast<int32_t>(std::lround(settings.sample_fraction * series_count));
  int32_t size = std::clamp(wanted, std::min(2, series_count), series_count);
  if (settings.most_series > 0) size = std::min(size, std::max(settings.most_series, std::min(2, series_count)));
  // The dilations that leave the longest length at least kLeastThinned values.
  std::vector<int32_t> usable;
  for (int32_t d = 0; d < settings.dilation_count; ++d)
    if (const int32_t every = settings.dilations[static_cast<size_t>(d)];
        every == 1 || int64_t{settings.lengths.max_length} >= int64_t{kLeastThinned} * every)
      usable.push_back(every);
  if (usable.empty()) usable.push_back(1);
  for (int32_t k = 0; k < settings.trees; ++k) {
    // Each tree's draws from a seed of its own, so that a tree does not depend on the others.
    Draws draws(settings.seed * 0x100000001b3ULL + static_cast<uint64_t>(k));
    TreePlan plan;
    if (settings.bootstrap) {
      for (int32_t j = 0; j < size; ++j)
        plan.sample.push_back(static_cast<int32_t>(draws.below(static_cast<uint64_t>(series_count))));
    } else {
      std::vector<int32_t> all(static_cast<size_t>(series_count));
      for (int32_t j = 0; j < series_count; ++j) all[j] = j;
      for (int32_t j = 0; j < size; ++j)
        std::swap(all[j], all[j + static_cast<int32_t>(draws.below(static_cast<uint64_t>(series_count - j)))]);
      plan.sample.assign(all.begin(), all.begin() + size);
    }
    std::sort(plan.sample.begin(), plan.sample.end());
    plan.lengths = settings.lengths;
    const int32_t every = usable[static_cast<size_t>(k / 2) % usable.size()];
    if (every > 1) plan.lengths = thinned_grid(plan.lengths, every);
    // An offset below the step, and short of the longest length, so that every tree has one.
    const int32_t step = std::max(1, plan.lengths.step);
    const int32_t room = std::max(1, plan.lengths.max_length - plan.lengths.min_length + 1);
    plan.lengths.min_length += static_cast<int32_t>(draws.below(static_cast<uint64_t>(std::min(step, room))));
    plan.view.kind = k % 2 == 0 ? SeriesView::values : SeriesView::differences;
    plan.max_depth = settings.max_depth;
    if (every > 1) plan.view.dilation = Dilation{every, static_cast<int32_t>(draws.below(static_cast<uint64_t>(every)))};
    plan.candidate_fraction = settings.candidate_fraction;
    if (plan.candidate_fraction < 1.0) plan.candidate_seed = draws.next();
    // Drawn last, so that a forest of no raw share draws all else as it did before there was one.
    if (settings.raw_share > 0.0) plan.distances = draw_distance_choice(settings, draws);
    plans.push_back(std::move(plan));
  }
  return plans;
}

std::vector<GrownTree> grow_forest(const std::vector<Series>& values, const OtherChannels& other_channels,
                                   const std::vector<TreePlan>& plans, SearchStep search_step, WorkerPool& workers,
                                   ProgressLine& progress, const StopToken* stop) {
  std::vector<GrownTree> trees(plans.size());
  // Every view some tree reads, made once before the trees start.
  std::vector<View> views;
  std::vector<std::vector<Series>> view_series;
  std::vector<OtherChannels> view_channels;  // each view's other channels, in the same view
  std::vector<size_t> view_of_plan;
  for (const TreePlan& plan : plans) {
    const auto at = std::find(views.begin(), views.end(), plan.view);
    view_of_plan.push_back(static_cast<size_t>(at - views.begin()));
    if (at != views.end()) continue;
    views.push_back(plan.view);
    view_series.push_back(series_in_view(values, plan.view));
    OtherChannels& channels = view_channels.emplace_back();
    for (const std::vector<Series>& channel : other_channels)
      channels.push_back(series_in_view(channel, plan.view));
  }
  const double start = elapsed_milliseconds();
  std::mutex reporting;
  int32_t grown = 0;
  // The first failure of any tree stops the others at their next check (their lines read
  // `stopped`) and no tree starts after it; it is what the forest throws, not the stops it made.
  StopToken stopped(stop);
  std::exception_ptr failure;
  const auto grow = [&](size_t k) {
    const TreePlan& plan = plans[k];
    const std::vector<Series>& view = view_series[view_of_plan[k]];
    std::vector<const Series*> sample;
    for (const int32_t j : plan.sample) sample.push_back(&view[static_cast<size_t>(j)]);
    ProgressLine silent(false);
    std::ostringstream records;
    // The records are the tree's tree file, which names its channels first.
    if (!other_channels.empty()) append_channels_line(records, static_cast<int32_t>(other_channels.size()) + 1);
    const std::string name = "(tree " + std::to_string(k + 1) + " of the forest)";
    TreeBuild build{{plan.lengths, search_step}, {records, name, silent, nullptr}, workers, &stopped};
    build.growth.max_depth = plan.max_depth;
    build.growth.candidate_fraction = plan.candidate_fraction;
    build.growth.candidate_seed = plan.candidate_seed;
    build.growth.other_channels = &view_channels[view_of_plan[k]];
    build.growth.distances = plan.distances;
    grow_tree(build, std::move(sample));
    trees[k] = GrownTree{plan, records.str()};
    const std::lock_guard<std::mutex> lock(reporting);
    progress.show_trees(++grown, static_cast<int32_t>(plans.size()), (elapsed_milliseconds() - start) / 1000.0);
  };
  // Each tree a task of the pool, the costliest first, so that the last to finish are short
  // ones; a thread with no tree left to start takes the sides the trees still growing offer,
  // or joins their searches.
  const std::vector<size_t> order = by_cost(values, plans);
  std::vector<WorkerPool::Task> tasks(order.size());
  for (size_t t = 0; t < order.size(); ++t) {
    tasks[t].work = [&, k = order[t]] {
      if (stopped.stop_requested()) return;
      try {
        grow(k);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(reporting);
        if (!failure) failure = std::current_exception();
        stopped.request();
      }
    };
  }
  for (WorkerPool::Task& task : tasks) workers.spawn(task);
  workers.finish(tasks);
  if (failure) std::rethrow_exception(failure);
  stopped.check();  // a stop of the run before any tree started
  progress.clear();
  return trees;
}

}  // namespace ardel
