// Whole runs of both programs on small hand-checked files: console text and tree file.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

// One line of cases.txt: `name` picks the folder of expected output, `file` the input under the
// fixtures folder. The line "a b.txt 30 3" gives name "a", file "b.txt" and arguments {"30", "3"}.
struct FixtureCase {
  std::string name;
  std::string file;
  std::vector<std::string> arguments;  // after the file name
};

std::vector<FixtureCase> fixture_cases() {
  std::vector<FixtureCase> cases;
  // The list lies beside the ARDEL_EXPECTED folder, not in it; a trailing slash on that path would
  // make parent_path() the folder itself.
  std::istringstream lines(read_file(fs::path(ARDEL_EXPECTED).parent_path() / "cases.txt"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    FixtureCase c;
    fields >> c.name >> c.file;
    for (std::string a; fields >> a;) c.arguments.push_back(a);
    // A blank line leaves the name empty and adds no case.
    if (!c.name.empty()) cases.push_back(c);
  }
  return cases;
}

struct Outcome {
  RunResult run;
  std::string tree;
};

// The copy keeps the source's own file name, because the tree is looked for under that name plus
// "_tree" in the scratch folder.
Outcome run_on_copy(const std::string& program, const fs::path& source,
                    const std::vector<std::string>& arguments) {
  ScratchFolder scratch;
  const std::string file = source.filename().string();
  fs::copy_file(source, scratch.path() / file);
  std::vector<std::string> all{file};
  all.insert(all.end(), arguments.begin(), arguments.end());
  Outcome outcome{run_program(program, all, scratch.path()), {}};
  // Read after the run that writes it, and kept as text, so the outcome doesn't depend on the
  // scratch folder once this returns.
  outcome.tree = read_file(scratch.path() / (file + "_tree"));
  return outcome;
}

// Every "Total candidates" figure, node by node (the matrix program alone abandons candidates).
std::vector<long long> candidate_totals(const std::string& console) {
  std::vector<long long> totals;
  for (const CandidateCounts& node : candidate_counts(console)) totals.push_back(node.total);
  return totals;
}

TEST(Fixtures, BothProgramsWriteTheExpectedConsoleAndTree) {
  const std::vector<FixtureCase> cases = fixture_cases();
  // Without a fixed count, an empty list would pass with nothing run. Adding a case to cases.txt
  // means changing this number.
  ASSERT_EQ(cases.size(), 11u);
  for (const FixtureCase& c : cases) {
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(c.name + " " + fs::path(program).filename().string());
      const Outcome outcome = run_on_copy(program, fs::path(ARDEL_FIXTURES) / c.file, c.arguments);
      const fs::path expected = fs::path(ARDEL_EXPECTED) / c.name;
      EXPECT_EQ(outcome.run.status, 0);
      const std::string wanted = read_file(expected / "console.txt");
      // Pruned counts are masked on both sides for the matrix program; the bound program must
      // match them exactly. Times are masked in the run's text alone, so console.txt has to hold
      // them already masked.
      if (program == kMatrixProgram) {
        EXPECT_EQ(mask_pruned(mask_times(outcome.run.console)), mask_pruned(wanted));
      } else {
        EXPECT_EQ(mask_times(outcome.run.console), wanted);
      }
      EXPECT_EQ(outcome.tree, read_file(expected / "tree.txt"));
    }
  }
}

// No expected file is needed here: each program's result checks the other's.
void expect_same_tree(const fs::path& source, const std::vector<std::string>& arguments) {
  const Outcome bound = run_on_copy(kBoundProgram, source, arguments);
  const Outcome matrix = run_on_copy(kMatrixProgram, source, arguments);
  EXPECT_EQ(bound.run.status, 0);
  EXPECT_EQ(matrix.run.status, 0);
  // Two empty trees would compare equal, so one is checked for content first.
  EXPECT_FALSE(bound.tree.empty());
  EXPECT_EQ(bound.tree, matrix.tree);
  // Comparing the lists also compares the number of nodes and their order.
  EXPECT_EQ(candidate_totals(bound.run.console), candidate_totals(matrix.run.console));
}

TEST(Fixtures, ProgramsAgreeOnTheBundledExample) {
  expect_same_tree(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", {"30", "3"});
}

TEST(Fixtures, ProgramsAgreeOnItalyPowerDemand) {
  ARDEL_REQUIRE_SHARED();
  expect_same_tree(shared_folder() / "data" / "ItalyPowerDemand_TRAIN.txt", {"67", "2"});
}

}  // namespace
}  // namespace ardel::test
