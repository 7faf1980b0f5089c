/*
 * Searches a node's channels in turn, swapping each series for its counterpart in the channel at
 * hand and handing the best split so far to the next search.
 */
#include "tree/channel_search.h"

namespace ardel {
std::vector<const Series*> channel_series(const Series* const* series, int32_t series_count,
                                          const OtherChannels& other_channels, int32_t channel) {
  std::vector<const Series*> seen(series, series + series_count);
  if (channel == 0) return seen;
  // Channel 0 is not stored here, so channel 2 is other_channels[1].
  const std::vector<Series>& cases = other_channels[static_cast<size_t>(channel - 1)];
  // The index is a place in the whole training set, not in the node, so it finds the same case
  // whatever subset the node holds; the pointers last only as long as other_channels.
  for (const Series*& s : seen) s = &cases[static_cast<size_t>(s->index)];
  return seen;
}

ChannelBest search_channels(SearchStep step, const NodeSearchInput& input, const OtherChannels& other_channels,
                            const DistanceLine& working, NodeCounters& counters) {
  ChannelBest best;
  const auto channels = static_cast<int32_t>(other_channels.size()) + 1;
  for (int32_t d = 0; d < channels; ++d) {
    const std::vector<const Series*> seen = channel_series(input.series, input.series_count, other_channels, d);
    NodeSearchInput channel_input = input;
    channel_input.series = seen.data();
    // The earlier channels' best is a gain the node reaches: what this channel's search cannot
    // reach it need not finish measuring.
    channel_input.known_best = best.line ? &*best.line : input.known_best;
    NodeCounters channel_counters;
    std::optional<DistanceLine> found = step(channel_input)->search(working, channel_counters);
    // Added before the result is judged, so a channel that finds nothing better still counts.
    add_counters(counters, channel_counters);
    if (!found) continue;
    if (best.line && !beats_earlier_search(found->split, best.line->split)) continue;
    best.line = std::move(found);
    best.channel = d;
  }
  return best;
}

}  // namespace ardel
