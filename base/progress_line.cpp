/*
 * Writes a run's progress to standard error in one of two forms. On a terminal, show and
 * show_trees ask due whether enough time has passed, then overwrite a single line, which clear
 * erases. In line mode they hand each count to log, which writes it once the period is over and
 * otherwise holds it for finish.
 */
#include "base/progress_line.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/run_clock.h"

namespace ardel {

LogPace default_log_pace() {
  LogPace pace;
  const char* text = std::getenv("ARDEL_PROGRESS_SECONDS");
  if (text == nullptr) return pace;
  double seconds = 0.0;
  const char* end = text + std::strlen(text);
  // The whole text must parse: "2.5" sets the period, while "5s", "-1" or an empty text leaves the
  // default.
  const auto [stop, error] = std::from_chars(text, end, seconds);
  if (error == std::errc() && stop == end && seconds >= 0.0) pace.period_seconds = seconds;
  return pace;
}

ProgressLine::ProgressLine(bool show) : terminal_(show && isatty(STDERR_FILENO) != 0), lines_(show && !terminal_) {
  if (lines_) pace_ = default_log_pace();
  last_written_ = now_seconds();
}

// The delegated constructor turns lines on, so silent mode must turn them off again here.
ProgressLine::ProgressLine(Mode mode) : ProgressLine(mode == Mode::lines ? default_log_pace() : LogPace{}) {
  lines_ = mode == Mode::lines;
}

ProgressLine::ProgressLine(LogPace pace) : terminal_(false), lines_(true), pace_(std::move(pace)) {
  last_written_ = now_seconds();
}

ProgressLine::~ProgressLine() { clear(); }

double ProgressLine::now_seconds() const {
  return pace_.now_seconds ? pace_.now_seconds() : elapsed_milliseconds() / 1000.0;
}

bool ProgressLine::due(bool last, double elapsed) {
  if (!terminal_) return false;
  // A negative last_drawn_ means nothing is drawn yet, so the first count passes. After a draw at
  // 1.00 s, one at 1.05 s is skipped unless it is the last.
  if (!last && last_drawn_ >= 0 && elapsed - last_drawn_ < 0.1) return false;
  last_drawn_ = elapsed;
  shown_ = true;
  return true;
}

namespace {

// A count as a line off a terminal says it: the terminal's text, what is left once it can be
// told from what is done, and the line break.
void write_count_line(bool trees, long long node, int32_t done, int32_t total, double elapsed) {
  char left[64] = "";
  // Takes the remaining items to need the average time of those done: 3 of 10 in 62 s leaves 62 *
  // 7 / 3, about 144.7 s. Zero done would divide by zero.
  if (done > 0 && done < total)
    std::snprintf(left, sizeof left, ", about %.1f s left", elapsed * (total - done) / done);
  if (trees)
    std::fprintf(stderr, "trees grown: %d of %d, %.1f s%s\n", done, total, elapsed, left);
  else
    std::fprintf(stderr, "node %lld: candidate series %d of %d, %.1f s%s\n", node, done, total, elapsed, left);
  std::fflush(stderr);
}

}  // namespace

void ProgressLine::log(const Count& count) {
  // Stored before the pace check, so that finish can still write a count the period held back.
  last_ = count;
  unwritten_ = true;
  const double now = now_seconds();
  if (now - last_written_ < pace_.period_seconds) return;
  write_count_line(count.trees, count.node, count.done, count.total, count.elapsed);
  last_written_ = now;
  unwritten_ = false;
}

void ProgressLine::show(int64_t node, int32_t done, int32_t total, double elapsed) {
  if (lines_) {
    log(Count{false, node, done, total, elapsed});
    return;
  }
  if (!due(done >= total, elapsed)) return;
  // \r returns to the line's start and \033[K erases the rest, so a shorter text leaves no old
  // characters behind.
  std::fprintf(stderr, "\r\033[Knode %lld: candidate series %d of %d, %.1f s",
               static_cast<long long>(node), done, total, elapsed);
  std::fflush(stderr);
}

void ProgressLine::show_trees(int32_t done, int32_t total, double elapsed) {
  if (lines_) {
    log(Count{true, 0, done, total, elapsed});
    return;
  }
  if (!due(done >= total, elapsed)) return;
  std::fprintf(stderr, "\r\033[Ktrees grown: %d of %d, %.1f s", done, total, elapsed);
  std::fflush(stderr);
}

void ProgressLine::clear() {
  if (!terminal_ || !shown_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  shown_ = false;
  last_drawn_ = -1.0;
}

void ProgressLine::finish() {
  if (!lines_ || !unwritten_) return;
  write_count_line(last_.trees, last_.node, last_.done, last_.total, last_.elapsed);
  unwritten_ = false;
}

void NodeProgress::candidate_series_done(int32_t done, int32_t total) const {
  line.show(node, done, total, (elapsed_milliseconds() - start_milliseconds) / 1000.0);
}

}  // namespace ardel
