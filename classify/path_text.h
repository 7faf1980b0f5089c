#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classify/classify.h"
#include "forest/forest_reader.h"

namespace ardel {

// The lines --explain prints of series k's path (see the README): "Path of series k:", a line
// per internal node, then the leaf. `series` is the series the tree read (its length names a
// no-match step), `label_class` the class of the series; a tree of several channels names each
// shapelet's channel, from 1.
std::string path_text(const Path& path, int32_t k, const Series& series, int32_t label_class, bool several_channels);

// The class most of `predictions` give, the lowest of equally many: a forest's vote.
int32_t forest_vote(const std::vector<int32_t>& predictions);

// A forest's explanation of case k (from 1; its channels, as the test file holds them): the
// votes per class (0 to class_count - 1), each tree's path of the case as it reads it (its view
// of every channel) with each line after "tree t: ", then the forest's class by forest_vote.
std::string forest_explanation(const ForestModel& forest, const std::vector<Classifier>& classifiers,
                               const std::vector<const Series*>& channels, int32_t k, int32_t class_count);

}  // namespace ardel
