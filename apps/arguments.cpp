/*
 * Turns the words of a command line into an Arguments. read_arguments first takes out the
 * --threads words, then reads what is left by position, and stops at the first problem by
 * returning its message. Positional numbers go through the lenient read_integer, the thread count
 * through the strict read_count.
 */
#include "apps/arguments.h"

#include <limits>
#include <string_view>
#include <vector>

#include "core/fatal.h"

namespace ardel {

int32_t read_integer(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // One above the largest int32_t, so that the smallest one stays reachable: "-3000000000" is held
  // at 2147483648 and negated to -2147483648. Clamping after each digit also keeps the int64_t
  // from overflowing on long input.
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

// A whole non-negative decimal number that fits 32 bits, or -1.
int32_t read_count(std::string_view text) {
  // Nine digits reach at most 999999999, so the int32_t below cannot overflow.
  if (text.empty() || text.size() > 9) return -1;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string read_arguments(int argc, const char* const* all, Arguments& arguments) {
  constexpr std::string_view kThreads = "--threads=";
  std::vector<const char*> positional;
  for (int k = 0; k < argc; ++k) {
    const std::string_view word = all[k];
    // Word 0 is the program's name and stays positional whatever it looks like.
    if (k > 0 && word.substr(0, kThreads.size()) == kThreads) {
      const int32_t threads = read_count(word.substr(kThreads.size()));
      if (threads < 0)
        return "ERROR!!! --threads must be a whole number of at least 0, not \"" +
               printable_name(word.substr(kThreads.size())) + "\"\n";
      arguments.threads = threads;
    } else {
      positional.push_back(all[k]);
    }
  }
  // From here argc and argv mean the positional words only, with the program's name still at index
  // 0.
  argc = static_cast<int>(positional.size());
  const char* const* argv = positional.data();
  if (argc < 4) return "ERROR!!! usage: ardel_shapelet.exe train_file N C maxln minln stepsize\n";
  arguments.train_file = argv[1];
  arguments.series_count = read_integer(argv[2]);
  arguments.class_count = read_integer(argv[3]);
  // A word without leading digits reads as 0, so "x" for N is refused here too.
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
