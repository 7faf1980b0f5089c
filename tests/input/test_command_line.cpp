#include <gtest/gtest.h>

#include "input/command_line.h"

namespace ardel {
namespace {

TEST(Arguments, IntegersFollowTheAtoiRule) {
  const std::pair<const char*, int32_t> cases[] = {
      {"25", 25}, {"25x", 25}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"x", 0}, {"", 0},
      {"3.9", 3}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, value] : cases) EXPECT_EQ(read_integer(text), value) << text;
}

TEST(Arguments, OptionalArgumentsArePositional) {
  const char* only_max[] = {"p", "f", "10", "2", "30"};
  Arguments a;
  EXPECT_EQ(read_arguments(5, only_max, a), "");
  EXPECT_TRUE(a.has_max_length);
  EXPECT_FALSE(a.has_min_length);
  EXPECT_EQ(a.max_length, 30);
  const char* all[] = {"p", "f", "10", "2", "30", "5", "1", "extra"};
  Arguments b;
  EXPECT_EQ(read_arguments(8, all, b), "");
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
  EXPECT_EQ(read_arguments(7, line, a), "");
  EXPECT_EQ(a.threads, 0);  // the last one holds
  EXPECT_EQ(a.train_file, "f");
  EXPECT_EQ(a.max_length, 30);
  const char* short_line[] = {"p", "f", "10", "--threads=2"};
  Arguments b;
  EXPECT_EQ(read_arguments(4, short_line, b).rfind("ERROR!!! usage:", 0), 0u);
}

}  // namespace
}  // namespace ardel
