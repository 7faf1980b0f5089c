#include "base/progress_line.h"

#include <unistd.h>

#include <cstdio>

#include "base/run_clock.h"

namespace ardel {

ProgressLine::ProgressLine(bool show_on_terminal, const std::atomic<bool>* cancel)
    : terminal_(show_on_terminal && isatty(STDERR_FILENO) != 0), cancel_(cancel) {}

ProgressLine::ProgressLine(Mode mode, const std::atomic<bool>* cancel)
    : terminal_(false), lines_(mode == Mode::lines), cancel_(cancel) {}

ProgressLine::~ProgressLine() { clear(); }

ProgressLine ProgressLine::silent() const {
  ProgressLine line(false, cancel_);
  line.stops_ = stops_;
  return line;
}

ProgressLine ProgressLine::silent_until(const std::atomic<bool>& stop) const {
  ProgressLine line = silent();
  line.stops_.push_back(&stop);
  return line;
}

void ProgressLine::check_cancelled() const {
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) throw Cancelled();
  for (const std::atomic<bool>* stop : stops_)
    if (stop->load(std::memory_order_relaxed)) throw Cancelled();
}

bool ProgressLine::due(bool last, double elapsed) {
  if (!terminal_) return false;
  if (!last && last_drawn_ >= 0 && elapsed - last_drawn_ < 0.1) return false;
  last_drawn_ = elapsed;
  shown_ = true;
  return true;
}

void ProgressLine::show(int64_t node, int32_t done, int32_t total, double elapsed) {
  check_cancelled();
  if (lines_ && done >= total) {
    std::fprintf(stderr, "node %lld: candidate series %d of %d, %.1f s\n", static_cast<long long>(node), done,
                 total, elapsed);
    std::fflush(stderr);
    return;
  }
  if (!due(done >= total, elapsed)) return;
  std::fprintf(stderr, "\r\033[Knode %lld: candidate series %d of %d, %.1f s",
               static_cast<long long>(node), done, total, elapsed);
  std::fflush(stderr);
}

void ProgressLine::show_trees(int32_t done, int32_t total, double elapsed) {
  check_cancelled();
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

void NodeProgress::candidate_series_done(int32_t done, int32_t total) const {
  line.show(node, done, total, (elapsed_milliseconds() - start_milliseconds) / 1000.0);
}

}  // namespace ardel
