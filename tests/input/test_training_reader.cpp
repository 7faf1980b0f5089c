/*
 * Checks the reader of training files on texts held in memory, from plain rows of numbers to files
 * with an "@" header and several channels per case. Two helpers wrap read_training_file, one for
 * plain files with a chosen class count and one for files of two classes that may have channels.
 * The result carries either an error text or the series, so the tests look at the error first and
 * stop there if it is set. Many expected messages hold line, channel and value numbers, which
 * count from 1, while series indexes and classes count from 0.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "input/training_reader.h"

namespace ardel {
namespace {

// Parses the text as if it were a file called t.txt, the name that appears in the error messages.
// The arguments left out keep their defaults, which is why those messages say "training file".
ReadResult read(const std::string& text, int32_t count, int32_t classes) {
  std::istringstream in(text);
  return read_training_file(in, count, classes, "t.txt");
}

TEST(TrainingReader, ReadsTheFirstNLinesWithTheirLengths) {
  // The rows mix blanks and tabs, end in white space or a carriage return, and differ in length.
  // The fourth line would be an error, but with a count of 3 it is not reached.
  const ReadResult r = read("1 0.5 1.5 2.5 \t \n2\t1 2 3 4 5\r\n3 1 2\nnot read\n", 3, 2);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.series.size(), 3u);
  EXPECT_EQ(r.series[0].values, (std::vector<double>{0.5, 1.5, 2.5}));
  EXPECT_EQ(r.series[0].label_class, 1);
  EXPECT_EQ(r.series[1].length, 5);
  // The class is the label modulo C: with C = 2 the labels 1, 2 and 3 give classes 1, 0 and 1.
  EXPECT_EQ(r.series[1].label_class, 0);
  EXPECT_EQ(r.series[2].label_class, 1);
  EXPECT_EQ(r.series[2].index, 2);
  EXPECT_EQ(length_range(r.series).longest, 5);
  EXPECT_EQ(length_range(r.series).shortest, 2);
}

TEST(TrainingReader, LastLineNeedsNoLineFeed) {
  // The last row ends at the end of the text, and its final value 5 must not be lost.
  const ReadResult r = read("1 1 2\n0 3 4 5", 2, 2);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.series[1].values, (std::vector<double>{3, 4, 5}));
}

TEST(TrainingReader, LongLinesHaveNoLimit) {
  std::string line = "1";
  // Each turn adds 18 characters, so the line grows to 360001, well past what a fixed line buffer
  // would usually hold.
  for (int k = 0; k < 20000; ++k) line += " 0.123456789012345";
  const ReadResult r = read(line, 1, 2);
  ASSERT_TRUE(r.error.empty());
  EXPECT_EQ(r.series[0].length, 20000);
}

TEST(TrainingReader, LabelsThatCMakesOneClassAreNamed) {
  // The note lists labels in ascending order whatever their order in the file: 5 down to 0 is told
  // as "0, 2 and 4" and "1, 3 and 5". A fraction is cut off before the class is taken, so 2.5
  // falls in class 2 with C = 5.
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
    // kEverySeries takes all rows, so the cases need not state how many they have.
    const ReadResult r = read(c.file, kEverySeries, c.classes);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(shared_classes_note(r, c.classes), c.note) << c.file;
  }
}

// Like read, but with the class count fixed at 2 and several channels accepted unless the caller
// says otherwise.
ReadResult read_channels(const std::string& text, int32_t count, Channels channels = Channels::several) {
  std::istringstream in(text);
  return read_training_file(in, count, 2, "t.ts", "training file", channels);
}

const std::string kThreeChannels = "@univariate false\n@dimensions 3\n@equalLength false\n@classLabel true a b\n@data\n";

TEST(TrainingReader, ACaseOfSeveralChannelsIsOneSeriesPerChannel) {
  // Colons part the channels and the last field is the label, so the first case has three channels
  // of three values and the label b.
  const ReadResult r = read_channels(kThreeChannels + "1,2,3:4,5,6:7,8,9:b\n0.5,1:2,3:-1,1:a\n", 2);
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(r.series.size(), 2u);
  // The first channel goes to series and the others to other_channels, indexed by channel and then
  // by case. Three channels therefore give two entries here.
  ASSERT_EQ(r.other_channels.size(), 2u);
  EXPECT_EQ(r.series[0].values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(r.other_channels[0][0].values, (std::vector<double>{4, 5, 6}));
  EXPECT_EQ(r.other_channels[1][0].values, (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(r.other_channels[1][1].values, (std::vector<double>{-1, 1}));
  // Running sums: -1, then -1 + 1 = 0.
  EXPECT_EQ(r.other_channels[1][1].sums, (std::vector<double>{-1, 0}));
  // Every channel repeats the class and index of its case. The header lists a before b, so b is
  // class 1 and a is class 0.
  for (const std::vector<Series>& channel : r.other_channels) {
    EXPECT_EQ(channel[0].label_class, 1);
    EXPECT_EQ(channel[1].label_class, 0);
    EXPECT_EQ(channel[1].index, 1);
  }
  // The labels come in the order of the cases, not in that of the "@classLabel" list.
  EXPECT_EQ(r.labels, (std::vector<std::string>{"b", "a"}));
}

TEST(TrainingReader, OneDimensionReadsAsAUnivariateFile) {
  const std::string cases = "1,2,3:b\n0.5,1:a\n";
  // A declared dimension of 1 must be accepted even by a caller that takes one channel only,
  // although the header also says "@univariate false".
  for (const Channels channels : {Channels::one, Channels::several}) {
    const ReadResult one = read_channels("@univariate false\n@dimensions 1\n@classLabel true a b\n@data\n" + cases, 2, channels);
    const ReadResult plain = read_channels("@classLabel true a b\n@data\n" + cases, 2, channels);
    ASSERT_TRUE(one.error.empty()) << one.error;
    EXPECT_TRUE(one.other_channels.empty());
    ASSERT_EQ(one.series.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(one.series[k].values, plain.series[k].values);
      EXPECT_EQ(one.series[k].label_class, plain.series[k].label_class);
    }
  }
}

TEST(TrainingReader, RefusesChannelsThatDoNotMakeACase) {
  // The number that follows is the line at fault. For missing dimensions this is the "@univariate"
  // line, 2 in that case because the comment line before it counts too, and not the "@data" line
  // where the header ends.
  const std::string prefix = "ERROR : bad training file t.ts, line ";
  const std::pair<std::string, std::string> cases[] = {
      {kThreeChannels + "1,2:3,4:5,6:a\n1,2:3,4:b\n", prefix + "7: the case has 2 channels, but \"@dimensions\" says 3\n"},
      {kThreeChannels + "1,2:3,4:5,6:7,8:a\n", prefix + "6: the case has 4 channels, but \"@dimensions\" says 3\n"},
      {kThreeChannels + "1,2:3,4,5:6,7:a\n",
       prefix + "6: channel 2 holds 3 values and channel 1 2: the channels of a case must have one length\n"},
      {kThreeChannels + "1,2:3,x:6,7:a\n", prefix + "6: channel 2: value 2 \"x\" is not a number\n"},
      {kThreeChannels + "1,2::6,7:a\n", prefix + "6: channel 2 has no values\n"},
      {"#c\n@univariate false\n@classLabel true a b\n@data\n1,2:3,4:a\n",
       prefix + "2: \"@univariate false\" and no \"@dimensions\" before \"@data\": the number of channels is not given\n"},
      {"@dimensions two\n@data\n", prefix + "1: \"@dimensions\" must be a number of channels from 1 to 999999, not \"two\"\n"},
      {"@dimensions 0\n@data\n", prefix + "1: \"@dimensions\" must be a number of channels from 1 to 999999, not \"0\"\n"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_channels(text, 2).error, message) << text;
  // A caller that takes one channel refuses more in the header, as before.
  EXPECT_EQ(read_channels(kThreeChannels + "1:2:3:a\n", 1, Channels::one).error,
            prefix + "2: multivariate series are not supported\n");
}

TEST(TrainingReader, ReportsTheFirstBadLine) {
  const ReadResult r = read("1 1 2\n1 2 3\n1 2 x\n1 a\n", 4, 2);
  EXPECT_EQ(r.error, "ERROR : bad training file t.txt, line 3: value 2 \"x\" is not a number\n");
}

// A file saved with a UTF-8 byte-order mark before its first line reads as the file without
// it, in every form; the mark is no part of a label, a value or a header line.
TEST(TrainingReader, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  // Kept as a literal of its own: a hex escape takes in all hex digits that follow it, so a file
  // beginning with 1 could not be written straight after it.
  const std::string mark = "\xEF\xBB\xBF";
  const std::string files[] = {
      "1 0.5 1.5\n2 1 2 3\n",
      "1\t0.5\t1.5\tNaN\n2\t1\t2\t3\n",
      "1,0.5,1.5\n2,1,2,3\n",
      "@problemName x\n@classLabel true a b\n@data\n1,2:a\n3,4,5:b\n",
      "# two cases\n@classLabel true a b\n@data\n1,2:a\n3,4,5:b\n",
      "@univariate false\n@dimensions 2\n@classLabel true a b\n@data\n1,2:3,4:a\n5,6:7,8:b\n",
  };
  for (const std::string& file : files) {
    // Names the file text in the output of a failure further down, as the loop's checks do not
    // print it.
    SCOPED_TRACE(file);
    const ReadResult plain = read_channels(file, 2);
    const ReadResult marked = read_channels(mark + file, 2);
    // Two equal failures would otherwise pass as agreement between the plain and the marked
    // reading.
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(marked.error, "");
    // Must stop the test on a difference, because the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(marked.series.size(), plain.series.size());
    for (size_t k = 0; k < plain.series.size(); ++k) {
      EXPECT_EQ(marked.series[k].values, plain.series[k].values);
      EXPECT_EQ(marked.series[k].label_class, plain.series[k].label_class);
    }
    EXPECT_EQ(marked.labels, plain.labels);
    EXPECT_EQ(marked.word_classes, plain.word_classes);
    EXPECT_EQ(marked.other_channels.size(), plain.other_channels.size());
  }
  // Only before the first line: a mark further on is the text it is.
  EXPECT_EQ(read("1 1 2\n" + mark + "2 3 4\n", 2, 2).error,
            "ERROR : bad training file t.txt, line 2: the label \"" + mark + "2\" is not a number\n");
}

}  // namespace
}  // namespace ardel
