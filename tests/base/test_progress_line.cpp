// The progress line on a terminal: a line that goes, a failure passing through included, is erased.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>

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

// A line made silent until a flag, inside one made so until another, ends the run when either
// is set, and so do the silent lines made from it.
TEST(ProgressLine, ANestedStopAddsToTheOuterOnes) {
  const struct {
    bool outer, inner, cancel, ends;
  } cases[] = {{false, false, false, false}, {true, false, false, true}, {false, true, false, true},
               {true, true, false, true},    {false, false, true, true}};
  for (const auto& c : cases) {
    std::atomic<bool> cancel{c.cancel}, outer_stop{c.outer}, inner_stop{c.inner};
    const ProgressLine run(false, &cancel);
    const ProgressLine outer = run.silent_until(outer_stop);
    const ProgressLine inner = outer.silent_until(inner_stop);
    const ProgressLine below = inner.silent();
    for (const ProgressLine* line : {&inner, &below}) {
      if (c.ends)
        EXPECT_THROW(line->check_cancelled(), Cancelled) << c.outer << c.inner << c.cancel;
      else
        EXPECT_NO_THROW(line->check_cancelled());
    }
    // The outer line heeds its own flags, not the nested one's.
    if (c.outer || c.cancel)
      EXPECT_THROW(outer.check_cancelled(), Cancelled);
    else
      EXPECT_NO_THROW(outer.check_cancelled());
  }
}

}  // namespace
}  // namespace ardel
