/*
 * Pins the text of a predictions CSV: field quoting, the names given to classes, the header, and
 * rows whose vote columns appear only for the classes passed in.
 */
#include "classify/predictions_file.h"

#include <gtest/gtest.h>

namespace ardel {
namespace {

TEST(PredictionsFile, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const std::pair<std::string, std::string> cases[] = {
      {"up", "up"}, {"", ""}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
      {"0 or 2", "0 or 2"}};
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(PredictionsFile, ClassesByTheirLabelsElseTheirNumbers) {
  // Class 1 has an empty label and class 5 lies past the list, so both take their number instead.
  const std::vector<std::string> labels = {"2", "", "a,b"};
  EXPECT_EQ(class_text(0, labels), "2");
  EXPECT_EQ(class_text(1, labels), "class 1");
  EXPECT_EQ(class_text(5, labels), "class 5");
  EXPECT_EQ(predictions_header({0, 1, 2}, labels),
            "index,label,predicted_label,class,predicted_class,votes_2,votes_class 1,\"votes_a,b\"\n");
  EXPECT_EQ(predictions_header({}, labels), "index,label,predicted_label,class,predicted_class\n");
}

TEST(PredictionsFile, VoteSharesAreTheShortestExactDecimals) {
  const std::vector<std::string> labels = {"2", "1", "3"};
  // Three trees: two for class 1, one for class 2, none for class 0.
  EXPECT_EQ(prediction_row(7, "1.0000000e+00", 1, 1, {1, 2, 1}, {0, 1, 2}, labels),
            "7,1.0000000e+00,1,1,1,0,0.6666666666666666,0.3333333333333333\n");
  // Predicted class 0 is labelled "2", so the third field is a label and the fourth the true class
  // 2.
  EXPECT_EQ(prediction_row(0, "3", 2, 0, {}, {}, labels), "0,3,2,2,0\n");
}

}  // namespace
}  // namespace ardel
