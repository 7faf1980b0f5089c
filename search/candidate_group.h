#pragma once

#include <cstdint>
#include <vector>

#include "search/window_table.h"

namespace ardel {

// One group of candidates: every start of candidate series `series` at a few of its lengths,
// numbered length by length, start by start.
struct CandidateGroup {
  int32_t series;
  std::vector<int32_t> lengths;        // ascending, none longer than the series
  std::vector<int64_t> first;          // first candidate of each length; last: their number
  const std::vector<WindowTable>* windows;  // per length, every window of every node series
  // When above 0, a sample: only the starts of every `sample`-th block of kSampleBlock starts
  // are measured, and the others count as abandoned.
  int32_t sample = 0;
  // Starts at the group's shortest length.
  int32_t starts() const { return static_cast<int32_t>(first[1]); }
  bool flat(size_t g, int32_t start) const {
    const WindowTable& table = (*windows)[g];
    return table.flat[table.offsets[series] + start] != 0;
  }
};

constexpr int32_t kSampleBlock = 4;

}  // namespace ardel
