#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace ardel {

// Off a terminal, how often the progress is written, and the clock that says when.
struct LogPace {
  double period_seconds = 5.0;  // at most one line in so long; 0: a line at every count reported
  std::function<double()> now_seconds;  // from any start; empty: the run's wall clock
};

// The programs' pace: a line every 5 seconds, or every ARDEL_PROGRESS_SECONDS seconds when that
// variable of the environment holds a number of at least 0 (the tests' knob: with 0 every count
// makes its line, so that a test sees lines of a short run, and sees them all).
LogPace default_log_pace();

// The progress of a run on standard error: on a terminal, a line redrawn in place; off one (a
// file, a pipe, a batch job's log), a complete line now and then, at a LogPace; or nothing at
// all. Standard output is never touched.
class ProgressLine {
 public:
  // `show` false writes nothing; otherwise the line is redrawn in place when standard error is
  // a terminal and written at the default pace when it is not. A set `cancel` flag ends the run
  // at the next report of progress with Cancelled.
  explicit ProgressLine(bool show = true, const std::atomic<bool>* cancel = nullptr);
  // Or, for callers that want a record on standard error whatever it is: `lines` writes lines
  // at the default pace, as off a terminal.
  enum class Mode { silent, lines };
  ProgressLine(Mode mode, const std::atomic<bool>* cancel);
  // Lines at `pace` whatever standard error is.
  explicit ProgressLine(LogPace pace, const std::atomic<bool>* cancel = nullptr);
  // Erases the line on a terminal: a run that ends by a failure (the exception passing
  // through) reports it on a clean line, not glued to the progress.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = default;
  ProgressLine& operator=(const ProgressLine&) = default;
  // Node `node`: `done` of `total` candidate series searched, `elapsed` seconds since the
  // node started. On a terminal redrawn at most ten times a second; off one, a line at the
  // pace: "node 4: candidate series 30 of 90, 12.5 s, about 25.0 s left" (what is left, from the
  // series done, once one is and until all are).
  void show(int64_t node, int32_t done, int32_t total, double elapsed);
  // `done` of `total` trees grown, `elapsed` seconds since the first started; the same rules:
  // "trees grown: 3 of 10, 62.0 s, about 144.7 s left" off a terminal.
  void show_trees(int32_t done, int32_t total, double elapsed);
  // A line that draws nothing but ends the run when this one would: a forest's trees report
  // through such lines while the run reports trees done.
  ProgressLine silent() const;
  // The same, that also ends the run once `stop` is set: a forest stops all its trees through
  // such lines when one of them fails, a node the side it grows beside a failed one. The flags
  // add up: a line made from one that stops at other flags stops at those too.
  ProgressLine silent_until(const std::atomic<bool>& stop) const;
  // Erases the line, so that what follows on the terminal starts clean.
  void clear();
  // Off a terminal, writes the last count reported when no line has said it yet: a caller with
  // no closing message of its own (a library's fit) ends its record with where the run ended.
  void finish();
  // Throws Cancelled when the run was asked to stop (or a stop of silent_until is set).
  void check_cancelled() const;

 private:
  // One report of progress, as a line off a terminal says it.
  struct Count {
    bool trees = false;  // trees grown, or a node's candidate series
    int64_t node = 0;
    int32_t done = 0, total = 0;
    double elapsed = 0.0;
  };
  // Whether to draw now: the last of a count, or a tenth of a second after the last drawn.
  bool due(bool last, double elapsed);
  // Off a terminal: keeps `count` and writes it when a period has passed since the last line.
  void log(const Count& count);
  double now_seconds() const;

  bool terminal_;
  bool lines_ = false;
  const std::atomic<bool>* cancel_;
  std::vector<const std::atomic<bool>*> stops_;  // those of silent_until, the outermost first
  bool shown_ = false;
  double last_drawn_ = -1.0;
  // Off a terminal.
  LogPace pace_;
  double last_written_ = 0.0;  // when the last line was written, or the line was made
  Count last_;                 // the last count reported
  bool unwritten_ = false;     // and no line has said it
};

// A run stopped from outside (a library caller's interrupt) before it completed.
struct Cancelled : std::exception {
  const char* what() const noexcept override { return "the run was cancelled"; }
};

// What a node's search reports its progress through.
struct NodeProgress {
  ProgressLine& line;
  int64_t node;
  double start_milliseconds;
  void candidate_series_done(int32_t done, int32_t total) const;
};

}  // namespace ardel
