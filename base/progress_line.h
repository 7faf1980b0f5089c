#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

namespace ardel {

// A progress line on standard error, redrawn in place, when standard error is a terminal;
// nothing at all otherwise. Standard output is never touched.
class ProgressLine {
 public:
  // `show_on_terminal` false draws nothing; a set `cancel` flag ends the run at the next
  // report of progress with Cancelled.
  explicit ProgressLine(bool show_on_terminal = true, const std::atomic<bool>* cancel = nullptr);
  // Or, for callers that want a record on standard error whatever it is: `lines` writes one
  // line for each node, or each tree, as it ends (the line drawn last, then a line break).
  enum class Mode { silent, lines };
  ProgressLine(Mode mode, const std::atomic<bool>* cancel);
  // Erases the line: a run that ends by a failure (the exception passing through) reports it
  // on a clean line, not glued to the progress.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = default;
  ProgressLine& operator=(const ProgressLine&) = default;
  // Node `node`: `done` of `total` candidate series searched, `elapsed` seconds since the
  // node started. Redrawn at most ten times a second.
  void show(int64_t node, int32_t done, int32_t total, double elapsed);
  // `done` of `total` trees grown, `elapsed` seconds since the first started; the same rules.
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
  // Throws Cancelled when the run was asked to stop (or a stop of silent_until is set).
  void check_cancelled() const;

 private:
  // Whether to draw now: the last of a count, or a tenth of a second after the last drawn.
  bool due(bool last, double elapsed);

  bool terminal_;
  bool lines_ = false;
  const std::atomic<bool>* cancel_;
  std::vector<const std::atomic<bool>*> stops_;  // those of silent_until, the outermost first
  bool shown_ = false;
  double last_drawn_ = -1.0;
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
