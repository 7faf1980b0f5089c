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
  // a terminal and written at the default pace when it is not.
  explicit ProgressLine(bool show = true);
  // Or, for callers that want a record on standard error whatever it is: `lines` writes lines
  // at the default pace, as off a terminal.
  enum class Mode { silent, lines };
  explicit ProgressLine(Mode mode);
  // Lines at `pace` whatever standard error is.
  explicit ProgressLine(LogPace pace);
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
  // Erases the line, so that what follows on the terminal starts clean.
  void clear();
  // Off a terminal, writes the last count reported when no line has said it yet: a caller with
  // no closing message of its own (a library's fit) ends its record with where the run ended.
  void finish();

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
  bool shown_ = false;
  double last_drawn_ = -1.0;
  // Off a terminal.
  LogPace pace_;
  double last_written_ = 0.0;  // when the last line was written, or the line was made
  Count last_;                 // the last count reported
  bool unwritten_ = false;     // and no line has said it
};

// What a node's search reports its progress through.
struct NodeProgress {
  ProgressLine& line;
  int64_t node;
  double start_milliseconds;
  void candidate_series_done(int32_t done, int32_t total) const;
};

}  // namespace ardel
