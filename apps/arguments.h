#pragma once

#include <cstdint>
#include <string>

namespace ardel {

// The C library's atoi rule: leading white space, an optional sign, decimal digits; reading
// stops at the first other character ("25x" is 25, "x" is 0). Values beyond the 32-bit range
// saturate instead of being undefined.
int32_t read_integer(const char* text);

struct Arguments {
  std::string train_file;
  int32_t series_count = 0;  // N
  int32_t class_count = 0;   // C
  bool has_max_length = false, has_min_length = false, has_step = false;
  int32_t max_length = 0, min_length = 0, step = 0;
  int32_t threads = 1;  // --threads=N, anywhere on the line; 0 asks for every core
};

// Reads the command line; returns the one error message, empty when the arguments can run.
// "--threads=N" may stand anywhere and is not counted among the positional arguments.
std::string read_arguments(int argc, const char* const* argv, Arguments& arguments);

}  // namespace ardel
