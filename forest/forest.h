#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress_line.h"
#include "base/worker_pool.h"
#include "series/channels.h"
#include "series/length_grid.h"
#include "series/series.h"
#include "series/series_view.h"
#include "tree/distance_passes.h"
#include "tree/search_step.h"

namespace ardel {

// One tree's draw: its series (training-set indices, ascending; a series drawn twice is there
// twice), its length grid and its view.
struct TreePlan {
  std::vector<int32_t> sample;
  LengthGrid lengths;
  View view;  // its lengths are of the thinned series
  int32_t max_depth = -1;  // the depth of its leaves at most (the root's is 0); -1: no limit
  // Below 1, each node searches the candidates of this share of its series, drawn
  // from candidate_seed and the node's number.
  double candidate_fraction = 1.0;
  uint64_t candidate_seed = 0;
  DistanceChoice distances;  // how its nodes' candidates meet windows
};

// How a forest gives the raw distance its share: whole trees of the raw distance alone, whole
// nodes, candidate series within every node, or whole trees that try every candidate with both
// distances.
enum class RawDraw { tree, node, candidate, both };
std::string_view raw_draw_name(RawDraw draw);
std::optional<RawDraw> raw_draw_of_name(std::string_view name);

// The classic forest, the defaults of a plain ForestSettings: 100 trees, each on a bootstrap of
// three quarters as many series as the training set holds, every node searching every
// candidate, on lengths 20 apart from its own offset (the trees together try every length).
inline constexpr int32_t kClassicTrees = 100;
inline constexpr double kClassicSampleFraction = 0.75;
inline constexpr int32_t kDefaultForestStep = 20;

// The forest's defaults, from its measured accuracy and cost (see the README): 500 trees, each
// on at most 100 of the series drawn without replacement (every series of a smaller set),
// each node searching the candidates of 2% of its series (at least one), the trees in turn on
// every value and every 2nd, 4th, 8th and 16th.
inline constexpr int32_t kDefaultTrees = 500;
inline constexpr int32_t kDefaultMostSeries = 100;
inline constexpr double kDefaultCandidateFraction = 0.02;
// Half of each node's candidate series are compared by the raw distance, half by the
// normalised one: the setting of the best cross-validated accuracy on the training files of the
// bench's sets that costs about what a forest of one distance does (see the README).
inline constexpr double kDefaultRawShare = 0.5;
// The raw share not given: kDefaultRawShare, or 0 for a training set whose levels and
// amplitudes were equalised (levels_equalised), which the forest then compares by shape alone.
inline constexpr double kRawShareOfTheSet = -1.0;

inline constexpr int32_t kMostDilations = 8;

struct ForestSettings {
  int32_t trees = kClassicTrees;
  uint64_t seed = 0;
  // Series per tree, as a share of the training set's (rounded, at least 2, and at most
  // most_series when that is above 0), drawn with replacement (a bootstrap) or without.
  double sample_fraction = kClassicSampleFraction;
  bool bootstrap = true;
  LengthGrid lengths;         // the given grid; each tree starts it at its own offset below the
                              // step, short of the longest length
  int32_t max_depth = -1;     // of every tree; -1: no limit
  double candidate_fraction = 1.0;  // of every node's series whose candidates it searches
  // Tree k (from 0) reads every E-th value, E = usable[(k / 2) % (usable ones)] of the usable
  // dilations: those given, in their order, that are 1 or leave the longest length at least 8
  // values (lengths.max_length >= 8 E); 1 alone when none does. It reads from a phase of its
  // own, on the given length grid divided by E; 1 is every value. (A plain array: the settings
  // are sent between processes as they are.)
  std::array<int32_t, kMostDilations> dilations = {1};
  int32_t dilation_count = 1;
  int32_t most_series = 0;
  // The share of the raw distance (0: every candidate normalised), drawn as raw_draw says.
  double raw_share = 0.0;
  RawDraw raw_draw = RawDraw::candidate;
};

// The forest's defaults (above) on the length grid `lengths`.
ForestSettings default_forest_settings(const LengthGrid& lengths);

// What the caller of a forest chose, the command line's options or Python's parameters, each
// already checked by the caller: what is not chosen is the forest's default, or the classic
// forest's.
struct ForestChoices {
  bool classic = false;
  std::optional<int32_t> trees;
  std::optional<uint64_t> seed;
  std::optional<double> max_samples;  // the share of the series per tree, with no most
  std::optional<bool> bootstrap;
  std::optional<double> candidates;
  std::vector<int32_t> dilations;  // none: not chosen
  std::optional<double> raw_share;  // kRawShareOfTheSet: the training set's own
  std::optional<RawDraw> raw_draw;
  std::optional<int32_t> max_depth;
};

// The settings of a forest of those choices on the length grid `lengths`.
ForestSettings forest_settings(const ForestChoices& choices, const LengthGrid& lengths);

// The settings of a forest of the training set `values` (and `other_channels`): a raw share
// not given (kRawShareOfTheSet) made the set's own. Whether it was made 0.
bool settle_raw_share(ForestSettings& settings, const std::vector<Series>& values, const OtherChannels& other_channels);

// The draws of every tree, fixed by the settings and the number of series alone: tree k reads
// the values when k is even and their first differences when it is odd.
std::vector<TreePlan> plan_forest(int32_t series_count, const ForestSettings& settings);

// One grown tree: its plan and its records, as a tree file holds them.
struct GrownTree {
  TreePlan plan;
  std::string records;
};

// Grows every planned tree from the series of its view of `values` (and, for a training set of
// several channels, of each of `other_channels`, the same view of every channel): each tree a
// task of the pool, the threads with no tree left to start growing the sides the trees offer
// or joining their searches. The trees do not depend on the number of threads. `progress`
// shows the trees grown. The first failure of any tree (memory; Cancelled, once `stop` is
// requested) stops every tree at its next check and is what the forest throws.
std::vector<GrownTree> grow_forest(const std::vector<Series>& values, const OtherChannels& other_channels,
                                   const std::vector<TreePlan>& plans, SearchStep search_step, WorkerPool& workers,
                                   ProgressLine& progress, const StopToken* stop = nullptr);
// The same for a training set of one channel.
inline std::vector<GrownTree> grow_forest(const std::vector<Series>& values, const std::vector<TreePlan>& plans,
                                          SearchStep search_step, WorkerPool& workers, ProgressLine& progress,
                                          const StopToken* stop = nullptr) {
  return grow_forest(values, OtherChannels{}, plans, search_step, workers, progress, stop);
}

}  // namespace ardel
