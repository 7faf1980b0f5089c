/*
 * Opens input files and loads the series of a run. load_series parses and checks both counts
 * first, then opens the file through open_input_file and passes the stream to read_training_file;
 * a failure at any of these checks ends the program through fatal.
 */
#include "core/input_file.h"

#include <filesystem>

#include "core/command_line.h"
#include "core/fatal.h"
#include "core/run_parameters.h"
#include "core/training_reader.h"

namespace ardel {

bool open_input_file(const std::string& name, std::ifstream& in) {
  // The error_code overload reports trouble instead of throwing: a name that cannot be examined
  // gives false here and goes on to the open below.
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) return false;
  in.open(name);
  return static_cast<bool>(in);
}

std::vector<Series> load_series(const std::string& name, const char* what, const char* count,
                                const char* classes) {
  const int32_t series_count = read_integer(count);
  const int32_t class_count = read_integer(classes);
  if (series_count < 1) fatal("ERROR!!! N must be at least 1, not " + std::to_string(series_count) + "\n");
  if (class_count < 1) fatal("ERROR!!! C must be at least 1, not " + std::to_string(class_count) + "\n");
  std::ifstream in;
  if (!open_input_file(name, in))
    fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n");
  RunParameters lengths;
  ReadResult read = read_training_file(in, series_count, class_count, name, lengths, what);
  if (!read.error.empty()) fatal(read.error);
  return std::move(read.series);
}

}  // namespace ardel
