#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace ardel {

// The distance of an entry that no series has filled yet.
constexpr double kEmptyEntryDistance = 9999999.99;

// One series' best match to a candidate.
struct DistanceLineEntry {
  int32_t series_index = -1;  // index of the measured series in the node's list
  int32_t position = -1;      // start of the best-matching window; -1 when there is none
  int32_t length = 0;         // the candidate length
  double distance = kEmptyEntryDistance;
  int32_t class_index = -1;   // node-local class of the measured series
};

// The candidate a line measures.
struct CandidateId {
  int32_t series_index = 0;  // its series, as an index into the node's list
  int32_t start = 0;
  int32_t length = 0;
};

// The split a line's scan chose: its information gain and separation gap, the last entry of
// the left side (-1 for none) and the split distance between the two sides.
struct SplitChoice {
  double gain = 0.0;
  double gap = 0.0;
  int32_t position = -1;
  double distance = -1.0;
};

// A line's parts of fixed size: what a copy of a line of the same node takes over besides the
// arrays (copy_from; the exchange between processes sends it as it is).
struct LineHeader {
  CandidateId candidate;
  SplitChoice split;
  int32_t capacity, count, class_count;
};

// A candidate's best-match distances to every series of a node, in ascending order, with the
// class counts of both sides of a split and the best split found. Absent arrays are empty
// vectors: a fresh line has none and count -1.
struct DistanceLine {
  CandidateId candidate;
  SplitChoice split;
  int32_t capacity = 0;       // entries held: the number of series in the node
  int32_t count = -1;         // entries inserted since the last reset
  int32_t class_count = 0;
  double entropy = 0.0;
  std::vector<int32_t> class_totals;
  std::vector<int32_t> left_counts;   // per class, entries at positions 0..split
  std::vector<int32_t> right_counts;  // per class, entries above the split
  double left_size = 0.0;
  double right_size = 0.0;
  double left_entropy = 0.0;
  double right_entropy = 0.0;
  std::vector<DistanceLineEntry> entries;
  std::vector<int32_t> tied_positions;  // the split scan's working space; never copied

  // A fresh line: no arrays, count -1, gain and gap 0.
  DistanceLine() = default;
  // The working line of a node of `capacity` series with these class totals.
  DistanceLine(int32_t capacity, int32_t class_count, const int32_t* class_totals);

  DistanceLine(const DistanceLine&) = delete;
  DistanceLine& operator=(const DistanceLine&) = delete;
  DistanceLine(DistanceLine&&) = default;
  DistanceLine& operator=(DistanceLine&&) = default;
};

// Class entropy, natural logarithm, of per-class counts out of `total`; empty classes add nothing.
double class_entropy(const int32_t* counts, int32_t class_count, double total);

LineHeader header_of(const DistanceLine& line);
void set_header(DistanceLine& line, const LineHeader& header);

// Makes `target` a copy of `source`, a line of the same node; side sizes and side entropies
// stay the target's own. All capacity entries are copied, also those past count.
void copy_from(DistanceLine& target, const DistanceLine& source);

// Prepares the line for a new candidate: every entry empty, both sides empty.
void reset(DistanceLine& line, int32_t series_index, int32_t start, int32_t length);

// Fills a reset line with the best matches of every series of the node: entries ascending by
// distance, equal distances in series order, all on the right side. `entries` holds capacity
// entries in series order: entry k has series_index k.
// `order`, when given, is a permutation of 0..capacity-1 to start the sort from (the last
// call's result, which it receives back): lines of neighbouring candidates come out in nearly
// the same order, and the result does not depend on the starting order.
void insert_all(DistanceLine& line, const DistanceLineEntry* entries,
                std::vector<int32_t>* order = nullptr);

}  // namespace ardel
