#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/fatal.h"
#include "search_bound/bounded_search.h"
#include "tree/build_node.h"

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
  TreeBuild build{node.lengths, tree.out, tree.name, make_bounded_search, workers, progress};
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

}  // namespace
}  // namespace ardel
