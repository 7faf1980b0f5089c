#include "apps/arguments.h"

#include <limits>

namespace ardel {

int32_t read_integer(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

namespace {

std::string below_one(const char* name, int32_t value) {
  return std::string("ERROR!!! ") + name + " must be at least 1, not " + std::to_string(value) +
         "\n";
}

}  // namespace

std::string read_arguments(int argc, const char* const* argv, Arguments& arguments) {
  if (argc < 4) return "ERROR!!! usage: ardel_shapelet.exe train_file N C maxln minln stepsize\n";
  arguments.train_file = argv[1];
  arguments.series_count = read_integer(argv[2]);
  arguments.class_count = read_integer(argv[3]);
  if (arguments.series_count < 1) return below_one("N", arguments.series_count);
  if (arguments.class_count < 1) return below_one("C", arguments.class_count);
  if (argc > 4) {
    arguments.has_max_length = true;
    arguments.max_length = read_integer(argv[4]);
  }
  if (argc > 5) {
    arguments.has_min_length = true;
    arguments.min_length = read_integer(argv[5]);
    if (arguments.min_length < 1) return below_one("minln", arguments.min_length);
  }
  if (argc > 6) {
    arguments.has_step = true;
    arguments.step = read_integer(argv[6]);
    if (arguments.step < 1) return below_one("stepsize", arguments.step);
  }
  return {};
}

}  // namespace ardel
