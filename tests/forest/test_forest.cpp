#include "forest/forest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>

#include "apps/forest_command.h"
#include "forest/forest_file.h"
#include "forest/forest_reader.h"
#include "search/candidate_loop.h"
#include "base/progress_line.h"
#include "search_matrix/exhaustive_search.h"
#include "tree/build_node.h"

namespace ardel {
namespace {

std::vector<Series> make_set(int32_t count, int32_t classes, int32_t length, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::vector<Series> set;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = k % classes;
    std::vector<double> x(static_cast<size_t>(length));
    double walk = 0.0;
    for (int32_t t = 0; t < length; ++t) {
      walk += noise(random);
      const double place = (t - (6.0 + 6.0 * c)) / (2.0 + c);
      x[t] = 0.4 * walk + 2.0 * std::exp(-place * place);
    }
    set.push_back(make_series(c, length, x.data(), k));
  }
  return set;
}

TEST(Forest, EachTreesDrawsDependOnTheSeedAndItsNumberAlone) {
  for (const bool bootstrap : {true, false}) {
    ForestSettings settings{5, 42, 0.5, bootstrap, LengthGrid{10, 30, 10}};
    const std::vector<TreePlan> five = plan_forest(21, settings);
    settings.trees = 3;
    const std::vector<TreePlan> three = plan_forest(21, settings);
    ASSERT_EQ(five.size(), 5u);
    for (size_t k = 0; k < three.size(); ++k) {
      EXPECT_EQ(three[k].sample, five[k].sample) << k;
      EXPECT_EQ(three[k].lengths.min_length, five[k].lengths.min_length) << k;
    }
    settings.seed = 43;
    EXPECT_NE(plan_forest(21, settings)[0].sample, three[0].sample);
    for (size_t k = 0; k < five.size(); ++k) {
      const TreePlan& plan = five[k];
      EXPECT_EQ(plan.sample.size(), 11u);  // half of 21, rounded
      EXPECT_TRUE(std::is_sorted(plan.sample.begin(), plan.sample.end()));
      if (!bootstrap) {
        EXPECT_EQ(std::adjacent_find(plan.sample.begin(), plan.sample.end()), plan.sample.end());
      }
      EXPECT_GE(plan.sample.front(), 0);
      EXPECT_LT(plan.sample.back(), 21);
      EXPECT_GE(plan.lengths.min_length, 10);
      EXPECT_LT(plan.lengths.min_length, 20);
      EXPECT_EQ(plan.lengths.max_length, 30);
      EXPECT_EQ(plan.view.kind, k % 2 == 0 ? SeriesView::values : SeriesView::differences);
    }
  }
  // A bootstrap draws some series twice (21 series, 200 draws: surely).
  const TreePlan drawn = plan_forest(21, ForestSettings{1, 5, 1.0, true, LengthGrid{10, 30, 10}})[0];
  EXPECT_EQ(drawn.sample.size(), 21u);
  EXPECT_NE(std::adjacent_find(drawn.sample.begin(), drawn.sample.end()), drawn.sample.end());
}

// The command line and Python build a forest's settings from their choices alone: what is not
// chosen is the defaults' (or, chosen classic, the classic forest's), in any order given.
TEST(Forest, SettingsAreTheDefaultsOrTheClassicForestChangedByTheChoices) {
  const LengthGrid lengths{10, 100, 20};
  ForestChoices none;
  const ForestSettings defaults = forest_settings(none, lengths);
  EXPECT_EQ(defaults.trees, kDefaultTrees);
  EXPECT_EQ(defaults.most_series, kDefaultMostSeries);
  EXPECT_FALSE(defaults.bootstrap);
  EXPECT_EQ(defaults.raw_share, kRawShareOfTheSet);
  EXPECT_EQ(defaults.lengths.max_length, 100);
  ForestChoices classic;
  classic.classic = true;
  classic.trees = 7;
  classic.max_samples = 0.5;
  classic.dilations = {1, 3};
  const ForestSettings changed = forest_settings(classic, lengths);
  EXPECT_EQ(changed.trees, 7);
  EXPECT_TRUE(changed.bootstrap);
  EXPECT_EQ(changed.sample_fraction, 0.5);
  EXPECT_EQ(changed.most_series, 0);
  EXPECT_EQ(changed.candidate_fraction, 1.0);
  EXPECT_EQ(changed.raw_share, 0.0);
  ASSERT_EQ(changed.dilation_count, 2);
  EXPECT_EQ(changed.dilations[1], 3);
  EXPECT_EQ(changed.lengths.step, 20);
}

TEST(Forest, AnOffsetNeverPassesTheLongestLength) {
  // Lengths 10 to 12 with a step of 30: an offset of at most 2.
  std::vector<int32_t> offsets;
  for (const TreePlan& plan : plan_forest(8, ForestSettings{60, 3, 0.75, true, LengthGrid{10, 12, 30}})) {
    EXPECT_LE(plan.lengths.min_length, 12);
    offsets.push_back(plan.lengths.min_length - 10);
  }
  EXPECT_EQ(*std::max_element(offsets.begin(), offsets.end()), 2);
  EXPECT_EQ(*std::min_element(offsets.begin(), offsets.end()), 0);
}

TEST(Forest, DifferencesAreSeriesOfTheirOwn) {
  const double v[] = {1.0, 4.0, 2.0, 2.5};
  const std::vector<Series> set{make_series(1, 4, v, 0), make_series(0, 1, v, 1)};
  const std::vector<Series> steps = differences_of(set);
  EXPECT_EQ(steps[0].values, (std::vector<double>{3.0, -2.0, 0.5}));
  EXPECT_EQ(steps[0].sums, (std::vector<double>{3.0, 1.0, 1.5}));
  EXPECT_EQ(steps[0].label_class, 1);
  EXPECT_EQ(steps[1].values, std::vector<double>{1.0});
  EXPECT_EQ(steps[1].index, 1);
}

// Every tree is the tree its record in the forest file alone grows, as the matrix program would
// grow it from a file of those series (a series drawn twice on two lines) in the record's view,
// on its lengths and with its candidate draws, whatever the number of workers.
TEST(Forest, EveryTreeIsItsRecordsOwnTreeOnAnyNumberOfWorkers) {
  const std::vector<Series> values = make_set(16, 3, 40, 9);
  struct Case {
    bool bootstrap;
    int32_t max_depth;
    double candidate_fraction;
    std::vector<int32_t> dilations;
    double raw_share = 0.0;
    RawDraw raw_draw = RawDraw::candidate;
  };
  const Case cases[] = {{false, -1, 1.0, {1}},
                        {true, -1, 1.0, {1}},
                        {true, 1, 1.0, {1}},
                        {true, -1, 0.2, {1}},
                        {false, -1, 0.05, {1, 2, 4}},
                        {true, -1, 1.0, {3}},
                        {false, -1, 0.4, {1, 2}, 0.5, RawDraw::candidate},
                        {true, -1, 1.0, {1}, 0.5, RawDraw::node},
                        {false, -1, 0.3, {1}, 0.5, RawDraw::tree},
                        {false, -1, 0.3, {1}, 1.0}};
  for (const Case& c : cases) {
    ForestSettings settings{6, 7, 0.5, c.bootstrap, LengthGrid{4, 24, 4}};
    settings.max_depth = c.max_depth;
    settings.candidate_fraction = c.candidate_fraction;
    settings.raw_share = c.raw_share;
    settings.raw_draw = c.raw_draw;
    settings.dilation_count = static_cast<int32_t>(c.dilations.size());
    std::copy(c.dilations.begin(), c.dilations.end(), settings.dilations.begin());
    const std::vector<TreePlan> plans = plan_forest(16, settings);
    WorkerPool one(1), several(3), more_than_trees(8);
    ProgressLine progress(false);
    const std::vector<GrownTree> alone = grow_forest(values, plans, make_exhaustive_search, one, progress);
    const std::vector<GrownTree> side_by_side =
        grow_forest(values, plans, make_exhaustive_search, several, progress);
    const std::vector<GrownTree> in_turn =
        grow_forest(values, plans, make_exhaustive_search, more_than_trees, progress);
    std::ostringstream file;
    write_forest(file, alone);
    ForestModel read;
    ASSERT_EQ(read_forest(file.str(), "forest", read), "");
    ASSERT_EQ(read.trees.size(), plans.size());
    int64_t raw_nodes = 0;
    for (size_t k = 0; k < plans.size(); ++k) {
      SCOPED_TRACE("tree " + std::to_string(k));
      const std::string& records = alone[k].records;
      EXPECT_EQ(records, side_by_side[k].records);
      EXPECT_EQ(records, in_turn[k].records);
      // A tree with at least one split: its root record (4 lines) is not a leaf (3 lines); one
      // level deep, its root and two leaves.
      const auto lines = std::count(records.begin(), records.end(), '\n');
      if (c.max_depth == 1) {
        EXPECT_EQ(lines, 10) << records;
      } else {
        EXPECT_GT(lines, 10) << records;
      }
      // The record's sample as a training set of its own, in the record's view.
      const ForestModel::Tree& record = read.trees[k];
      EXPECT_EQ(record.view, plans[k].view);
      std::vector<Series> sample;
      for (const int32_t j : record.sample) {
        const Series s = series_in_view(values[static_cast<size_t>(j)], record.view);
        sample.push_back(make_series(s.label_class, s.length, s.values.data(), static_cast<int32_t>(sample.size())));
      }
      WorkerPool workers(2);
      ProgressLine silent(false);
      std::ostringstream own;
      const std::string name = "sample";
      TreeBuild build{{record.lengths, make_exhaustive_search}, {own, name, silent, nullptr}, workers};
      build.growth.max_depth = c.max_depth;
      build.growth.candidate_fraction = record.candidate_fraction;
      build.growth.candidate_seed = record.candidate_seed;
      build.growth.distances = record.distances;
      grow_tree(build, sample);
      EXPECT_EQ(records, own.str());
      raw_nodes += std::count(records.begin(), records.end(), 'w');  // "distance raw"
    }
    // A raw share gives some node the raw distance; none gives none.
    if (c.raw_share > 0.0) {
      EXPECT_GT(raw_nodes, 0);
    } else {
      EXPECT_EQ(raw_nodes, 0);
    }
  }
}

// A dilated view: every e-th value from the tree's phase, its differences those of the thinned
// values; its name in the forest file reads back.
// A forest of several channels says so after its first line, and its trees are trees of that
// many channels; a reader of one channel refuses it by name.
TEST(Forest, AForestOfSeveralChannelsIsReadByReadersOfSeveral) {
  const std::string tree_of_2 = "records 12\nardel channels 2\n1\nchannel 2\n2\n2\n-1 1 \n2\n0\n1\n";
  const std::string head = "tree 1\nsample 2 0 1\nlengths 2 2 1\nview differences\n";
  const std::string leaves = "3\n0\n0\n";
  const struct {
    std::string text;
    Channels channels;
    std::string message;  // empty: read, of two channels
  } cases[] = {
      {"ardel forest 1\nchannels 2\ntrees 1\n" + head + tree_of_2 + leaves, Channels::several, ""},
      {"ardel forest 1\nchannels 2\ntrees 1\n" + head + tree_of_2 + leaves, Channels::one,
       "ERROR : the forest file f is a forest of 2 channels (learned from multivariate series): load_forest reads "
       "forests of one channel only\n"},
      {"ardel forest 1\nchannels 1\ntrees 1\n" + head + tree_of_2 + leaves, Channels::several,
       "ERROR : bad forest file f: \"channels D\" (D 2 or more) was expected\n"},
      {"ardel forest 1\nchannels 3\ntrees 1\n" + head + tree_of_2 + leaves, Channels::several,
       "ERROR : bad forest file f: tree 1: its records are a tree of 2 channels, not of the forest's 3\n"},
      {"ardel forest 1\nchannels 2\ntrees 1\n" + head + "records 10\n1\n2\n2\n-1 1 \n2\n0\n1\n3\n0\n0\n",
       Channels::several, "ERROR : bad forest file f: tree 1: its records are a tree of 1 channel, not of the forest's 2\n"},
      {"ardel forest 1\ntrees 1\n" + head + tree_of_2 + leaves, Channels::several,
       "ERROR : the tree file f, tree 1 is a tree of 2 channels (learned from multivariate series): a forest reads "
       "trees of one channel only\n"},
  };
  for (const auto& c : cases) {
    ForestModel forest;
    EXPECT_EQ(read_forest(c.text, "f", forest, c.channels, "load_forest"), c.message) << c.text;
    if (c.message.empty()) {
      EXPECT_EQ(forest.channel_count, 2);
      ASSERT_EQ(forest.trees.size(), 1u);
      EXPECT_EQ(forest.trees[0].model.channel_count, 2);
      EXPECT_EQ(forest.trees[0].view.kind, SeriesView::differences);
    }
  }
}

// A forest file as its reader gives it: per tree its draws, view and records text.
std::string forest_read(const ForestModel& forest) {
  std::ostringstream text;
  text << "channels " << forest.channel_count << "\n";
  for (const ForestModel::Tree& tree : forest.trees) {
    text << "sample";
    for (const int32_t j : tree.sample) text << ' ' << j;
    text << "\nlengths " << tree.lengths.min_length << ' ' << tree.lengths.max_length << ' ' << tree.lengths.step
         << "\nview " << view_text(tree.view) << "\ncandidates " << tree.candidate_fraction << ' '
         << tree.candidate_seed << "\nnodes " << tree.model.records.size() << "\n" << tree.records;
  }
  return text.str();
}

// The words of a forest file may stand on lines as they like, blank lines between them, with
// either line end; numbers no series can take (a sample index out of range, a thinned view
// whose shapelets span more values than a series holds) are refused at their line, and a
// problem in a tree's records or a leaf's class names the tree and the line of the file.
TEST(ForestReader, ReadsItsWordsOnAnyLinesAndNamesTheLineOfAProblem) {
  const std::string first =
      "tree 1\nsample 3 0 1 2\nlengths 2 3 1\nview values\nrecords 10\n1\n2\n0.5\n1 2 \n2\n0\n0\n3\n0\n1\n";
  const std::string second =
      "tree 2\nsample 3 0 1 1\nlengths 2 3 1\nview differences dilation 2 phase 1\ncandidates 0.5 seed 7\n"
      "records 10\n1\n2\n0.5\n1 2 \n2\n0\n1\n3\n0\n0\n";
  const std::string head = "ardel forest 1\ntrees 2\n";
  const std::string plain = head + first + second;
  ForestModel expected;
  ASSERT_EQ(read_forest(plain, "f", expected), "");
  ASSERT_EQ(expected.trees.size(), 2u);
  EXPECT_EQ(expected.trees[1].records, "1\n2\n0.5\n1 2 \n2\n0\n1\n3\n0\n0\n");
  EXPECT_EQ(expected.trees[1].records_line, 24);
  const auto with = [&](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  std::string crlf;
  for (const char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The same forest.
  for (const std::string& text : {head + "\n" + first + second, head + first + "\n\n" + second,
                                  with(plain, "sample 3 0 1 2\n", "sample 3 0\n1 2\n"),
                                  with(plain, "tree 2\n", " tree\n\t2 \n"), crlf}) {
    ForestModel forest;
    EXPECT_EQ(read_forest(text, "f", forest), "") << text;
    EXPECT_EQ(forest_read(forest), forest_read(expected)) << text;
  }
  // The widest thinned views whose shapelets a series holds.
  for (const auto& [from, to] : {std::pair{"dilation 2 phase 1", "dilation 1073741823 phase 0"},
                                 std::pair{"view values", "view values dilation 2147483646 phase 0"}}) {
    ForestModel forest;
    EXPECT_EQ(read_forest(with(plain, from, to), "f", forest), "") << to;
  }
  const struct {
    std::string text, message;
  } refused[] = {
      {with(plain, "view values", "view values dilation 2147483647 phase 5"),
       "ERROR : bad forest file f, line 6: tree 1: the dilation 2147483647 and phase 5 spread the shapelet of node 1 "
       "(2 values) over more values than a series holds\n"},
      {with(plain, "view values", "view values dilation 2147483646 phase 1"),
       "ERROR : bad forest file f, line 6: tree 1: the dilation 2147483646 and phase 1 spread the shapelet of node 1 "
       "(2 values) over more values than a series holds\n"},
      // Of the differences, a shapelet of 2 values spans 3 of the thinned values.
      {with(plain, "dilation 2 phase 1", "dilation 1073741824 phase 0"),
       "ERROR : bad forest file f, line 21: tree 2: the dilation 1073741824 and phase 0 spread the shapelet of node 1 "
       "(2 values) over more values than a series holds\n"},
      {with(plain, "sample 3 0 1 1", "sample 3 0 -1 1"),
       "ERROR : bad forest file f, line 19: tree 2: the sample index -1 is not from 0 to 2147483646\n"},
      {with(plain, "sample 3 0 1 2", "sample 3 0\n1\n2147483647"),
       "ERROR : bad forest file f, line 6: tree 1: the sample index 2147483647 is not from 0 to 2147483646\n"},
      {with(plain, "records 10\n1\n2\n0.5\n1 2 \n2\n0\n1", "records 10\n1\n2\n0.5\n1 2 \n2\n0\nx"),
       "ERROR : bad tree file f, tree 2, line 30: a leaf class (0 or more) was expected, not \"x\"\n"},
      {crlf.substr(0, crlf.find("records 10\r\n1\r\n2\r\n0.5\r\n1 2 \r\n2\r\n0\r\n1")) +
           "records 10\r\n1\r\n2\r\n0.5\r\n1 2 \r\n2\r\n0\r\nx\r\n3\r\n0\r\n0\r\n",
       "ERROR : bad tree file f, tree 2, line 30: a leaf class (0 or more) was expected, not \"x\"\n"},
      {with(plain, "view values", "view values dilation 4 phase 4"),
       "ERROR : bad forest file f: tree 1: \"view values\" or \"view differences\" was expected\n"},
      {with(plain, "view values", "view values dilation -2 phase 0"),
       "ERROR : bad forest file f: tree 1: \"view values\" or \"view differences\" was expected\n"},
      {with(plain, "view values", "view values dilation 4294967298 phase 0"),
       "ERROR : bad forest file f: tree 1: \"view values\" or \"view differences\" was expected\n"},
  };
  for (const auto& r : refused) {
    ForestModel forest;
    EXPECT_EQ(read_forest(r.text, "f", forest), r.message) << r.text;
  }
  // A leaf's class past C, at its own line of the file, in its tree.
  EXPECT_EQ(check_forest_leaf_classes(expected, "f", 1),
            "ERROR : bad tree file f, tree 1, line 17: the class 1 of leaf 3 is not below C = 1\n");
  ForestModel shifted;
  ASSERT_EQ(read_forest(with(plain, "records 10\n1\n2\n0.5\n1 2 \n2\n0\n0\n3\n0\n1", "records 10\n1\n2\n0.5\n1 2 \n2\n0\n0\n3\n0\n0"),
                        "f", shifted), "");
  EXPECT_EQ(check_forest_leaf_classes(shifted, "f", 1),
            "ERROR : bad tree file f, tree 2, line 30: the class 1 of leaf 2 is not below C = 1\n");
  EXPECT_EQ(check_forest_leaf_classes(expected, "f", 2), "");
}

// A leaf's class written as another: the records as read, each leaf's class line replaced.
TEST(ForestReader, RelabelsTheLeavesOfATreesRecords) {
  const std::string text =
      "ardel forest 1\ntrees 1\ntree 1\nsample 2 0 1\nlengths 2 2 1\nview values\nrecords 10\n1\n2\n0.5\n1 2 \n2\n0\n"
      " 0 \n3\n0\n1\n";
  ForestModel forest;
  ASSERT_EQ(read_forest(text, "f", forest), "");
  EXPECT_EQ(relabelled_records(forest.trees[0], {1, 0}), "1\n2\n0.5\n1 2 \n2\n0\n1\n3\n0\n0\n");
  EXPECT_EQ(relabelled_records(forest.trees[0], {0, 1}), "1\n2\n0.5\n1 2 \n2\n0\n0\n3\n0\n1\n");
}

TEST(Forest, ThinnedViewsReadEveryFewValuesAndAreNamedInTheFile) {
  const double v[] = {1.0, 4.0, 2.0, 2.5, 7.0, -1.0, 3.0};
  const Series s = make_series(1, 7, v, 3);
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{3, 1}}).values, (std::vector<double>{4.0, 7.0}));
  EXPECT_EQ(series_in_view(s, View{SeriesView::differences, Dilation{2, 0}}).values, (std::vector<double>{1.0, 5.0, -4.0}));
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{8, 7}}).values, std::vector<double>{3.0});
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{}}).values, s.values);
  // A step past the largest index is the end of the series, not a wrap to a negative one.
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{INT32_MAX, 5}}).values, std::vector<double>{-1.0});
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{INT32_MAX - 1, 2}}).values, std::vector<double>{2.0});
  EXPECT_EQ(series_in_view(s, View{SeriesView::values, Dilation{3, 1}}).index, 3);
  for (const View& view : {View{}, View{SeriesView::differences, Dilation{}},
                           View{SeriesView::differences, Dilation{16, 15}}}) {
    View read{SeriesView::values, Dilation{5, 4}};
    EXPECT_TRUE(read_view_text(view_text(view), read));
    EXPECT_EQ(read, view);
  }
  EXPECT_EQ(view_text(View{SeriesView::values, Dilation{4, 2}}), "values dilation 4 phase 2");
  EXPECT_EQ(view_words(View{SeriesView::differences, Dilation{2, 1}}), ", on the first differences, every 2nd value from value 1");
  EXPECT_EQ(view_words(View{SeriesView::values, Dilation{11, 0}}), ", on the values, every 11th value from value 0");
  EXPECT_TRUE(View{}.plain());
  EXPECT_FALSE((View{SeriesView::values, Dilation{2, 0}}.plain()));
  View view;
  for (const char* bad : {"", "value", "values dilation 1 phase 0", "values dilation 4 phase 4",
                          "values dilation 4", "values dilation 4 phase 1 more", "values 4 1"})
    EXPECT_FALSE(read_view_text(bad, view)) << bad;
}

// A node's draw of candidate series: its share of the places (rounded, at least one), fixed by
// the seed and the node's number alone; the first drawn place of a series is the one searched.
TEST(Forest, EachNodeDrawsItsCandidateSeriesFromTheSeedAndItsNumber) {
  const std::vector<bool> drawn = draw_candidate_series(40, 0.25, 11, 5);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 10);
  EXPECT_EQ(draw_candidate_series(40, 0.25, 11, 5), drawn);
  EXPECT_NE(draw_candidate_series(40, 0.25, 11, 6), drawn);
  EXPECT_NE(draw_candidate_series(40, 0.25, 12, 5), drawn);
  const std::vector<bool> one = draw_candidate_series(7, 0.01, 3, 1);
  EXPECT_EQ(std::count(one.begin(), one.end(), true), 1);
  const double v[] = {1.0, 2.0, 0.5};
  const Series a = make_series(0, 3, v, 0), b = make_series(1, 3, v, 1);
  const Series* places[] = {&a, &b, &a, &b, &a};
  const std::vector<bool> some = {false, true, true, true, true};
  EXPECT_EQ(searched_copies(places, 5, &some), (std::vector<int32_t>{-1, 1, 2, 1, 2}));
  EXPECT_EQ(searched_copies(places, 5, nullptr), (std::vector<int32_t>{0, 1, 0, 1, 0}));
}

// The plan of a thinned tree: its lengths are of the thinned series, and a dilation that would
// leave the longest length fewer than 8 values is not used.
TEST(Forest, ThinnedTreesTakeTheSameSpansOnShorterSeries) {
  ForestSettings settings{8, 1, 0.75, true, LengthGrid{10, 40, 20}};
  settings.dilation_count = 3;
  settings.dilations = {1, 4, 8};
  const std::vector<TreePlan> plans = plan_forest(10, settings);
  for (size_t k = 0; k < plans.size(); ++k) {
    const TreePlan& plan = plans[k];
    EXPECT_EQ(plan.view.dilation.every, (k / 2) % 2 == 0 ? 1 : 4) << k;
    EXPECT_LT(plan.view.dilation.from, plan.view.dilation.every) << k;
    if (plan.view.dilation.every == 4) {
      EXPECT_EQ(plan.lengths.max_length, 10);
      EXPECT_EQ(plan.lengths.step, 5);
      EXPECT_GE(plan.lengths.min_length, 3);
      EXPECT_LT(plan.lengths.min_length, 8);
    }
  }
}

TEST(Forest, ACancelledRunStopsTheForest) {
  const std::vector<Series> values = make_set(12, 2, 24, 4);
  const std::vector<TreePlan> plans = plan_forest(12, ForestSettings{6, 1, 0.75, true, LengthGrid{4, 20, 4}});
  StopToken cancel;
  cancel.request();
  for (const int32_t threads : {1, 3, 8}) {
    WorkerPool workers(threads);
    ProgressLine progress(false);
    EXPECT_THROW(grow_forest(values, plans, make_exhaustive_search, workers, progress, &cancel), Cancelled)
        << threads;
  }
}

// Random walks with labels drawn apart from them: trees of many nodes.
std::vector<Series> unlearnable_set(int32_t count, int32_t classes, int32_t length) {
  std::vector<Series> set = make_set(count, 1, length, 21);
  std::mt19937_64 random(8);
  for (Series& s : set) {
    const auto label = static_cast<int32_t>(random() % static_cast<uint64_t>(classes));
    s = make_series(label, s.length, s.values.data(), s.index);
  }
  return set;
}

// A failure planted in a forest: the search of a chosen node fails at its start (the first
// one chosen, once), or, with `cancel`, sets that flag and searches on (to its first check).
// The node searches that run to their end after it are counted, and apart those that began
// when their line already said the forest had stopped.
struct PlantedFailure {
  std::function<bool(const NodeSearchInput&)> chosen = [](const NodeSearchInput&) { return false; };
  std::exception_ptr error;
  StopToken* cancel = nullptr;
  std::atomic<bool> failed{false};
  std::atomic<bool> stop_met{false};  // some search ended at a check that found the forest stopped
  std::atomic<int32_t> searched{0}, searched_after{0}, searched_after_stop{0};
};
PlantedFailure* planted = nullptr;

class FailingSearch final : public NodeSearch {
 public:
  explicit FailingSearch(const NodeSearchInput& input) : input_(input), search_(make_exhaustive_search(input)) {}
  std::optional<DistanceLine> search(const DistanceLine& working, NodeCounters& counters) override {
    PlantedFailure& failure = *planted;
    ++failure.searched;
    if (failure.chosen(input_) && !failure.failed.exchange(true)) {
      if (failure.cancel == nullptr) std::rethrow_exception(failure.error);
      failure.cancel->request();
    }
    // Stopped already: another search met the stop, or this search's stop says so.
    const bool stopped = failure.stop_met || (input_.stop != nullptr && input_.stop->stop_requested());
    std::optional<DistanceLine> best;
    try {
      best = search_->search(working, counters);
    } catch (const Cancelled&) {
      failure.stop_met = true;
      throw;
    }
    if (failure.failed) ++failure.searched_after;
    if (stopped) ++failure.searched_after_stop;
    return best;
  }

 private:
  NodeSearchInput input_;
  std::unique_ptr<NodeSearch> search_;
};

std::unique_ptr<NodeSearch> make_failing_search(const NodeSearchInput& input) {
  return std::make_unique<FailingSearch>(input);
}

// One tree failing in the middle of the forest stops every tree at its next check, the trees
// beside it and the helpers in its own (no node waits for a helper's whole subtree): the
// forest ends with that failure, and no node search that begins once the failure has stopped
// the forest runs to its end. (The stop is set where the failure is first caught; a thread
// preempted on its way there leaves the others searching meanwhile, so what finishes after
// the failure itself is not bounded by the threads.)
TEST(Forest, OneTreesFailureStopsEveryTreeWithThatFailure) {
  const std::vector<Series> values = unlearnable_set(100, 4, 24);
  struct Case {
    int32_t trees, threads;
  };
  for (const Case c : {Case{6, 1}, Case{6, 3}, Case{5, 8}, Case{1, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.trees << " trees, " << c.threads << " threads");
    const std::vector<TreePlan> plans = plan_forest(100, ForestSettings{c.trees, 3, 0.75, true, LengthGrid{4, 20, 4}});
    // The chosen tree's searches read its plan's grid; its first node below the root to be
    // searched fails.
    const LengthGrid* tree = &plans[static_cast<size_t>(c.trees / 2)].lengths;
    PlantedFailure failure;
    failure.chosen = [&](const NodeSearchInput& input) { return &input.lengths == tree && input.progress.node > 1; };
    failure.error = std::make_exception_ptr(std::runtime_error("a node of the chosen tree failed"));
    WorkerPool workers(c.threads);
    ProgressLine progress(false);
    planted = &failure;
    try {
      grow_forest(values, plans, make_failing_search, workers, progress);
      ADD_FAILURE() << "the forest was grown";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "a node of the chosen tree failed");
    }
    EXPECT_TRUE(failure.failed);
    EXPECT_EQ(failure.searched_after_stop, 0) << "of " << failure.searched << " node searches";
    planted = nullptr;
  }
}

// A run cancelled while its trees grow, from within a node's search of one of them: every tree
// stops at its next check, the forest throws Cancelled, and its threads grow the next forest
// as fresh ones would.
TEST(Forest, ACancelWhileTheTreesGrowStopsTheForestAtTheNextCheck) {
  const std::vector<Series> values = unlearnable_set(100, 4, 24);
  const std::vector<TreePlan> plans = plan_forest(100, ForestSettings{6, 3, 0.75, true, LengthGrid{4, 20, 4}});
  WorkerPool one(1);
  ProgressLine silent(false);
  const std::vector<GrownTree> expected = grow_forest(values, plans, make_exhaustive_search, one, silent);
  for (const int32_t threads : {1, 3, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const LengthGrid* tree = &plans[3].lengths;
    StopToken cancel;
    PlantedFailure failure;
    failure.chosen = [&](const NodeSearchInput& input) { return &input.lengths == tree && input.progress.node > 1; };
    failure.cancel = &cancel;
    WorkerPool workers(threads);
    ProgressLine progress(false);
    planted = &failure;
    EXPECT_THROW(grow_forest(values, plans, make_failing_search, workers, progress, &cancel), Cancelled);
    planted = nullptr;
    EXPECT_TRUE(failure.failed);
    EXPECT_LT(failure.searched_after, threads) << "of " << failure.searched << " node searches";
    ProgressLine again(false);
    const std::vector<GrownTree> grown = grow_forest(values, plans, make_exhaustive_search, workers, again);
    ASSERT_EQ(grown.size(), expected.size());
    for (size_t k = 0; k < grown.size(); ++k) EXPECT_EQ(grown[k].records, expected[k].records) << "tree " << k;
  }
}

// The forest program, a tree failing for want of memory in the middle of the forest: the one
// message, status 1, the earlier forest file as it was and nothing left beside it. (Death tests
// run first, while this process has no other thread to fork.)
TEST(ForestDeathTest, AFailedTreeKeepsTheEarlierForestFile) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "ardel_forest_XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string train = folder + "/train.txt", forest = train + "_forest";
  {
    std::ofstream out(train);
    for (const Series& s : unlearnable_set(100, 4, 24)) {
      out << s.label_class;
      char number[40];
      for (const double x : s.values) {
        std::snprintf(number, sizeof number, " %.17g", x);
        out << number;
      }
      out << '\n';
    }
    std::ofstream(forest) << "the earlier forest\n";
  }
  PlantedFailure failure;
  failure.chosen = [](const NodeSearchInput& input) { return input.progress.node == 2; };
  failure.error = std::make_exception_ptr(std::bad_alloc());
  planted = &failure;
  const std::vector<std::string> words{"ardel_forest", train, "100", "4", "20", "4", "4", "--trees=6", "--threads=3"};
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the message, on standard output, where the test reads it
        run_forest(static_cast<int>(argv.size()), argv.data(), make_failing_search);
      },
      ::testing::ExitedWithCode(1),
      // The forest's report is out before its trees grow, the message after it.
      "^maxlen 24 minLen 24\nForest of 6 trees, seed 0, each on a draw of 100 series\n\n(Tree [1-6] : 100 series , [^\n]*\n){6}"
      "ERROR!!! Memory can't be allocated for the training series or the forest\n$");
  std::ifstream earlier(forest);
  std::stringstream text;
  text << earlier.rdbuf();
  EXPECT_EQ(text.str(), "the earlier forest\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"train.txt", "train.txt_forest"}));
  fs::remove_all(folder);
  planted = nullptr;
}

}  // namespace
}  // namespace ardel
