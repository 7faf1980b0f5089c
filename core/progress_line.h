#pragma once

#include <cstdint>

namespace ardel {

// A progress line on standard error, redrawn in place, when standard error is a terminal;
// nothing at all otherwise. Standard output is never touched.
class ProgressLine {
 public:
  ProgressLine();
  // Node `node`: `done` of `total` candidate series searched, `elapsed` seconds since the
  // node started. Redrawn at most ten times a second.
  void show(int64_t node, int32_t done, int32_t total, double elapsed);
  // Erases the line, so that what follows on the terminal starts clean.
  void clear();

 private:
  bool terminal_;
  bool shown_ = false;
  double last_drawn_ = -1.0;
};

// What a node's search reports its progress through.
struct NodeProgress {
  ProgressLine& line;
  int64_t node;
  double start_milliseconds;
  void candidate_series_done(int32_t done, int32_t total) const;
};

}  // namespace ardel
