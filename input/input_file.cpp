#include "input/input_file.h"

#include <filesystem>

#include "base/fatal.h"
#include "input/command_line.h"
#include "input/training_reader.h"

namespace ardel {

bool open_input_file(const std::string& name, std::ifstream& in) {
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) return false;
  in.open(name);
  return static_cast<bool>(in);
}

std::vector<Series> load_series(const std::string& name, const char* what, const char* count,
                                const char* classes) {
  const int32_t series_count = read_integer(count);
  const int32_t class_count = read_integer(classes);
  for (const std::string& problem : {below_one("N", series_count), below_one("C", class_count)})
    if (!problem.empty()) fatal(problem);
  std::ifstream in;
  if (!open_input_file(name, in))
    fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n");
  ReadResult read = read_training_file(in, series_count, class_count, name, what);
  if (!read.error.empty()) fatal(read.error);
  return std::move(read.series);
}

}  // namespace ardel
