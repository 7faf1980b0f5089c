/*
 * Turns a program's command-line words into numbers, options and error texts. Most checks return a
 * message that is empty when nothing is wrong, so a caller can stop at the first one that is not;
 * check_tree_and_series_arguments instead ends the program itself. read_arguments makes two
 * passes: it takes the options out of the line wherever they stand, then reads the remaining words
 * by position. Positional numbers follow the lenient atoi rule, option values a strict one in
 * which each character must be a digit. Some messages are recognised again later by their opening
 * words, so their wording is part of the contract.
 */
#include "input/command_line.h"

#include <optional>

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "series/length_grid.h"

namespace ardel {

namespace {

// Where the digits of a number by the atoi rule begin: past the white space and the sign.
const char* digits_of(const char* text, bool& negative) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  negative = false;
  // The sign is compared before the pointer moves on: "-5" sets negative and leaves p at '5'. One
  // sign at most is skipped, so "--5" leaves p at the second '-', which is no digit.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  return p;
}

}  // namespace

int32_t read_integer(const char* text) {
  bool negative = false;
  const char* p = digits_of(text, negative);
  int64_t value = 0;
  // One more than the largest 32-bit value, because the smallest is -2147483648: its digits must
  // survive until the sign is applied.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping at each digit keeps value * 10 well inside 64 bits however long the number is.
    // "3000000000" stops at 2147483648, which becomes 2147483647 below, or -2147483648 with a
    // minus sign.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string not_a_number(const char* name, const char* text) {
  bool negative = false;
  const char* digits = digits_of(text, negative);
  // Looks for the digits through digits_of, as read_integer does, so the two agree on where a
  // number starts. One digit is enough: "25x" passes here and is read as 25.
  if (*digits >= '0' && *digits <= '9') return {};
  return std::string("ERROR!!! ") + name + " must be a number, not \"" + printable_name(text) + "\"\n";
}

std::string counts_not_numbers(const char* count, const char* classes) {
  std::string problem = not_a_number("N", count);
  return problem.empty() ? not_a_number("C", classes) : problem;
}

std::string below_one(const char* name, int32_t value) {
  if (value >= 1) return {};
  return std::string("ERROR!!! ") + name + " must be at least 1, not " + std::to_string(value) + "\n";
}

namespace {

constexpr std::string_view kThreads = "--threads=";
constexpr std::string_view kMaxDepth = "--max-depth=";
constexpr std::string_view kDistance = "--distance=";
constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";
// Shared by unexpected_argument, which writes it, and is_usage_error, which looks for it.
constexpr std::string_view kUnexpected = "ERROR!!! unexpected argument ";

// A whole non-negative decimal number that fits 32 bits, or -1.
int32_t read_count(std::string_view text) {
  // Nine digits reach 999999999 at most, so the sum below cannot overflow. The limit counts
  // characters, not magnitude: "0000000008" is refused for its length. -1 can mean failure because
  // no sign is accepted.
  if (text.empty() || text.size() > 9) return -1;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// A single dash is not enough: "-5" stays a positional argument, and as N it is then refused by
// below_one. A bare "--" does count as an option.
bool is_option(std::string_view word) { return word.substr(0, 2) == "--"; }

// Splits the line in two: words starting with `name` give up their value, the others go to `rest`
// in their order. `rest` holds the pointers of argv, not copies, so it is valid no longer than
// they are. `value` is untouched when the option is absent, and empty when nothing follows `name`;
// the return value tells these apart.
bool take_option(int argc, const char* const* argv, std::string_view name, std::vector<const char*>& rest,
                 std::string& value) {
  bool given = false;
  rest.clear();
  for (int k = 0; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (k > 0 && word.substr(0, name.size()) == name) {
      given = true;
      value = std::string(word.substr(name.size()));
    } else {
      rest.push_back(argv[k]);
    }
  }
  return given;
}

std::string series_number_problem(const std::string& text, int32_t count, int32_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end test refuses trailing characters such as "3x". The error test comes before the range
  // test because a failed conversion leaves `number` as the caller had it. With a count below 1
  // the upper bound is still 1.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1 ||
      number > std::max(1, count))
    return "ERROR!!! --explain must be a whole number from 1 to N (" + std::to_string(count) + "), not \"" +
           printable_name(text) + "\"\n";
  return {};
}

namespace {

// Whether `known` (options' names, as text) names an option "<word>=...".
bool names_value_option(std::string_view known, std::string_view word) {
  const std::string named = std::string(word) + "=";
  // A match counts only at the start of a name, at the beginning of the text or after a blank.
  // "depth" would be found inside "--max-depth=D", but the '-' before it rules it out, and the
  // search goes on one character further.
  for (size_t at = known.find(named); at != std::string_view::npos; at = known.find(named, at + 1))
    if (at == 0 || known[at - 1] == ' ') return true;
  return false;
}

}  // namespace

std::string unknown(std::string_view word, std::string_view known, const char* next) {
  std::string message = "ERROR!!! unknown option \"" + printable_name(word) + "\"";
  // For "--threads 8" the message adds "did you mean --threads=8?". Nothing is suggested when the
  // line ends there, when the next word is empty or when it is an option itself.
  if (next != nullptr && *next != '\0' && !is_option(next) && names_value_option(known, word))
    message += ": did you mean " + printable_name(word) + "=" + printable_name(next) + "?";
  return message + " (the options are " + std::string(known) + ")\n";
}

bool asks_for_help(int argc, const char* const* argv) {
  for (int k = 1; k < argc; ++k)
    if (argv[k] == kHelp || argv[k] == kShortHelp) return true;
  return false;
}

std::string unknown_option(int argc, const char* const* argv, std::string_view known) {
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (is_option(word) && word != kHelp) return unknown(word, known, k + 1 < argc ? argv[k + 1] : nullptr);
  }
  return {};
}

bool is_usage_error(std::string_view problem) {
  // 24 is the length of "ERROR!!! unknown option " with its last blank, the text that unknown()
  // starts with. Changing that wording means changing both the literal and the count.
  return problem == kTooFewArguments || problem.substr(0, 24) == "ERROR!!! unknown option " ||
         problem.substr(0, kUnexpected.size()) == kUnexpected;
}

std::string unexpected_argument(const char* word, const char* last) {
  return std::string(kUnexpected) + "\"" + printable_name(word) + "\" after " + last + "\n";
}

void check_tree_and_series_arguments(int argc, const char* const* argv, std::string_view help,
                                     std::string_view usage, std::string_view known) {
  // Options are checked before the arguments are counted, so a mistyped option is named instead of
  // being taken for a positional argument.
  if (const std::string problem = unknown_option(argc, argv, known); !problem.empty()) {
    say_usage(help);
    fatal(problem);
  }
  // Five words are the program name and the four arguments. The reads of argv[5], argv[3] and
  // argv[4] below rely on these counts and on fatal not returning.
  if (argc < 5) {
    say_usage(help);
    fatal(usage, Reason::said);
  }
  if (argc > 5) {
    say_usage(help);
    fatal(unexpected_argument(argv[5], "C"));
  }
  if (const std::string problem = counts_not_numbers(argv[3], argv[4]); !problem.empty()) fatal(problem);
}

// Fields are written as the words are read, so after an error `arguments` may be partly filled. A
// repeated option overwrites the earlier one. Errors in options are reported before those in
// positional arguments, wherever they stand on the line.
std::string read_arguments(int argc, const char* const* all, Arguments& arguments) {
  std::vector<const char*> positional;
  for (int k = 0; k < argc; ++k) {
    const std::string_view word = all[k];
    if (k > 0 && word.substr(0, kThreads.size()) == kThreads) {
      const int32_t threads = read_count(word.substr(kThreads.size()));
      if (threads < 0)
        return "ERROR!!! --threads must be a whole number of at least 0, not \"" +
               printable_name(word.substr(kThreads.size())) + "\"\n";
      if (threads > kMaxThreads)
        return "ERROR!!! --threads must be at most " + std::to_string(kMaxThreads) + ", not " +
               std::to_string(threads) + "\n";
      arguments.threads = threads;
    } else if (k > 0 && word.substr(0, kMaxDepth.size()) == kMaxDepth) {
      const int32_t depth = read_count(word.substr(kMaxDepth.size()));
      if (depth < 0 || depth > kDeepestLimit)
        return "ERROR!!! --max-depth must be a whole number from 0 to " + std::to_string(kDeepestLimit) +
               ", not \"" + printable_name(word.substr(kMaxDepth.size())) + "\"\n";
      arguments.max_depth = depth;
    } else if (k > 0 && word.substr(0, kDistance.size()) == kDistance) {
      const std::string_view name = word.substr(kDistance.size());
      const std::optional<ShapeletDistance> distance = distance_of_name(name);
      if (!distance && name != "both")
        return "ERROR!!! --distance must be normalised, raw or both, not \"" + printable_name(name) + "\"\n";
      // No distance found means the name is "both", the one other word let through above. Both
      // fields are set each time, so "--distance=both --distance=raw" ends as raw alone.
      arguments.both_distances = !distance;
      arguments.distance = distance.value_or(ShapeletDistance::normalised);
    } else if (k > 0 && is_option(word)) {
      return unknown(word, "--threads=T, --max-depth=D, --distance=W and --help", k + 1 < argc ? all[k + 1] : nullptr);
    } else {
      positional.push_back(all[k]);
    }
  }
  // From here argc and argv mean the line without its options. The program name is still word 0,
  // so three arguments make argc 4 and stepsize is argv[6].
  argc = static_cast<int>(positional.size());
  const char* const* argv = positional.data();
  if (argc < 4) return std::string(kTooFewArguments);
  if (argc > 7) return unexpected_argument(argv[7], "stepsize");
  arguments.train_file = argv[1];
  // In the usage line's order, each checked before the next is read: a word must not run as 0.
  struct Number {
    const char* name;
    int32_t* value;
    bool* given;  // null for the required ones
    bool at_least_one;
  };
  // The order is that of the positions: argv[k] belongs to numbers[k - 2]. maxln has no lower
  // bound here, so 0 and negative values pass.
  const Number numbers[] = {{"N", &arguments.series_count, nullptr, true},
                            {"C", &arguments.class_count, nullptr, true},
                            {"maxln", &arguments.max_length, &arguments.has_max_length, false},
                            {"minln", &arguments.min_length, &arguments.has_min_length, true},
                            {"stepsize", &arguments.step, &arguments.has_step, true}};
  // Stops at the last word given. For "file 10 2 50" argc is 5, so N, C and maxln are read, while
  // minln and stepsize keep their has_ flags false.
  for (int k = 2; k < std::min(argc, 7); ++k) {
    const Number& number = numbers[k - 2];
    if (std::string problem = not_a_number(number.name, argv[k]); !problem.empty()) return problem;
    *number.value = read_integer(argv[k]);
    if (number.given != nullptr) *number.given = true;
    if (number.at_least_one && *number.value < 1) return below_one(number.name, *number.value);
  }
  return {};
}

std::string series_arguments_help() {
  return "  train_file   training file: one series per line, a class label, then the values\n"
         "  N            number of series to read (the first N lines)\n"
         "  C            number of classes: labels are taken modulo C\n"
         "  maxln        longest shapelet length tried (default: the longest series)\n"
         "  minln        shortest shapelet length tried (default: " +
         std::to_string(kDefaultMinLength) + ")\n";
}

std::string learner_usage(std::string_view program) {
  return "usage: " + std::string(program) +
         " train_file N C [maxln [minln [stepsize]]] [--threads=T] [--max-depth=D] [--distance=W]\n";
}

// The defaults and the thread limit are printed from their constants, so the text follows when
// those change.
std::string learner_help(std::string_view program, std::string_view search) {
  return learner_usage(program) + "\n" +
         "Learns a shapelet decision tree from the first N series of train_file (" +
         std::string(search) + ") and writes it to train_file_tree.\n\n" + series_arguments_help() +
         "  stepsize     step between shapelet lengths (default: " + std::to_string(kDefaultStep) + ")\n\n"
         "options:\n"
         "  --threads=T  search each node with T threads (default and 0: every core; at most " +
         std::to_string(kMaxThreads) + ")\n"
         "  --max-depth=D  no leaf deeper than D (the root's depth is 0; default: no limit)\n"
         "  --distance=W   how a shapelet meets a window: normalised (the z-normalised distance, shapes\n"
         "               alone; the default), raw (the Euclidean distance of the values as they are,\n"
         "               levels and amplitudes counting) or both (every candidate by each)\n"
         "  --help, -h   print this text and exit\n";
}

}  // namespace ardel
