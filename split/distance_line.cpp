/*
 * Keeps the working line of a node: one candidate's distances to every series, sorted, with class
 * counts for the two sides of a split. A line is built once per node, then reset and filled by
 * insert_all for each candidate. Class totals and their entropy belong to the node, so they
 * outlast a reset. copy_from saves a line's state into another line, reusing the arrays that one
 * already has.
 */
#include "split/distance_line.h"

#include <algorithm>
#include <vector>
#include <cmath>


namespace ardel {

double class_entropy(const int32_t* counts, int32_t class_count, double total) {
  double entropy = 0.0;
  for (int32_t c = 0; c < class_count; ++c) {
    const double p = counts[c] / total;
    // Skips empty classes, whose log(0) * 0 would be NaN. Counts 1 and 3 of 4 give 0.347 + 0.216,
    // about 0.562.
    if (p > 0) entropy = entropy - std::log(p) * p;
  }
  return entropy;
}

DistanceLine::DistanceLine(int32_t capacity_in, int32_t class_count_in, const int32_t* class_totals_in)
    : capacity(capacity_in), count(0), class_count(class_count_in) {
  entries.resize(static_cast<size_t>(capacity));
  left_counts.resize(static_cast<size_t>(class_count));
  right_counts.resize(static_cast<size_t>(class_count));
  class_totals.assign(class_totals_in, class_totals_in + class_count);
  // Capacity serves as the total here, so the class totals must add up to it.
  entropy = class_entropy(class_totals.data(), class_count, static_cast<double>(capacity));
}

LineHeader header_of(const DistanceLine& line) {
  return LineHeader{line.candidate, line.split, line.capacity, line.count, line.class_count};
}

void set_header(DistanceLine& line, const LineHeader& header) {
  line.candidate = header.candidate;
  line.split = header.split;
  line.capacity = header.capacity;
  line.count = header.count;
  line.class_count = header.class_count;
}

void copy_from(DistanceLine& target, const DistanceLine& source) {
  set_header(target, header_of(source));
  const auto entry_count = static_cast<size_t>(source.capacity);
  const auto class_count = static_cast<size_t>(source.class_count);
  // Arrays only grow, so a reused target may hold more elements than its capacity or class_count;
  // loops must go by those fields, not by size().
  if (target.entries.size() < entry_count) target.entries.resize(entry_count);
  std::copy_n(source.entries.begin(), entry_count, target.entries.begin());
  if (target.left_counts.size() < class_count) target.left_counts.resize(class_count);
  if (target.right_counts.size() < class_count) target.right_counts.resize(class_count);
  if (target.class_totals.size() < class_count) target.class_totals.resize(class_count);
  std::copy_n(source.left_counts.begin(), class_count, target.left_counts.begin());
  std::copy_n(source.right_counts.begin(), class_count, target.right_counts.begin());
  std::copy_n(source.class_totals.begin(), class_count, target.class_totals.begin());
  // The header does not carry the entropy, so it is worked out again from the copied totals.
  target.entropy = class_entropy(target.class_totals.data(), target.class_count,
                                 static_cast<double>(target.capacity));
}

void reset(DistanceLine& line, int32_t series_index, int32_t start, int32_t length) {
  line.candidate = CandidateId{series_index, start, length};
  line.split = SplitChoice{};
  line.left_size = 0.0;
  line.right_size = 0.0;
  line.count = 0;
  std::fill_n(line.entries.begin(), line.capacity, DistanceLineEntry{});
  std::fill_n(line.left_counts.begin(), line.class_count, 0);
  std::fill_n(line.right_counts.begin(), line.class_count, 0);
}

void insert_all(DistanceLine& line, const DistanceLineEntry* entries, std::vector<int32_t>* order) {
  // Equal distances keep series order: entry k is series k, so sorting (distance, k) gives that
  // order. The keys are distinct, so every sort reaches the same order.
  struct Key {
    double distance;
    int32_t index;
  };
  const auto before = [](const Key& a, const Key& b) {
    // Distances 0.5, 0.2, 0.5 come out as series 1, 0, 2: the tie goes to the lower index.
    return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
  };
  constexpr int32_t kOnStack = 256;
  constexpr int32_t kLargestHinted = 128;  // beyond, a far-off start could cost n^2
  const int32_t n = line.capacity;
  Key on_stack[kOnStack];
  std::vector<Key> on_heap;
  Key* keys = on_stack;
  if (n > kOnStack) {
    on_heap.resize(static_cast<size_t>(n));
    keys = on_heap.data();
  }
  // Only the hint's size is checked; its content must be a permutation, or entries would be
  // repeated and others lost. An empty order, as on a first call, leads to the full sort.
  const bool hinted = order != nullptr && n <= kLargestHinted && static_cast<int32_t>(order->size()) == n;
  if (hinted) {
    // Insertion sort from the hinted order: close to linear when little moves.
    for (int32_t k = 0; k < n; ++k) {
      const Key key{entries[(*order)[k]].distance, (*order)[k]};
      int32_t at = k;
      // Larger keys move up one place until the new key fits, so keys[0..k] is sorted after each
      // pass.
      while (at > 0 && before(key, keys[at - 1])) {
        keys[at] = keys[at - 1];
        --at;
      }
      keys[at] = key;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) keys[k] = Key{entries[k].distance, k};
    std::sort(keys, keys + n, before);
  }
  // The order is handed back even when it was not used as a hint, ready for the next call.
  if (order != nullptr) order->resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    line.entries[k] = entries[keys[k].index];
    // Counts add to what is there, hence the need for a reset line. Indexing by k instead of
    // sorted place is fine, as every entry is counted once.
    line.right_counts[entries[k].class_index] += 1;
    if (order != nullptr) (*order)[k] = keys[k].index;
  }
  line.right_size += n;
  line.count = n;
}

}  // namespace ardel
