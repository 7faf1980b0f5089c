#pragma once

#include <vector>

#include "series/series.h"

namespace ardel {

// The channels of a set of series of several channels after its first: channel d (from 0) of
// the case whose first channel is series s is other_channels[d - 1][s.index].
using OtherChannels = std::vector<std::vector<Series>>;

}  // namespace ardel
