#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forest/forest_reader.h"
#include "series/series.h"

namespace ardel {

// ardel_classify's --predictions=FILE: a CSV file (RFC 4180: fields holding a comma, a quote or
// a line break are quoted, quotes doubled; lines end in "\n") of a header, then a row per test
// series as the listing gives them:
//
//   index,label,predicted_label,class,predicted_class[,votes_<label>...]
//
// the series' index (from 0, as the listing), its label as the test file writes it, the
// predicted class's label (see class_text), the true and the predicted class numbers (the
// listing's), and for a forest file the share of its trees that vote for each class.

// A class as the file names it: its label where one is known (class_labels), else "class c".
std::string class_text(int32_t label_class, const std::vector<std::string>& labels);

// `text` as one CSV field.
std::string csv_field(std::string_view text);

// The classes a forest's vote columns are for, lowest first: those of the forest's leaves, of
// the test series, and each of `labels` (a labels file's words name every class the forest was
// grown on).
std::vector<int32_t> vote_classes(const ForestModel& forest, const std::vector<Series>& test,
                                  const std::vector<std::string>& labels);

// The header line; no vote columns for none.
std::string predictions_header(const std::vector<int32_t>& vote_classes, const std::vector<std::string>& labels);

// One series' row. `tree_classes` are the classes each tree gives it (none for a tree file):
// the share of them of each vote class, as the shortest decimal that reads back as that double
// (1/3 is 0.3333333333333333, a half 0.5).
std::string prediction_row(int32_t index, const std::string& label, int32_t true_class, int32_t predicted,
                           const std::vector<int32_t>& tree_classes, const std::vector<int32_t>& vote_classes,
                           const std::vector<std::string>& labels);

}  // namespace ardel
