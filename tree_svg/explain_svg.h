#pragma once

#include <cstdint>
#include <string>

#include "classify/classify.h"
#include "series/series_view.h"
#include "tree_svg/svg_text.h"

namespace ardel {

// Why a series gets its class, drawn as a standalone SVG 1280 units wide: per internal node of
// its path, in order, the series with the node's shapelet drawn over its best-matching window
// (scaled to that window's mean and spread), the distance against the split distance and the
// side taken, and under it the distance profile (the shapelet's distance at every start) with
// the split distance marked; last, the leaf's class beside the series' own class.
// `series_number` (from 1) names the series in the picture; a series' class below 0 is unknown
// and not shown. A tree that reads every E-th value of what it is given (`dilation`), from
// value F, draws `series` as those values and names each match also by the value of the given
// series it starts at, F + E x start. The leaf's class and the series' are named by `labels`
// (see svg_class_text).
std::string draw_explanation(const Classifier& classifier, const Series& series, int32_t series_number,
                             const std::string& title, Dilation dilation = {}, const ClassLabels& labels = {});
// The same for a case of several channels, its channel d at d (from 0): each node's panel draws
// the channel of the node's shapelet and names it (from 1); the leaf's the case's class, that of
// its first channel.
std::string draw_case_explanation(const Classifier& classifier, const std::vector<const Series*>& channels,
                                  int32_t series_number, const std::string& title, const ClassLabels& labels = {});

}  // namespace ardel
