#include <gtest/gtest.h>

#include <sstream>

#include "input/training_reader.h"

namespace ardel {
namespace {

ReadResult read(const std::string& text, int32_t count, int32_t classes) {
  std::istringstream in(text);
  return read_training_file(in, count, classes, "t.txt");
}

TEST(TrainingReader, ReadsTheFirstNLinesWithTheirLengths) {
  const ReadResult r = read("1 0.5 1.5 2.5 \t \n2\t1 2 3 4 5\r\n3 1 2\nnot read\n", 3, 2);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.series.size(), 3u);
  EXPECT_EQ(r.series[0].values, (std::vector<double>{0.5, 1.5, 2.5}));
  EXPECT_EQ(r.series[0].label_class, 1);
  EXPECT_EQ(r.series[1].length, 5);
  EXPECT_EQ(r.series[1].label_class, 0);
  EXPECT_EQ(r.series[2].label_class, 1);
  EXPECT_EQ(r.series[2].index, 2);
  EXPECT_EQ(length_range(r.series).longest, 5);
  EXPECT_EQ(length_range(r.series).shortest, 2);
}

TEST(TrainingReader, LastLineNeedsNoLineFeed) {
  const ReadResult r = read("1 1 2\n0 3 4 5", 2, 2);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.series[1].values, (std::vector<double>{3, 4, 5}));
}

TEST(TrainingReader, LongLinesHaveNoLimit) {
  std::string line = "1";
  for (int k = 0; k < 20000; ++k) line += " 0.123456789012345";
  const ReadResult r = read(line, 1, 2);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.series[0].length, 20000);
}

TEST(TrainingReader, ReportsTheFirstBadLine) {
  const ReadResult r = read("1 1 2\n1 2 3\n1 2 x\n1 a\n", 4, 2);
  EXPECT_EQ(r.error, "ERROR : bad training file t.txt, line 3: value 2 \"x\" is not a number\n");
}

}  // namespace
}  // namespace ardel
