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

TEST(TrainingReader, LabelsThatCMakesOneClassAreNamed) {
  const struct {
    std::string file;
    int32_t classes;
    std::string note;
  } cases[] = {
      {"0 1 2\n1 1 2\n2 1 2\n", 2, "the labels 0 and 2 share class 0 with C = 2"},
      {"0 1 2\n1 1 2\n2 1 2\n", 3, ""},
      // One number however written is one label; the first writing names it.
      {"1 1 2\n1.0 1 2\n2 1 2\n1e0 1 2\n", 2, ""},
      {"2.5 1 2\n2 1 2\n", 5, "the labels 2 and 2.5 share class 2 with C = 5"},
      // Negative labels are class 0; labels 1 to C keep apart (C is class 0).
      {"-1 1 2\n1 1 2\n", 2, ""},
      {"-1 1 2\n0 1 2\n", 2, "the labels -1 and 0 share class 0 with C = 2"},
      {"1 1 2\n2 1 2\n3 1 2\n", 3, ""},
      {"5 1 2\n4 1 2\n3 1 2\n2 1 2\n1 1 2\n0 1 2\n", 2,
       "the labels 0, 2 and 4 share class 0, the labels 1, 3 and 5 share class 1, with C = 2"},
      {"0,1,2\n2,1,2\n", 2, "the labels 0 and 2 share class 0 with C = 2"},
      // Word labels are classes by their position in the list.
      {"@classLabel true a b c\n@data\n1,2:a\n1,2:c\n", 3, ""},
  };
  for (const auto& c : cases) {
    const ReadResult r = read(c.file, kEverySeries, c.classes);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(shared_classes_note(r, c.classes), c.note) << c.file;
  }
}

TEST(TrainingReader, ReportsTheFirstBadLine) {
  const ReadResult r = read("1 1 2\n1 2 3\n1 2 x\n1 a\n", 4, 2);
  EXPECT_EQ(r.error, "ERROR : bad training file t.txt, line 3: value 2 \"x\" is not a number\n");
}

}  // namespace
}  // namespace ardel
