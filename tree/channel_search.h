#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "series/channels.h"
#include "series/series.h"
#include "split/distance_line.h"
#include "tree/search_step.h"

namespace ardel {

// Whether `found`, the best of one search of a node's candidates (a channel's, a distance's),
// beats `best`, the best of the searches before it. Each is the earliest of its equals in its
// own search, and every candidate of a search comes after those of the searches before it: a
// higher gain wins, at equal gains a higher gap, and at equal both the earlier search's best
// stays.
inline bool beats_earlier_search(const SplitChoice& found, const SplitChoice& best) {
  if (found.gain != best.gain) return found.gain > best.gain;
  return found.gap > best.gap;
}

// A node's series seen through channel `channel` (0: the series themselves).
std::vector<const Series*> channel_series(const Series* const* series, int32_t series_count,
                                          const OtherChannels& other_channels, int32_t channel);

// The best candidate of a node of several channels and the channel it was cut from.
struct ChannelBest {
  std::optional<DistanceLine> line;
  int32_t channel = 0;  // from 0
};

// A node's search over every channel: the search step once per channel, on the node's series
// seen through it, in channel order, each channel's search made and dropped in turn (one
// channel's search state at a time). The best is the best by gain, then gap, then the earlier
// candidate, where every candidate of a channel comes after every candidate of the channel
// before it; the counters are the sums over the channels. The channels' searches take no
// helpers: the node's own threads search each. The first channel starts from the input's
// known best, if any.
ChannelBest search_channels(SearchStep step, const NodeSearchInput& input, const OtherChannels& other_channels,
                            const DistanceLine& working, NodeCounters& counters);

}  // namespace ardel
