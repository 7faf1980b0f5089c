#include "tree/tree_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/fatal.h"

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
void take_to(Stage stage, const fs::path& folder, std::unique_ptr<TreeFile>& kept) {
  auto file = std::make_unique<TreeFile>();
  create_tree_file(*file, (folder / "tree").string());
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
void signal_at(Stage stage, const fs::path& folder) {
  if (std::freopen((folder / "console").c_str(), "w", stdout) == nullptr) std::_Exit(3);
  std::unique_ptr<TreeFile> kept;
  try {
    take_to(stage, folder, kept);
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
  };
  const Case cases[] = {
      {Stage::writing, "ERROR : the run was interrupted; the earlier tree file " , "earlier\n", true},
      {Stage::failed, "ERROR : cannot write the tree file ", "earlier\n", false},
      {Stage::abandoned, "ERROR : cannot write the tree file ", "earlier\n", false},
      {Stage::saved, "", "1\n0\n1\n", false},
  };
  for (const Case& c : cases) {
    Folder folder;
    {
      std::ofstream(folder.path / "tree") << "earlier\n";
    }
    if (c.by_handler) {
      EXPECT_EXIT(signal_at(c.stage, folder.path), testing::ExitedWithCode(128 + SIGTERM), "");
    } else {
      EXPECT_EXIT(signal_at(c.stage, folder.path), testing::KilledBySignal(SIGTERM), "");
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

}  // namespace
}  // namespace ardel
