// libFuzzer target for the argument handling and the training-file reader. The first input
// line holds the command-line words after the program name; the rest is the training file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "input/command_line.h"
#include "input/training_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = input.find('\n');
  const std::string first = input.substr(0, line_end);
  const std::string file = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);

  std::vector<std::string> words{"ardel_shapelet"};
  std::istringstream split(first);
  for (std::string w; split >> w;) words.push_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  ardel::Arguments arguments;
  const std::string problem =
      ardel::read_arguments(static_cast<int>(argv.size()), argv.data(), arguments);
  if (!problem.empty()) return 0;

  // The reader reads no more lines than the file has, so N need not be capped for memory.
  std::istringstream in(file);
  const ardel::ReadResult result =
      ardel::read_training_file(in, arguments.series_count, arguments.class_count, arguments.train_file);
  if (result.error.empty()) {
    for (size_t k = 0; k < result.series.size(); ++k) {
      const ardel::Series& s = result.series[k];
      if (s.length < 1 || s.label_class < 0 || s.label_class >= arguments.class_count) __builtin_trap();
      if (s.index != static_cast<int32_t>(k) || s.length != static_cast<int32_t>(s.values.size()))
        __builtin_trap();
    }
    if (static_cast<int32_t>(result.series.size()) != arguments.series_count) __builtin_trap();
  }
  return 0;
}
