#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "series/shapelet_distance.h"

namespace ardel {

// The C library's atoi rule: leading white space, an optional sign, decimal digits; reading
// stops at the first other character ("25x" is 25, "x" is 0). Values beyond the 32-bit range
// saturate instead of being undefined.
int32_t read_integer(const char* text);

// The error for a positional argument (named as the usage line names it) in which no digit
// starts the number, after the white space and the sign ("-h", "x", ""); empty when one does.
// read_integer would take such a word for 0 and the run would go on with it.
std::string not_a_number(const char* name, const char* text);

// not_a_number of N, else of C, for the programs that read test files: empty when both are
// numbers.
std::string counts_not_numbers(const char* count, const char* classes);

// The error for a count (N, C, minln, stepsize) below 1, naming it; empty for 1 and more.
std::string below_one(const char* name, int32_t value);

// More threads than this are refused: beyond it a thread costs more than it brings.
constexpr int32_t kMaxThreads = 1024;

struct Arguments {
  std::string train_file;
  int32_t series_count = 0;  // N
  int32_t class_count = 0;   // C
  bool has_max_length = false, has_min_length = false, has_step = false;
  int32_t max_length = 0, min_length = 0, step = 0;
  int32_t threads = 0;  // --threads=N, anywhere on the line; 0 (the default) is every core
  int32_t max_depth = -1;  // --max-depth=D, anywhere on the line; -1 (the default) is no limit
  // --distance=normalised, raw or both, anywhere on the line: every candidate by that distance,
  // or by each (both_distances).
  ShapeletDistance distance = ShapeletDistance::normalised;
  bool both_distances = false;
};

// The deepest --max-depth: node numbers of a tree of this depth still fit 64 bits.
constexpr int32_t kDeepestLimit = 62;

// What read_arguments returns for a line of fewer than three arguments (scripts read it as it
// is, the old program name included).
inline constexpr std::string_view kTooFewArguments =
    "ERROR!!! usage: ardel_shapelet.exe train_file N C maxln minln stepsize\n";

// Whether a message of read_arguments is about the shape of the line (too few arguments, too
// many, an unknown option), which the program's usage answers.
bool is_usage_error(std::string_view problem);

// The error for a positional argument past the last one a program takes, named `last`.
std::string unexpected_argument(const char* word, const char* last);

// Reads a learner's command line; returns the one error message, empty when the arguments can
// run. "--threads=N", "--max-depth=D" and "--distance=W" may stand anywhere and are not counted
// among the positional arguments; any other word that starts with "--" is an error naming it,
// and so is a positional argument past stepsize.
std::string read_arguments(int argc, const char* const* argv, Arguments& arguments);

// Whether "--help" (or "-h") stands anywhere on the line after the program name.
bool asks_for_help(int argc, const char* const* argv);

// The error for the first word after the program name that starts with "--" and is not
// "--help"; empty when there is none. For the programs whose other options were taken out of
// the line before (see take_option): `known` names them all for the message.
std::string unknown_option(int argc, const char* const* argv, std::string_view known = "--help");

// The words of a command line (the program's name first) without "<name><value>" (such as
// "--explain=" and K), anywhere after the name: whether it stood there, and its value (the
// last one's).
bool take_option(int argc, const char* const* argv, std::string_view name, std::vector<const char*>& rest,
                 std::string& value);

// K of "--explain=K" for a file's first N series: a whole number from 1 to N; the error line,
// empty when it is one.
std::string series_number_problem(const std::string& text, int32_t count, int32_t& number);

// The command line of a program of the four positional arguments tree_file, a file of series,
// N and C, its own options taken out of it before (`known` naming them all, as for
// unknown_option): ends the program with one line for an unknown option, fewer positional
// arguments (`usage`) or more, each after the usage lines of `help` on standard error (see
// say_usage), or for N or C that is no number.
void check_tree_and_series_arguments(int argc, const char* const* argv, std::string_view help,
                                     std::string_view usage, std::string_view known = "--help");

// Whether a word of the command line is an option ("--" first).
bool is_option(std::string_view word);
// The message for an option `word` that is not one of `known` (their names, as text). When
// `known` names an option "<word>=..." and `next`, the word after it, is no option, the message
// asks whether "<word>=<next>" was meant: the option with a blank for its '='.
std::string unknown(std::string_view word, std::string_view known, const char* next = nullptr);

// The help lines of the arguments every learner takes, train_file to minln (stepsize and its
// default differ between programs).
std::string series_arguments_help();

// A learner's usage line, optional arguments in brackets, and a line break.
std::string learner_usage(std::string_view program);

// What "--help" prints for a learner: its usage, the arguments with their defaults, the options.
std::string learner_help(std::string_view program, std::string_view search);

}  // namespace ardel
