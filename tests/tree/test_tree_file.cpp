#include "tree/tree_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/fatal.h"
#include "tree/tree_reader.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of one test's files, removed with it.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("ardel_tree_file_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

enum class Stage { writing, failed, abandoned, saved };

// A tree file started over an earlier one and taken to `stage`; kept open in `kept` unless a
// failure unwinds past it.
void take_to(Stage stage, FileKind kind, const fs::path& folder, std::unique_ptr<TreeFile>& kept) {
  auto file = std::make_unique<TreeFile>();
  create_tree_file(*file, (folder / "tree").string(), {}, kind);
  file->out << "1\n0\n1\n";
  if (stage == Stage::failed || stage == Stage::abandoned)
    file->out.setstate(std::ios::badbit);  // as a full disk leaves it
  // Found by whoever writes the records, as the node builder does: the file is left unsaved.
  if (stage == Stage::abandoned) raise_fatal("ERROR : cannot write the tree file tree\n");
  if (stage != Stage::writing) commit_tree_file(*file);
  kept = std::move(file);
}

// In a child: standard output into `console`, a tree file taken to `stage`, any failure
// reported, then SIGTERM.
void signal_at(Stage stage, FileKind kind, const fs::path& folder) {
  if (std::freopen((folder / "console").c_str(), "w", stdout) == nullptr) std::_Exit(3);
  std::unique_ptr<TreeFile> kept;
  try {
    take_to(stage, kind, folder, kept);
  } catch (const FatalError& failure) {
    std::fputs(failure.what(), stdout);
  }
  std::fflush(stdout);
  std::raise(SIGTERM);
  std::_Exit(4);
}

// The interrupt message belongs to a run cut short while its tree is being written: once the
// tree is saved, or its failure reported, a signal (mpirun's SIGTERM to a process that has
// failed) adds no second, false line.
TEST(TreeFileDeathTest, ASignalSaysTheRunWasInterruptedOnlyWhileTheTreeIsWritten) {
  // The child forks from this process (the "fast" style), so it writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    Stage stage;
    std::string console, tree;
    bool by_handler;  // ended by the handler (status 143), else by the signal itself
    FileKind kind = FileKind::tree;
  };
  const Case cases[] = {
      {Stage::writing, "ERROR : the run was interrupted; the earlier tree file " , "earlier\n", true},
      {Stage::failed, "ERROR : cannot write the tree file ", "earlier\n", false},
      {Stage::abandoned, "ERROR : cannot write the tree file ", "earlier\n", false},
      {Stage::saved, "", "1\n0\n1\n", false},
      {Stage::writing, "ERROR : the run was interrupted; the earlier forest file ", "earlier\n", true, FileKind::forest},
      {Stage::failed, "ERROR : cannot write the forest file ", "earlier\n", false, FileKind::forest},
  };
  for (const Case& c : cases) {
    Folder folder;
    {
      std::ofstream(folder.path / "tree") << "earlier\n";
    }
    if (c.by_handler) {
      EXPECT_EXIT(signal_at(c.stage, c.kind, folder.path), testing::ExitedWithCode(128 + SIGTERM), "");
    } else {
      EXPECT_EXIT(signal_at(c.stage, c.kind, folder.path), testing::KilledBySignal(SIGTERM), "");
    }
    const std::string console = read_all(folder.path / "console");
    EXPECT_EQ(console.rfind(c.console, 0), 0u) << console;
    EXPECT_EQ(console.find("ERROR", 1), std::string::npos) << console;  // one ERROR line at most
    EXPECT_EQ(read_all(folder.path / "tree"), c.tree);
    // Nothing left beside the tree.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++files;
    EXPECT_EQ(files, 2u);
  }
}

// The labels file goes in place with the tree. Should the tree's rename fail after it (here
// the tree's name became a folder's during the run), the earlier labels file, or its absence,
// is put back: the files left are the earlier pair, and nothing beside them.
TEST(TreeFile, ATreeThatCannotBePutInPlaceLeavesTheEarlierLabels) {
  const std::vector<std::string> words = {"up", "down"};
  const std::string earlier = "ardel labels 1\nearlier\n";
  const struct {
    std::vector<std::string> words;
    std::string earlier;  // the labels file before the run; empty: none
  } cases[] = {{words, earlier}, {words, ""}, {{}, earlier}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.words.size()) + " words, earlier labels \"" + c.earlier + "\"");
    Folder folder;
    const fs::path tree = folder.path / "tree", labels = folder.path / "tree.labels";
    if (!c.earlier.empty()) std::ofstream(labels) << c.earlier;
    TreeFile file;
    create_tree_file(file, tree.string(), c.words);
    file.out << "1\n0\n1\n";
    fs::create_directories(tree / "in_the_way");
    std::string message;
    try {
      commit_tree_file(file);
    } catch (const FatalError& failure) {
      message = failure.what();
    }
    EXPECT_EQ(message, "ERROR : cannot write the tree file " + tree.string() + "\n");
    EXPECT_EQ(fs::exists(labels), !c.earlier.empty());
    if (!c.earlier.empty()) {
      EXPECT_EQ(read_all(labels), c.earlier);
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++files;
    EXPECT_EQ(files, c.earlier.empty() ? 1u : 2u);
  }
  // Put in place, the two are the new pair, and numeric labels leave no labels file.
  for (const std::vector<std::string>& saved : {words, std::vector<std::string>{}}) {
    Folder folder;
    const fs::path tree = folder.path / "tree", labels = folder.path / "tree.labels";
    std::ofstream(labels) << earlier;
    TreeFile file;
    create_tree_file(file, tree.string(), saved);
    file.out << "1\n0\n1\n";
    commit_tree_file(file);
    EXPECT_EQ(read_all(tree), "1\n0\n1\n");
    EXPECT_EQ(fs::exists(labels), !saved.empty());
    if (!saved.empty()) {
      EXPECT_EQ(read_all(labels), "ardel labels 1\nup\ndown\n");
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++files;
    EXPECT_EQ(files, saved.empty() ? 1u : 2u);
  }
}

// A tree of several channels: the channels line first, "channel c" (from 1) in each internal
// node's record after its number; the shapelet's values from that channel's series.
TEST(TreeFile, ATreeOfSeveralChannelsNamesEachShapeletsChannel) {
  const double first[] = {1, 2, 3, 4}, third[] = {9, 8.5, 7, 6};
  const Series a = make_series(0, 4, first, 0), b = make_series(1, 4, third, 0);
  DistanceLine best;
  best.candidate = {0, 1, 2};
  best.split.distance = 0.25;
  const Series* in_channel[] = {&b};
  std::ostringstream several;
  append_channels_line(several, 3);
  append_node_record(several, 1, best, in_channel, 2);
  append_leaf_record(several, 2, 0);
  append_leaf_record(several, 3, 1);
  EXPECT_EQ(several.str(), "ardel channels 3\n1\nchannel 3\n2\n0.25\n8.5 7 \n2\n0\n0\n3\n0\n1\n");
  const Series* alone[] = {&a};
  std::ostringstream one;
  append_node_record(one, 1, best, alone);
  EXPECT_EQ(one.str(), "1\n2\n0.25\n2 3 \n");

  std::istringstream in(several.str());
  const TreeReadResult read = read_tree_file(in, "t_tree", Channels::several);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.model.channel_count, 3);
  EXPECT_EQ(read.model.node(1).channel, 2);
  EXPECT_EQ(read.model.node(1).shapelet, (std::vector<double>{8.5, 7}));
  EXPECT_EQ(read.model.node(1).line, 2);
  EXPECT_TRUE(read.model.node(3).leaf);
}

TEST(TreeFile, TreesOfSeveralChannelsThatDoNotReadNameTheLine) {
  const std::string prefix = "ERROR : bad tree file t_tree, line ";
  const std::string leaves = "2\n0\n0\n3\n0\n1\n";
  const struct {
    std::string text;
    Channels channels;
    std::string message;
  } cases[] = {
      {"ardel channels 3\n1\nchannel 2\n2\n0.5\n1 2 \n" + leaves, Channels::one,
       "ERROR : the tree file t_tree is a tree of 3 channels (learned from multivariate series): ardel_x reads "
       "trees of one channel only\n"},
      {"ardel channels 1\n1\n0\n1\n", Channels::several,
       prefix + "1: \"ardel channels D\" (D 2 or more) was expected, not \"ardel channels 1\"\n"},
      {"ardel channels 3\n1\nchannel 4\n2\n0.5\n1 2 \n" + leaves, Channels::several,
       prefix + "3: \"channel c\" (c from 1 to 3) or 0 for a leaf was expected, not \"channel 4\"\n"},
      {"ardel channels 3\n1\n2\n0.5\n1 2 \n" + leaves, Channels::several,
       prefix + "3: \"channel c\" (c from 1 to 3) or 0 for a leaf was expected, not \"2\"\n"},
      {"ardel channels 3\n1\nchannel 1\n0\n1\n", Channels::several,
       prefix + "4: a shapelet length was expected after the channel, not \"0\"\n"},
      // A univariate tree has no channel lines.
      {"1\nchannel 2\n2\n0.5\n1 2 \n" + leaves, Channels::several,
       prefix + "2: a shapelet length (or 0 for a leaf) was expected, not \"channel 2\"\n"},
      {"ardel channels 2\n", Channels::several, prefix + "1: the file holds no tree\n"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(read_tree_file(in, "t_tree", c.channels, "ardel_x").error, c.message) << c.text;
  }
}

// Only a reader that says what it takes instead names a forest file as one; to any other (a
// tree inside a forest file), its first line is a bad one.
TEST(TreeFile, AForestFileIsNamedOnlyWhereTheReaderSaysWhatItTakes) {
  for (const Channels channels : {Channels::one, Channels::several}) {
    std::istringstream told("ardel forest 1\ntrees 1\n"), untold("ardel forest 1\ntrees 1\n");
    EXPECT_EQ(read_tree_file(told, "t_forest", channels, "ardel_x", "ardel_x reads one tree").error,
              "ERROR : the tree file t_forest is a forest file (written by ardel_forest): ardel_x reads one tree\n");
    EXPECT_EQ(read_tree_file(untold, "t_forest", channels, "ardel_x").error,
              "ERROR : bad tree file t_forest, line 1: \"ardel channels D\" (D 2 or more) was expected, not "
              "\"ardel forest 1\"\n");
  }
}

}  // namespace
}  // namespace ardel
