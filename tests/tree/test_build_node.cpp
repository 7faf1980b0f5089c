#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "base/fatal.h"
#include "classify/classify.h"
#include "search_bound/bounded_search.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/build_node.h"
#include "tree/channel_search.h"
#include "tree/tree_reader.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

struct SmallNode {
  std::vector<Series> series;
  LengthGrid lengths{3, 3, 1};
  SmallNode() {
    const std::vector<std::vector<double>> rows = {{0, 0, 9, 0, 0, 1}, {1, 2, 3, 4, 5, 6}};
    for (int k = 0; k < 2; ++k) series.push_back(make_series(k, 6, rows[k].data(), k));
  }
};

// Grows the small node under `number` into a tree file at `path`.
void grow(SmallNode& node, const fs::path& path, int64_t number) {
  TreeFile tree;
  create_tree_file(tree, path.string());
  WorkerPool workers(1);
  ProgressLine progress;
  TreeBuild build{{node.lengths, make_bounded_search}, {tree.out, tree.name, progress}, workers};
  build_node(build, node_set({&node.series[0], &node.series[1]}), number);
  commit_tree_file(tree);
}

std::string tree_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(BuildNode, NodeNumbersBeyondThirtyTwoBitsAreWrittenWhole) {
  SmallNode node;
  const fs::path path = fs::temp_directory_path() / "ardel_deep_tree";
  testing::internal::CaptureStdout();
  grow(node, path, int64_t{1} << 40);
  testing::internal::GetCapturedStdout();
  const std::string text = tree_text(path);
  fs::remove(path);
  EXPECT_EQ(text.substr(0, text.find('\n')), "1099511627776");
  EXPECT_NE(text.find("\n2199023255552\n0\n"), std::string::npos);
  EXPECT_NE(text.find("\n2199023255553\n0\n"), std::string::npos);
}

TEST(BuildNodeDeathTest, ChildNumbersBeyondSixtyFourBitsStopTheRun) {
  SmallNode node;
  const fs::path folder = fs::temp_directory_path() / "ardel_too_deep";
  fs::create_directories(folder);
  const fs::path path = folder / "tree";
  std::ofstream(path) << "earlier\n";
  const auto too_deep = [&] {
    return run_or_fail([&] { grow(node, path, int64_t{1} << 62); return 0; }, "the tree");
  };
  EXPECT_EXIT(too_deep(), testing::ExitedWithCode(1), "");
  // Stopped after its search: the earlier tree stays, and nothing is left beside it.
  EXPECT_EQ(tree_text(path), "earlier\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder);
}


// Series of 6 to 27 values over three classes, their values rounded to halves: duplicate
// series (some under another label), flat stretches, and series shorter than most
// candidates, so that many distances tie, the no-match distance among them.
std::vector<Series> tied_series() {
  std::vector<Series> series;
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 16) % 5);
  };
  for (int32_t k = 0; k < 36; ++k) {
    const int32_t label = k % 3;
    std::vector<double> values(static_cast<size_t>(6 + (k * 7) % 22));
    for (size_t t = 0; t < values.size(); ++t) {
      const bool flat = (t / 4) % 3 == 1;
      const bool bump = t % 9 == static_cast<size_t>(3 * label);
      values[t] = flat ? 1.0 : 0.5 * next() + (bump ? 2.0 : 0.0);
    }
    series.push_back(make_series(label, static_cast<int32_t>(values.size()), values.data(), k));
  }
  for (int32_t k = 0; k < 6; ++k) {  // copies, every third under a label of its own
    const Series& copy = series[static_cast<size_t>(k)];
    const int32_t label = k % 3 == 0 ? (copy.label_class + 1) % 3 : copy.label_class;
    series.push_back(make_series(label, copy.length, copy.values.data(), 36 + k));
  }
  return series;
}

// The learned tree file routes every training series to the leaf that learning put it in.
TEST(BuildNode, TheTreeFileRoutesEveryTrainingSeriesToItsLeaf) {
  const std::vector<Series> series = tied_series();
  const SearchStep steps[] = {make_bounded_search, make_exhaustive_search};
  for (const LengthGrid lengths : {LengthGrid{3, 27, 3}, LengthGrid{4, 20, 8}, LengthGrid{10, 27, 1}}) {
    for (const SearchStep& step : steps) {
      std::ostringstream text;
      WorkerPool workers(1);
      ProgressLine progress;
      std::vector<NodeSummary> summaries;
      const std::string name = "tree";
      TreeBuild build{{lengths, step}, {text, name, progress, nullptr, &summaries}, workers};
      grow_tree(build, series);
      std::istringstream in(text.str());
      const TreeReadResult read = read_tree_file(in, name);
      ASSERT_EQ(read.error, "");
      const Classifier classifier = make_classifier(read.model);
      int32_t leaves = 0;
      int32_t routed = 0;
      for (const NodeSummary& node : summaries) {
        if (!node.leaf) continue;
        leaves += 1;
        for (const int32_t k : node.leaf_series) {
          routed += 1;
          EXPECT_EQ(route_series(classifier, series[static_cast<size_t>(k)]).nodes.back(), node.node_number)
              << "series " << k << ", lengths " << lengths.min_length << " to " << lengths.max_length << "\n"
              << text.str();
        }
      }
      EXPECT_EQ(routed, static_cast<int32_t>(series.size()));
      EXPECT_GT(leaves, 2);
    }
  }
}

// With several threads a node's two sides grow side by side on shares of the cores: the
// reports, the tree file and the summaries are those of one thread, in the same order.
TEST(BuildNode, SidesGrownSideBySideWriteWhatOneThreadWrites) {
  const std::vector<Series> series = tied_series();
  const LengthGrid lengths{3, 27, 3};
  struct Grown {
    std::string tree, console;
    std::vector<int64_t> nodes;
  };
  const auto grow_on = [&](int32_t threads) {
    Grown grown;
    std::ostringstream text;
    char* console = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&console, &size);
    WorkerPool workers(threads);
    ProgressLine progress(false);
    std::vector<NodeSummary> summaries;
    const std::string name = "tree";
    TreeBuild build{{lengths, make_exhaustive_search}, {text, name, progress, out, &summaries}, workers};
    grow_tree(build, series);
    std::fclose(out);
    grown.console = std::regex_replace(std::string(console, size), std::regex("shapelet : [0-9.]+"), "shapelet : T");
    std::free(console);
    grown.tree = text.str();
    for (const NodeSummary& node : summaries) grown.nodes.push_back(node.node_number);
    EXPECT_EQ(workers.size(), threads);  // the run's pool holds its threads again
    return grown;
  };
  const Grown one = grow_on(1);
  ASSERT_GT(one.nodes.size(), 7u);
  for (const int32_t threads : {2, 3, 7}) {
    const Grown many = grow_on(threads);
    EXPECT_EQ(many.console, one.console) << threads << " threads";
    EXPECT_EQ(many.tree, one.tree) << threads << " threads";
    EXPECT_EQ(many.nodes, one.nodes) << threads << " threads";
  }
}

// The threads of the process, as the kernel counts them.
int32_t process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The most threads the process held while any node was searched.
std::atomic<int32_t> most_threads{0};

std::unique_ptr<NodeSearch> counting_search(const NodeSearchInput& input) {
  const int32_t now = process_threads();
  for (int32_t seen = most_threads.load(); now > seen && !most_threads.compare_exchange_weak(seen, now);) {
  }
  return make_exhaustive_search(input);
}

// A tree of many nodes whose sides split again, on T threads: the same tree as on one, and no
// more than the pool's T threads (with the test's own) while its sides grow side by side.
TEST(BuildNode, SidesThatSplitAgainGrowOnThePoolsThreadsAlone) {
  std::vector<Series> series;
  uint32_t state = 777;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 16) % 100) / 100.0;
  };
  for (int32_t k = 0; k < 200; ++k) {
    const int32_t label = k % 8;
    std::vector<double> values(40);
    for (size_t t = 0; t < values.size(); ++t)
      values[t] = next() + (t / 5 == static_cast<size_t>(label) ? 1.5 * next() : 0.0);
    series.push_back(make_series(label, 40, values.data(), k));
  }
  const LengthGrid lengths{5, 15, 5};
  std::string one;
  for (const int32_t threads : {1, 2, 4, 9}) {
    const int32_t before = process_threads();
    most_threads = 0;
    std::ostringstream text;
    {
      WorkerPool workers(threads);
      ProgressLine progress(false);
      const std::string name = "tree";
      TreeBuild build{{lengths, counting_search}, {text, name, progress}, workers};
      grow_tree(build, series);
    }
    if (threads == 1) one = text.str();
    EXPECT_EQ(text.str(), one) << threads << " threads";
    EXPECT_LE(most_threads.load(), before + threads - 1) << threads << " threads";
    EXPECT_EQ(process_threads(), before) << threads << " threads";
  }
}

// Six cases of three channels, classes 0 and 1 in turn: a channel in `bumps` holds a bump in
// the cases of class 1 (at a start of their own), every other channel the same values in
// every case, which no candidate can split.
struct ChannelCases {
  std::vector<Series> first;
  OtherChannels other;
  explicit ChannelCases(const std::vector<int32_t>& bumps) {
    const std::vector<double> plain = {0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2};
    other.resize(2);
    for (int32_t k = 0; k < 6; ++k)
      for (int32_t d = 0; d < 3; ++d) {
        std::vector<double> values = plain;
        const bool bump = k % 2 == 1 && std::find(bumps.begin(), bumps.end(), d) != bumps.end();
        if (bump)
          for (int32_t t = 3 + k / 2; t < 6 + k / 2; ++t) values[static_cast<size_t>(t)] += 5.0;
        Series series = make_series(k % 2, 12, values.data(), k);
        (d == 0 ? first : other[static_cast<size_t>(d - 1)]).push_back(std::move(series));
      }
  }
  const std::vector<Series>& channel(int32_t d) const { return d == 0 ? first : other[static_cast<size_t>(d - 1)]; }
};

std::vector<NodeSummary> grow_summaries(const std::vector<Series>& series, const OtherChannels* other,
                                        SearchStep step, std::string& text) {
  std::ostringstream out;
  WorkerPool workers(1);
  ProgressLine progress;
  std::vector<NodeSummary> summaries;
  const std::string name = "tree";
  const LengthGrid lengths{3, 6, 1};
  TreeBuild build{{lengths, step}, {out, name, progress, nullptr, &summaries}, workers};
  build.growth.other_channels = other;
  grow_tree(build, series);
  text = out.str();
  return summaries;
}

// A node of several channels searches each channel as a node of that channel alone, in
// channel order: the shapelet is the best channel's, the earlier of equal channels.
TEST(BuildNode, ANodeOfSeveralChannelsTakesTheBestChannelsShapelet) {
  const struct {
    std::vector<int32_t> bumps;
    int32_t channel;
  } cases[] = {{{1}, 1}, {{2}, 2}, {{0}, 0}, {{1, 2}, 1}, {{0, 2}, 0}};
  for (const SearchStep step : {make_bounded_search, make_exhaustive_search}) {
    for (const auto& c : cases) {
      const ChannelCases input(c.bumps);
      std::string channels_text, alone_text;
      const std::vector<NodeSummary> channels = grow_summaries(input.first, &input.other, step, channels_text);
      const std::vector<NodeSummary> alone = grow_summaries(input.channel(c.channel), nullptr, step, alone_text);
      ASSERT_EQ(channels.size(), 3u) << channels_text;
      ASSERT_EQ(alone.size(), 3u);
      const NodeSummary& root = channels[0];
      EXPECT_EQ(root.channel, c.channel);
      EXPECT_DOUBLE_EQ(root.gain, std::log(2.0));
      EXPECT_EQ(root.series_index, alone[0].series_index);
      EXPECT_EQ(root.start, alone[0].start);
      EXPECT_EQ(root.length, alone[0].length);
      EXPECT_EQ(root.gap, alone[0].gap);
      EXPECT_EQ(root.split_distance, alone[0].split_distance);
      // Every channel's candidates are counted: three channels of the same lengths.
      EXPECT_EQ(root.counters.total_candidates, 3 * alone[0].counters.total_candidates);
      for (size_t n = 1; n < 3; ++n) EXPECT_EQ(channels[n].leaf_series, alone[n].leaf_series);
    }
  }
}

// A search that finds, in whatever node it is given, the split its first series' first two
// values name (gain, gap), or nothing for a negative gain: each channel's best as a test sets it.
class NamedSplitSearch final : public NodeSearch {
 public:
  explicit NamedSplitSearch(const NodeSearchInput& input) : first_(*input.series[0]) {}
  std::optional<DistanceLine> search(const DistanceLine& working, NodeCounters&) override {
    if (first_.values[0] < 0) return std::nullopt;
    std::optional<DistanceLine> line(std::in_place);
    copy_from(*line, working);
    line->split.gain = first_.values[0];
    line->split.gap = first_.values[1];
    return line;
  }

 private:
  const Series& first_;
};

std::unique_ptr<NodeSearch> make_named_split_search(const NodeSearchInput& input) {
  return std::make_unique<NamedSplitSearch>(input);
}

// The best of a node's channels: a higher gain, then a higher gap; at equal both the earlier
// channel's, whose candidates all come first.
TEST(ChannelSearch, TheBestChannelByGainThenGapTheEarlierOnATie) {
  const struct {
    std::vector<std::pair<double, double>> splits;  // per channel: gain, gap (gain < 0: none)
    int32_t channel;
  } cases[] = {{{{0.5, 0.1}, {0.5, 0.1}, {0.5, 0.1}}, 0}, {{{0.5, 0.1}, {0.5, 0.2}, {0.5, 0.2}}, 1},
               {{{0.4, 0.9}, {0.5, 0.1}, {0.5, 0.1}}, 1}, {{{0.5, 0.1}, {0.4, 0.9}, {0.5, 0.3}}, 2},
               {{{-1, 0}, {0.0, 0.0}, {0.0, 0.0}}, 1},    {{{0.2, 0.0}, {-1, 0}, {0.3, 0.0}}, 2}};
  for (const auto& c : cases) {
    std::vector<Series> first;
    OtherChannels other(c.splits.size() - 1);
    for (size_t d = 0; d < c.splits.size(); ++d)
      for (int32_t k = 0; k < 2; ++k) {
        const double values[] = {c.splits[d].first, c.splits[d].second, -3.0, 3.0};
        (d == 0 ? first : other[d - 1]).push_back(make_series(k, 4, values, k));
      }
    const std::vector<const Series*> node = {&first[0], &first[1]};
    const NodeSet set = node_set(node);
    const int32_t totals[] = {1, 1};
    const DistanceLine working(2, 2, totals);
    const LengthGrid lengths{2, 2, 1};
    WorkerPool workers(1);
    ProgressLine line(false);
    const NodeProgress progress{line, 1, 0.0};
    const NodeSearchInput input{set.series.data(), set.classes.data(), 2, lengths, workers, progress};
    NodeCounters counters;
    const ChannelBest best = search_channels(make_named_split_search, input, other, working, counters);
    ASSERT_TRUE(best.line);
    EXPECT_EQ(best.channel, c.channel) << c.splits[0].first << " " << c.splits[1].first;
    EXPECT_EQ(best.line->split.gain, c.splits[static_cast<size_t>(c.channel)].first);
    EXPECT_EQ(best.line->split.gap, c.splits[static_cast<size_t>(c.channel)].second);
  }
}

// A later channel's search starts from the earlier channels' best, a gain the node reaches: it
// abandons more than it would alone, and the node's best is the one measuring every candidate
// of every channel finds.
TEST(BuildNode, ALaterChannelAbandonsBelowTheEarlierChannelsBest) {
  // 40 cases of three channels of 40 values: a random walk each, and in channel 1 a bump in
  // the cases of class 1 that the other channels split less well.
  std::vector<Series> first;
  OtherChannels other(2);
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  for (int32_t k = 0; k < 40; ++k)
    for (int32_t d = 0; d < 3; ++d) {
      std::vector<double> values(40);
      double level = 0.0;
      for (double& v : values) v = level += next();
      if (d == 0 && k % 2 == 1)
        for (int32_t t = 10 + k % 7; t < 18 + k % 7; ++t) values[static_cast<size_t>(t)] += 4.0;
      Series series = make_series(k % 2, 40, values.data(), k);
      (d == 0 ? first : other[static_cast<size_t>(d - 1)]).push_back(std::move(series));
    }
  std::vector<const Series*> node;
  for (const Series& s : first) node.push_back(&s);
  const NodeSet set = node_set(node);
  std::vector<int32_t> counts(2, 20);
  const DistanceLine working(40, 2, counts.data());
  const LengthGrid lengths{6, 14, 4};
  WorkerPool workers(1);
  ProgressLine line(false);
  const NodeProgress progress{line, 1, 0.0};
  const auto search = [&](bool abandon, int32_t channel, NodeCounters& counters) {
    NodeSearchInput input{set.series.data(), set.classes.data(), 40, lengths, workers, progress};
    input.abandon_candidates = abandon;
    if (channel < 0) return search_channels(make_exhaustive_search, input, other, working, counters);
    const std::vector<const Series*> seen = channel_series(set.series.data(), 40, other, channel);
    input.series = seen.data();
    return ChannelBest{make_exhaustive_search(input)->search(working, counters), channel};
  };
  NodeCounters carried, every;
  const ChannelBest best = search(true, -1, carried);
  const ChannelBest plain = search(false, -1, every);
  ASSERT_TRUE(best.line && plain.line);
  EXPECT_EQ(best.channel, 0);
  EXPECT_EQ(best.channel, plain.channel);
  EXPECT_EQ(best.line->candidate.series_index, plain.line->candidate.series_index);
  EXPECT_EQ(best.line->candidate.start, plain.line->candidate.start);
  EXPECT_EQ(best.line->candidate.length, plain.line->candidate.length);
  EXPECT_EQ(best.line->split.gain, plain.line->split.gain);
  EXPECT_EQ(best.line->split.gap, plain.line->split.gap);
  EXPECT_EQ(every.pruned_candidates, 0);
  int64_t alone = 0;
  for (int32_t d = 0; d < 3; ++d) {
    NodeCounters counters;
    search(true, d, counters);
    alone += counters.pruned_candidates;
  }
  EXPECT_GT(carried.pruned_candidates, alone);
}

}  // namespace
}  // namespace ardel
