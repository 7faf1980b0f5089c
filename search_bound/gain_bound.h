#pragma once

#include "core/distance_line.h"

namespace ardel {

// An optimistic information gain for a candidate at normalised distance R from the
// reference's candidate: by the triangle inequality each series within R of a split point may
// fall on either side, so it is put on the side its class favours. Returns the greatest gain
// over the split points and stores it in reference.gain; only the side fields change besides.
double gain_bound(DistanceLine& reference, double R);

}  // namespace ardel
