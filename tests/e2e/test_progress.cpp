// Progress off a terminal: with standard output and standard error on one file (as `> log 2>&1`
// leaves them), every learner writes its progress as complete lines among its reports, every
// count with ARDEL_PROGRESS_SECONDS=0, and the reports themselves are the console's as ever.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

// The text a run of `program arguments` in `folder` leaves in the one file of both its outputs,
// with a line at every count.
std::string logged_run(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
  std::vector<std::string> shell = {"-c", "ARDEL_PROGRESS_SECONDS=0 \"$@\" > log 2>&1", "sh", program};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  const RunResult run = run_program("/bin/sh", shell, folder);
  EXPECT_EQ(run.status, 0) << run.errors;
  return read_file(folder / "log");
}

struct Progress {
  std::vector<std::string> lines;  // the progress lines, in order
  std::string rest;                // every other line
  size_t first = 0, last = 0;      // where the first and the last progress lines stand among all
};

// A count's line: what is done of all, the time so far, what is left until all are done.
const std::regex kCountLine(
    R"((node [0-9]+: candidate series|trees grown:) ([0-9]+) of ([0-9]+), [0-9]+\.[0-9] s(, about [0-9]+\.[0-9] s left)?)");

Progress split_progress(const std::string& log) {
  Progress progress;
  std::istringstream in(log);
  size_t at = 0;
  for (std::string line; std::getline(in, line); ++at) {
    if (line.rfind("node ", 0) != 0 && line.rfind("trees grown", 0) != 0) {
      progress.rest += line + "\n";
      continue;
    }
    std::smatch parts;
    const bool count = std::regex_match(line, parts, kCountLine);
    EXPECT_TRUE(count) << line;
    // What is left, told until all is done.
    if (count) {
      EXPECT_EQ(parts[4].matched, parts[2].str() != parts[3].str()) << line;
    }
    if (progress.lines.empty()) progress.first = at;
    progress.last = at;
    progress.lines.push_back(line);
  }
  return progress;
}

size_t line_number(const std::string& log, const std::string& prefix) {
  std::istringstream in(log);
  size_t at = 0;
  for (std::string line; std::getline(in, line); ++at)
    if (line.rfind(prefix, 0) == 0) return at;
  ADD_FAILURE() << "no line begins with " << prefix;
  return 0;
}

// The forest's header is out before the first tree is done (it shows while the trees grow), and
// every tree's count follows it; a learner's first count follows the root's first line and
// comes before its report. What the run wrote comes last.
TEST(Progress, OffATerminalEveryCountIsALineAmongTheReports) {
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::string before, after;  // the lines the first count comes after and before
    std::string last_count;
  } cases[] = {
      {kForestProgram, {"cbf.txt", "30", "3", "--trees=4"}, "Tree 4 :", "Total Execution Time", "trees grown: 4 of 4, "},
      {kMatrixProgram, {"cbf.txt", "30", "3", "60", "20", "20"}, "entropy is", "Shpelet ID", "node "},
      {kBoundProgram, {"cbf.txt", "30", "3", "60", "20", "20"}, "entropy is", "Shpelet ID", "node "},
  };
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(fs::path(c.program).filename().string());
    ScratchFolder logged, piped;
    write_file(logged.path() / "cbf.txt", train);
    write_file(piped.path() / "cbf.txt", train);
    const std::string log = logged_run(c.program, c.arguments, logged.path());
    const RunResult run = run_program(c.program, c.arguments, piped.path());
    const Progress progress = split_progress(log);
    ASSERT_FALSE(progress.lines.empty()) << log;
    EXPECT_EQ(mask_times(progress.rest), mask_times(run.console + run.errors));
    EXPECT_GT(progress.first, line_number(log, c.before)) << log;
    EXPECT_LT(progress.first, line_number(log, c.after)) << log;
    EXPECT_LT(progress.last, line_number(log, fs::path(c.program).filename().string() + ": wrote the ")) << log;
    EXPECT_EQ(progress.lines.back().rfind(c.last_count, 0), 0u) << progress.lines.back();
    if (c.program == kForestProgram) {
      EXPECT_EQ(progress.lines.size(), 4u);
    }
  }
}

}  // namespace
}  // namespace ardel::test
