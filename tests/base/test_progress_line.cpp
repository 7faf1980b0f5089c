// The progress line on a terminal: a line that goes, a failure passing through included, is
// erased; off one, complete lines at most once a period.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/progress_line.h"

namespace ardel {
namespace {

// Runs `body` with standard error on a fresh pseudo-terminal; returns what it showed there.
template <typename Body>
std::string on_terminal(Body&& body) {
  int terminal = -1, program_side = -1;
  if (openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(program_side, STDERR_FILENO);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(program_side);
  fcntl(terminal, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
  close(terminal);
  return shown;
}

// Runs `body` with standard error on a file; returns what it wrote there.
template <typename Body>
std::string on_file(Body&& body) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) throw std::runtime_error("tmpfile failed");
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string written;
  std::rewind(file);
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) written.append(buffer, got);
  std::fclose(file);
  return written;
}

// Counts reported at the times of a clock of the test's own, on a line of a 5-second period
// made at time 0: a line once 5 seconds have passed since the last (or since the start), the
// time left from the counts done, none once all are; finish says the last count when no line
// has. A period of 0 writes every count.
TEST(ProgressLine, OffATerminalALineComesAtMostOnceAPeriod) {
  struct Report {
    double at;  // by the clock; the count's own elapsed seconds too
    int32_t done;
  };
  const struct {
    double period;
    bool trees;
    std::vector<Report> reports;
    std::string written;
  } cases[] = {
      {5.0, false, {{1.0, 1}, {4.9, 2}, {5.0, 3}, {7.0, 4}, {12.5, 5}, {13.0, 6}},
       "node 7: candidate series 3 of 8, 5.0 s, about 8.3 s left\n"
       "node 7: candidate series 5 of 8, 12.5 s, about 7.5 s left\n"
       "node 7: candidate series 6 of 8, 13.0 s, about 4.3 s left\n"},
      {5.0, true, {{6.0, 0}, {8.0, 1}, {11.0, 8}},
       "trees grown: 0 of 8, 6.0 s\ntrees grown: 8 of 8, 11.0 s\n"},
      {5.0, true, {{6.0, 2}, {8.0, 8}}, "trees grown: 2 of 8, 6.0 s, about 18.0 s left\ntrees grown: 8 of 8, 8.0 s\n"},
      {5.0, false, {{1.0, 1}, {2.0, 8}}, "node 7: candidate series 8 of 8, 2.0 s\n"},
      {5.0, false, {}, ""},
      {0.0, true, {{0.0, 1}, {0.0, 2}, {0.5, 8}},
       "trees grown: 1 of 8, 0.0 s, about 0.0 s left\ntrees grown: 2 of 8, 0.0 s, about 0.0 s left\n"
       "trees grown: 8 of 8, 0.5 s\n"},
  };
  for (const auto& c : cases) {
    double now = 0.0;
    const std::string written = on_file([&] {
      ProgressLine line(LogPace{c.period, [&now] { return now; }});
      for (const Report& report : c.reports) {
        now = report.at;
        if (c.trees)
          line.show_trees(report.done, 8, report.at);
        else
          line.show(7, report.done, 8, report.at);
        line.clear();  // as a node's end does: nothing to erase off a terminal
      }
      line.finish();
    });
    EXPECT_EQ(written, c.written) << c.period << " " << c.trees << " " << c.reports.size();
  }
}

// The lines' mode writes the same lines whatever standard error is, a terminal too; a silent
// line writes none.
TEST(ProgressLine, TheLinesModeWritesLinesOnATerminalToo) {
  const std::string shown = on_terminal([] {
    ProgressLine line(LogPace{0.0, [] { return 0.0; }});
    line.show_trees(1, 2, 0.5);
    ProgressLine silent(false);
    silent.show_trees(2, 2, 0.5);
    silent.finish();
  });
  // The terminal turns each line break into "\r\n".
  EXPECT_EQ(shown, "trees grown: 1 of 2, 0.5 s, about 0.5 s left\r\n");
}

TEST(ProgressLine, AFailureThatEndsTheRunErasesTheLineFirst) {
  const std::string shown = on_terminal([] {
    try {
      ProgressLine line;
      line.show(1, 95, 200, 2.9);
      throw std::runtime_error("the node's search failed");
    } catch (const std::runtime_error&) {
    }
  });
  EXPECT_EQ(shown, "\r\033[Knode 1: candidate series 95 of 200, 2.9 s\r\033[K");
}

TEST(ProgressLine, ALineNeverDrawnWritesNothing) {
  EXPECT_EQ(on_terminal([] { ProgressLine line; }), "");
  EXPECT_EQ(on_terminal([] { ProgressLine line(false); line.show(1, 1, 2, 0.0); }), "");
}

}  // namespace
}  // namespace ardel
