/*
 * Holds parse_number to its three statuses: plain decimal and exponent text is ok, text too small
 * for a double included, which reads as 0; other text, the empty field too, is not_a_number; a
 * magnitude beyond double's range is overflow.
 */
#include <gtest/gtest.h>

#include "input/number_parse.h"

namespace ardel {
namespace {

TEST(NumberParse, StreamNotationsAreRead) {
  const std::pair<const char*, double> cases[] = {
      {"1", 1.0},        {"-1", -1.0},       {"+2.5", 2.5},    {"2.0", 2.0},
      {"1.0000000e+00", 1.0}, {".5", 0.5},   {"5.", 5.0},      {"-3.25e-01", -0.325},
      {"7E2", 700.0},    {"0.1", 0.1},       {"1e-400", 0.0},  {"-0", -0.0},
      {"123456789012345678901234567890", 1.2345678901234568e29}};
  for (const auto& [text, expected] : cases) {
    // No case expects -99, so a call that returns ok without storing a number fails the value
    // check.
    double value = -99.0;
    EXPECT_EQ(parse_number(text, value), NumberStatus::ok) << text;
    // This compares with ==, under which -0.0 equals 0.0.
    EXPECT_EQ(value, expected) << text;
  }
}

TEST(NumberParse, OtherFieldsAreRefused) {
  for (const char* text : {"nan", "inf", "-inf", "infinity", "0x1p3", "0x10", "1,5", "-", "+",
                           ".", "e5", "1e", "1e+", "1.5.2", "--1", "+-1", "1x", "", "1 2", "٣"}) {
    double value = 0.0;
    EXPECT_EQ(parse_number(text, value), NumberStatus::not_a_number) << text;
  }
}

TEST(NumberParse, TooLargeIsOverflow) {
  for (const char* text : {"1e400", "-1e309", "1797693134862315807937289714053e300"}) {
    double value = 0.0;
    EXPECT_EQ(parse_number(text, value), NumberStatus::overflow) << text;
  }
}

}  // namespace
}  // namespace ardel
