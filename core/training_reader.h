#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_parameters.h"
#include "core/series.h"

namespace ardel {

struct ReadResult {
  std::vector<Series> series;
  std::string error;  // one message line; empty when the first N lines were read
};

// Reads the first `count` lines of a training file: a label, then the values, separated by
// blanks, tabs or carriage returns. Raises longest_length and lowers shortest_length of
// `parameters` to the lengths read. Lines after the first `count` are not looked at.
// `file_name` only names the file in the error message.
ReadResult read_training_file(std::istream& in, int32_t count, int32_t class_count,
                              std::string_view file_name, RunParameters& parameters);

}  // namespace ardel
