/*
 * Replays stored command lines and compares what the program prints, writes and returns with
 * stored results. Each case runs in a scratch folder of its own holding a copy of the training
 * file, so the tree file written there never touches the shared data. The candidate counts of
 * every case are gathered for the caller.
 */
#include "tests/e2e/golden_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> golden_cases() {
  std::vector<fs::path> cases;
  for (const auto& entry : fs::directory_iterator(shared_folder() / "golden"))
    if (entry.is_directory() && entry.path().filename().string().rfind("case", 0) == 0)
      cases.push_back(entry.path());
  // Directory iteration has no set order; sorting lets callers match the returned counts case by
  // case between runs.
  std::sort(cases.begin(), cases.end());
  return cases;
}

}  // namespace

std::vector<std::vector<CandidateCounts>> check_golden(const std::string& program,
                                                       const std::vector<std::string>& extra,
                                                       const std::vector<std::string>& launcher,
                                                       const std::string& expected_name) {
  const std::string name = expected_name.empty() ? fs::path(program).filename().string() : expected_name;
  const bool abandons = name == "ardel_shapelet_matrix";
  const std::vector<fs::path> cases = golden_cases();
  std::vector<std::vector<CandidateCounts>> counts;
  // Without a case the loop would check nothing and the test would pass.
  EXPECT_FALSE(cases.empty());
  for (const fs::path& golden : cases) {
    SCOPED_TRACE(golden.filename().string() + " " + fs::path(program).filename().string());
    std::istringstream args(read_file(golden / "args.txt"));
    std::string train;
    args >> train;
    // With launcher {L, x} the command becomes L x program, then extra, the training file and the
    // remaining words of args.txt. The launcher's first element is left out here because it is the
    // file executed.
    std::vector<std::string> arguments(launcher.begin() + (launcher.empty() ? 0 : 1), launcher.end());
    if (!launcher.empty()) arguments.push_back(program);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(train);
    for (std::string a; args >> a;) arguments.push_back(a);
    fs::path source = shared_folder() / "golden" / train;
    if (!fs::exists(source)) source = shared_folder() / "data" / train;
    ScratchFolder scratch;
    fs::copy_file(source, scratch.path() / train);
    const RunResult run = run_program(launcher.empty() ? program : launcher[0], arguments, scratch.path());
    const fs::path expected = golden / name;
    // Only the run's text is masked, so the stored console text must already carry the mask.
    const std::string console = mask_times(run.console), wanted = read_file(expected / "console.txt");
    if (abandons) {
      EXPECT_EQ(mask_pruned(console), mask_pruned(wanted));
      for (const CandidateCounts& node : candidate_counts(console)) {
        // Also catches a line without a pruned count, which is parsed as -1.
        EXPECT_GE(node.pruned, 0);
        EXPECT_LE(node.pruned, node.total);
      }
    } else {
      EXPECT_EQ(console, wanted);
    }
    counts.push_back(candidate_counts(console));
    EXPECT_EQ(read_file(scratch.path() / (train + "_tree")), read_file(expected / "tree.txt"));
    EXPECT_EQ(std::to_string(run.status) + "\n", read_file(expected / "status.txt"));
  }
  return counts;
}

}  // namespace ardel::test
