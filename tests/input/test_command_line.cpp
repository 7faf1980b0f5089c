/*
 * Pins the texts and values by which the command line is read, each call being given a small argv
 * built by hand. The readers report through a returned string, where an empty one means success
 * and anything else is the whole message, line feed included. The number checks on single words
 * come first, then read_arguments on whole lines, which fills an Arguments and applies the same
 * checks argument by argument. Options are taken out before positions are counted, so the later
 * tests mix them in freely. When a line has several faults, the expected message settles which one
 * is told.
 */
#include <gtest/gtest.h>

#include "input/command_line.h"

namespace ardel {
namespace {

TEST(Arguments, IntegersFollowTheAtoiRule) {
  // Values beyond int32_t stop at its limits: 99999999999 reads as 2147483647. The lowest value is
  // written as a subtraction because 2147483648 alone does not fit an int.
  const std::pair<const char*, int32_t> cases[] = {
      {"25", 25}, {"25x", 25}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"x", 0}, {"", 0},
      {"3.9", 3}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(read_integer(text), value) << text;
}

TEST(Arguments, AWordWhereANumberBelongsIsRefusedNamingIt) {
  // A digit must start the number, after the white space and the sign; what follows it is
  // left to the atoi rule.
  const std::pair<const char*, bool> words[] = {
      {"25x", true}, {" \t+7", true}, {"-3", true}, {"3.9", true}, {"0x10", true},
      {"-h", false}, {"x25", false}, {"", false}, {"-", false}, {" +", false}, {".5", false}, {"- 4", false}};
  // The flag is true for a word that passes, which is when the message is empty.
  for (const auto& [text, number] : words)
    EXPECT_EQ(not_a_number("maxln", text).empty(), number) << text;
  EXPECT_EQ(not_a_number("maxln", "-h"), "ERROR!!! maxln must be a number, not \"-h\"\n");
  EXPECT_EQ(counts_not_numbers("4", "two"), "ERROR!!! C must be a number, not \"two\"\n");
  // Both words are bad here and only N is named, since it is checked first.
  EXPECT_EQ(counts_not_numbers("x", "y"), "ERROR!!! N must be a number, not \"x\"\n");
  // Trailing letters and leading blanks pass this check: "4x" and " 2" both have a digit where the
  // number starts.
  EXPECT_EQ(counts_not_numbers("4x", " 2"), "");

  // Each argument in the usage line's order, a word named before a later count below 1.
  const std::pair<std::vector<const char*>, std::string> lines[] = {
      {{"p", "f", "four", "2"}, "ERROR!!! N must be a number, not \"four\"\n"},
      {{"p", "f", "4", "C"}, "ERROR!!! C must be a number, not \"C\"\n"},
      {{"p", "f", "4", "2", "-h"}, "ERROR!!! maxln must be a number, not \"-h\"\n"},
      {{"p", "f", "4", "2", "30", "ten"}, "ERROR!!! minln must be a number, not \"ten\"\n"},
      {{"p", "f", "4", "2", "30", "10", ""}, "ERROR!!! stepsize must be a number, not \"\"\n"},
      {{"p", "f", "4", "2", "x", "0"}, "ERROR!!! maxln must be a number, not \"x\"\n"},
      {{"p", "f", "0", "two"}, "ERROR!!! N must be at least 1, not 0\n"},
      {{"p", "f", "4", "2", "30", "10", "1", "extra"}, "ERROR!!! unexpected argument \"extra\" after stepsize\n"},
  };
  // Each argument is checked in full before the next one is looked at. With "0" and "two" the
  // range of N is told and the word for C is not reached; with "x" and "0" the word for maxln
  // comes before the zero for minln.
  for (const auto& [line, message] : lines) {
    Arguments a;
    // Unlike the argv of main, this array has no null pointer at its end, so the count is the only
    // bound on what may be read.
    EXPECT_EQ(read_arguments(static_cast<int>(line.size()), line.data(), a), message) << message;
  }
}

TEST(Arguments, ShortHelpIsHelp) {
  const char* line[] = {"p", "f", "50", "2", "-h"};
  EXPECT_TRUE(asks_for_help(5, line));
  // Same place and same leading minus as "-h": a negative number there must not be taken for a
  // request for help.
  const char* plain[] = {"p", "f", "50", "2", "-3"};
  EXPECT_FALSE(asks_for_help(5, plain));
}

TEST(Arguments, OptionalArgumentsArePositional) {
  const char* only_max[] = {"p", "f", "10", "2", "30"};
  Arguments a;
  // The count includes the program's name, so 5 means four positional arguments, the last of them
  // maxln.
  EXPECT_EQ(read_arguments(5, only_max, a), "");
  EXPECT_TRUE(a.has_max_length);
  EXPECT_FALSE(a.has_min_length);
  EXPECT_EQ(a.max_length, 30);
  const char* all[] = {"p", "f", "10", "2", "30", "5", "1"};
  Arguments b;
  EXPECT_EQ(read_arguments(7, all, b), "");
  // The order on the line is maxln, then minln: 30 and 5 here.
  EXPECT_EQ(b.min_length, 5);
  EXPECT_EQ(b.step, 1);
  // maxln below minln stays legal: the root becomes a leaf.
  const char* crossed[] = {"p", "f", "10", "2", "3", "5"};
  Arguments c;
  EXPECT_EQ(read_arguments(6, crossed, c), "");
}

TEST(Arguments, ThreadsStandAnywhereAndAreNotPositional) {
  const char* line[] = {"p", "--threads=3", "f", "10", "2", "--threads=0", "30"};
  Arguments a;
  // The count of 7 includes both options. Without them the line is p f 10 2 30, so 30 is maxln
  // although it stands at index 6.
  EXPECT_EQ(read_arguments(7, line, a), "");
  EXPECT_EQ(a.threads, 0);  // the last one holds
  EXPECT_EQ(a.train_file, "f");
  EXPECT_EQ(a.max_length, 30);
  const char* short_line[] = {"p", "f", "10", "--threads=2"};
  Arguments b;
  // rfind with position 0 matches only at the start, so this tests the beginning of the message
  // and leaves the rest of the usage text free. The line has four words but C is absent once the
  // option is taken out.
  EXPECT_EQ(read_arguments(4, short_line, b).rfind("ERROR!!! usage:", 0), 0u);
}

// A word past stepsize is refused before any number is read, naming the first; options do not
// count. Both are usage errors.
TEST(Arguments, WordsPastStepsizeAreRefused) {
  // The second row has an N of 0, which would be refused by itself, yet the message names "a". The
  // last two rows have as many words as the first but pass, because one of them is an option.
  const std::pair<std::vector<const char*>, std::string> lines[] = {
      {{"p", "f", "4", "2", "30", "10", "1", "99"}, "ERROR!!! unexpected argument \"99\" after stepsize\n"},
      {{"p", "f", "0", "2", "30", "10", "1", "a", "b"}, "ERROR!!! unexpected argument \"a\" after stepsize\n"},
      {{"p", "f", "4", "2", "30", "10", "1", "--threads=2"}, ""},
      {{"p", "--max-depth=1", "f", "4", "2", "30", "10", "1"}, ""},
  };
  for (const auto& [line, message] : lines) {
    Arguments a;
    const std::string problem = read_arguments(static_cast<int>(line.size()), line.data(), a);
    EXPECT_EQ(problem, message);
    // The kind of error is told from the message text alone, and an empty message is no usage
    // error.
    EXPECT_EQ(is_usage_error(problem), !message.empty()) << message;
  }
}

// An option that takes a value, given with a blank for its '=', is unknown, and the message
// says what was meant; other unknown words are told as before.
TEST(Arguments, AnOptionWithABlankForItsEqualsSignSaysWhatWasMeant) {
  const std::string options = " (the options are --threads=T, --max-depth=D, --distance=W and --help)\n";
  // The suggestion needs an option that takes a value and a following word that can be one. It is
  // left out when nothing follows, when another option follows, for the misspelt --thread, and for
  // --help, which takes no value.
  const std::pair<std::vector<const char*>, std::string> lines[] = {
      {{"p", "f", "4", "2", "--threads", "4"}, "ERROR!!! unknown option \"--threads\": did you mean --threads=4?" + options},
      {{"p", "--max-depth", "2", "f", "4", "2"},
       "ERROR!!! unknown option \"--max-depth\": did you mean --max-depth=2?" + options},
      {{"p", "f", "4", "2", "--threads"}, "ERROR!!! unknown option \"--threads\"" + options},
      {{"p", "f", "4", "2", "--threads", "--max-depth=2"}, "ERROR!!! unknown option \"--threads\"" + options},
      {{"p", "f", "4", "2", "--thread", "4"}, "ERROR!!! unknown option \"--thread\"" + options},
      {{"p", "f", "4", "2", "--help", "4"}, "ERROR!!! unknown option \"--help\"" + options},
  };
  for (const auto& [line, message] : lines) {
    Arguments a;
    EXPECT_EQ(read_arguments(static_cast<int>(line.size()), line.data(), a), message);
  }
  const char* explain[] = {"p", "tree", "test", "4", "2", "--explain", "3"};
  // The caller's list of options is quoted in the parentheses, so a command with other options
  // gets the same form of message.
  EXPECT_EQ(unknown_option(7, explain, "--explain=K and --help"),
            "ERROR!!! unknown option \"--explain\": did you mean --explain=3? (the options are --explain=K and --help)\n");
}

}  // namespace
}  // namespace ardel
