// The archives' file forms: the same series in every form give the same run; what the reader
// refuses, it refuses with the line and the field.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

// Holds one set of six series in two classes, written once per file form; the tests below rely on
// the files staying equal in content.
const fs::path kForms = fs::path(ARDEL_FIXTURES) / "forms";
const std::string kClassify = ARDEL_CLASSIFY_PROGRAM;

// What one form produced. The learner's console has its times masked; the classifier's is kept as
// printed, so it can be compared only while it prints nothing that varies from run to run.
struct Outcome {
  std::string console;
  std::string tree;
  std::string classified;
};

// Learns a tree from one form (6 series, 2 classes, lengths 3 to 6 in steps of 1), then classifies
// the same file with it. Both runs share one scratch folder, because the classifier needs the tree
// file the learner has just written there.
Outcome learn_and_classify(const std::string& program, const std::string& file) {
  ScratchFolder scratch;
  fs::copy_file(kForms / file, scratch.path() / file);
  const RunResult run = run_program(program, {file, "6", "2", "6", "3", "1"}, scratch.path());
  // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which does not
  // compile in a function that returns an Outcome.
  EXPECT_EQ(run.status, 0) << file << "\n" << run.console;
  const RunResult classified = run_program(kClassify, {file + "_tree", file, "6", "2"}, scratch.path());
  EXPECT_EQ(classified.status, 0) << classified.console;
  return {mask_times(run.console), read_file(scratch.path() / (file + "_tree")), classified.console};
}

TEST(Formats, TheSameSeriesInEveryFormGiveTheSameRun) {
  for (const std::string& program : kPrograms) {
    const Outcome classic = learn_and_classify(program, "classic.txt");
    // Pins the two figures for the classic form. The loop compares whole consoles with this one,
    // so each other form has to arrive at the same pair.
    EXPECT_NE(classic.console.find("maxlen 12 minLen 8\n"), std::string::npos);
    for (const std::string form : {"padded.tsv", "commas.csv", "words.ts"}) {
      const Outcome other = learn_and_classify(program, form);
      EXPECT_EQ(other.console, classic.console) << form;
      EXPECT_EQ(other.tree, classic.tree) << form;
      EXPECT_EQ(other.classified, classic.classified) << form;
    }
  }
}

// The same labelled series in the four forms: numeric labels are the same classes in each
// (a .ts file's too, whatever the order of its "@classLabel" list), so a tree learned from any
// form classifies test series of every form alike.
std::string in_form(const std::string& classic, const std::string& form) {
  // The list is out of numeric order on purpose. Label 1 stands third in it and must still be
  // class 1; a reader that numbered classes by position would grow a different tree from the .ts
  // file than from the others.
  std::string out = form == "ts" ? "@problemName cbf\n@univariate true\n@classLabel true 2 3 1\n@data\n" : "";
  std::istringstream in(classic);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string label, value, values;
    fields >> label;
    const char gap = form == "tsv" ? '\t' : form == "csv" || form == "ts" ? ',' : ' ';
    while (fields >> value) values += (values.empty() ? "" : std::string(1, gap)) + value;
    // The label goes last, after a colon, in a .ts line and first elsewhere: "1 0.5 2" becomes
    // "0.5,2:1" as .ts and "1,0.5,2" as .csv. Values are moved as text and never parsed, so no
    // digit can change between forms.
    out += form == "ts" ? values + ":" + label + "\n" : label + gap + values + "\n";
  }
  return out;
}

TEST(Formats, ATreeFromAnyFormClassifiesEveryFormAlike) {
  const std::string train = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt");
  const std::string test = read_file(fs::path(ARDEL_EXAMPLES) / "cbf_test.txt");
  const std::string forms[] = {"txt", "tsv", "csv", "ts"};
  ScratchFolder scratch;
  for (const std::string& form : forms) {
    write_file(scratch.path() / ("train." + form), in_form(train, form));
    write_file(scratch.path() / ("test." + form), in_form(test, form));
  }
  std::string tree, report;
  for (const std::string& learned : forms) {
    const std::string name = "train." + learned;
    ASSERT_EQ(run_program(kMatrixProgram, {name, "30", "3", "--threads=2"}, scratch.path()).status, 0);
    // The first form's tree is the reference for the other three, and likewise the first report
    // below for all sixteen pairs of learned and tested form. The reports match only because they
    // do not name their files.
    if (tree.empty()) tree = read_file(scratch.path() / (name + "_tree"));
    EXPECT_EQ(read_file(scratch.path() / (name + "_tree")), tree) << learned;
    for (const std::string& tested : forms) {
      const RunResult run = run_program(kClassify, {name + "_tree", "test." + tested, "90", "3"}, scratch.path());
      EXPECT_EQ(run.status, 0) << run.console;
      if (report.empty()) report = run.console;
      EXPECT_EQ(run.console, report) << learned << " then " << tested;
    }
  }
  EXPECT_NE(report.find("Accuracy : "), std::string::npos);
}

// Word labels are classes by their position in the training file's "@classLabel" list; the
// learners name them in a labels file beside the tree, and the classifier matches a test
// file's words by name, whatever their order there. What cannot be matched is refused.
TEST(Formats, WordLabelsAreMatchedByNameThroughTheLabelsFile) {
  ScratchFolder scratch;
  const std::string words = read_file(kForms / "words.ts");
  write_file(scratch.path() / "train.ts", words);
  std::string reversed = words;
  // 24 is the length of the text replaced, "@classLabel true up down". Only the list changes; the
  // cases keep their words, so a classifier that matched by position would swap the two classes.
  // If words.ts lost this exact line, find() would give npos and replace() would throw.
  reversed.replace(reversed.find("@classLabel true up down"), 24, "@classLabel true down up");
  write_file(scratch.path() / "reversed.ts", reversed);
  fs::copy_file(kForms / "classic.txt", scratch.path() / "classic.txt");
  // Trees and forests go through the same checks, which differ only in the name of the learned
  // file. The forest's random draws do not matter, as its results are compared only with each
  // other.
  for (const std::string& program : {kMatrixProgram, kForestProgram}) {
    const bool forest = program == kForestProgram;
    const std::string learned = forest ? "train.ts_forest" : "train.ts_tree";
    ASSERT_EQ(run_program(program, {"train.ts", "6", "2", "6", "3", "1", "--threads=2"}, scratch.path()).status, 0);
    // One word per line after the heading, in the order of the training file's list; that order
    // ties each word to the class number used in the tree.
    EXPECT_EQ(read_file(scratch.path() / (learned + ".labels")), "ardel labels 1\nup\ndown\n");
    const RunResult same = run_program(kClassify, {learned, "train.ts", "6", "2"}, scratch.path());
    const RunResult other = run_program(kClassify, {learned, "reversed.ts", "6", "2"}, scratch.path());
    EXPECT_EQ(same.status, 0) << same.console;
    EXPECT_EQ(other.console, same.console);
    // The number of series and of classes agree here, so only the kind of label can cause the
    // refusal.
    const RunResult numbers = run_program(kClassify, {learned, "classic.txt", "6", "2"}, scratch.path());
    EXPECT_EQ(numbers.console, "ERROR : the classes of " + learned +
                                   " are the words \"up\", \"down\", but the test file classic.txt labels its series "
                                   "with numbers\n");
    EXPECT_EQ(numbers.status, 1);
  }
  // A tree of numbers has no labels file (an earlier one goes), and cannot take words.
  write_file(scratch.path() / "classic.txt_tree.labels", "ardel labels 1\nstale\n");
  ASSERT_EQ(run_program(kMatrixProgram, {"classic.txt", "6", "2", "6", "3", "1"}, scratch.path()).status, 0);
  EXPECT_FALSE(fs::exists(scratch.path() / "classic.txt_tree.labels"));
  const RunResult unmatched = run_program(kClassify, {"classic.txt_tree", "train.ts", "6", "2"}, scratch.path());
  EXPECT_EQ(unmatched.console,
            "ERROR : the test file train.ts labels its series with words (\"up\", \"down\"), and classic.txt_tree "
            "has no labels file beside it to match them with: learn the tree again from a .ts file of these labels\n");
  // A test label the tree does not know.
  std::string unknown = words;
  unknown.replace(unknown.find("@classLabel true up down"), 24, "@classLabel true up sideways");
  // 5 is the length of ":down". The loop ends because ":sideways" does not contain ":down". The
  // cases must change along with the list above, since a label missing from its own file's list is
  // a different error.
  for (size_t at = unknown.find(":down"); at != std::string::npos; at = unknown.find(":down"))
    unknown.replace(at, 5, ":sideways");
  write_file(scratch.path() / "unknown.ts", unknown);
  // Uses the tree that the matrix program left in the loop above. "series 2" in the message
  // depends on where words.ts has its "down" cases, so reordering that fixture changes the
  // expected text.
  const RunResult stranger = run_program(kClassify, {"train.ts_tree", "unknown.ts", "6", "2"}, scratch.path());
  EXPECT_EQ(stranger.console, "ERROR : the label \"sideways\" of series 2 of the test file unknown.ts is none of the "
                              "classes of train.ts_tree (\"up\", \"down\")\n");
}

TEST(Formats, TsCommentLinesMayStartWithAPercentSign) {
  // As the archive's own UnitTest file has them, before the header and among the cases.
  std::string text = read_file(kForms / "words.ts");
  text = "%# comments from the archive's tools\n%\n" + text;
  // 6 is the length of "@data\n", which puts the comment on the first line of the data section,
  // where a case would otherwise be read.
  text.insert(text.find("@data\n") + 6, "% and one among the cases\n");
  ScratchFolder scratch;
  write_file(scratch.path() / "percent.ts", text);
  fs::copy_file(kForms / "words.ts", scratch.path() / "words.ts");
  for (const std::string& program : kPrograms) {
    // Both runs can share the folder, because each tree file is named after its input and neither
    // overwrites the other.
    const RunResult percent = run_program(program, {"percent.ts", "6", "2", "6", "3", "1"}, scratch.path());
    const RunResult words = run_program(program, {"words.ts", "6", "2", "6", "3", "1"}, scratch.path());
    EXPECT_EQ(percent.status, 0) << percent.console;
    EXPECT_EQ(mask_times(percent.console), mask_times(words.console));
    EXPECT_EQ(read_file(scratch.path() / "percent.ts_tree"), read_file(scratch.path() / "words.ts_tree"));
  }
}

TEST(Formats, OneChannelOfAMultivariateFileIsTheUnivariateRun) {
  std::string text = read_file(kForms / "words.ts");
  // 16 is the length of "@univariate true". The header now declares a multivariate file whose
  // cases have one channel each, and the tree file must come out byte for byte as the univariate
  // one, with no mention of a channel.
  text.replace(text.find("@univariate true"), 16, "@univariate false\n@dimensions 1");
  ScratchFolder scratch;
  write_file(scratch.path() / "one.ts", text);
  fs::copy_file(kForms / "words.ts", scratch.path() / "words.ts");
  for (const std::string& program : kPrograms) {
    const RunResult one = run_program(program, {"one.ts", "6", "2", "6", "3", "1"}, scratch.path());
    const RunResult words = run_program(program, {"words.ts", "6", "2", "6", "3", "1"}, scratch.path());
    EXPECT_EQ(one.status, 0) << one.console;
    EXPECT_EQ(mask_times(one.console), mask_times(words.console));
    EXPECT_EQ(read_file(scratch.path() / "one.ts_tree"), read_file(scratch.path() / "words.ts_tree"));
  }
}

TEST(Formats, RefusedInputNamesTheLineAndTheField) {
  const std::string ts_head = "@problemName p\n@classLabel true a b\n@data\n";
  const std::string prefix = "ERROR : bad training file f, line ";
  // Value numbers leave out the label: in "1 1 NaN 2" the NaN is value 2. A line of nothing but
  // NaN counts as having no values. A comma inside a space-separated field makes it a bad number,
  // while "1,2,x,4" is split at its commas. Of the range cases, 3e200 fails alone, as its square
  // is 9e400; 1e154 squared is 1e308 and fits, but three of them add up to 3e308, above the
  // largest double, about 1.8e308. The NUL text is given a length because a plain literal would
  // end at the NUL.
  const std::pair<std::string, std::string> cases[] = {
      {"1 1 NaN 2\n", prefix + "1: value 2 \"NaN\": missing values inside a series are not supported\n"},
      {"1 NaN NaN\n", prefix + "1: the line has no values\n"},
      {"1 1 1,5 2\n", prefix + "1: value 2 \"1,5\" is not a number\n"},
      {"1,2,x,4\n", prefix + "1: value 2 \"x\" is not a number\n"},
      {"1 2 3e200 4\n", prefix + "1: value 2 \"3e200\" is too large: its square is beyond the range of a double\n"},
      {"1 1e-310 -2e-310 3e-311\n",
       prefix + "1: every value is below 1.5e-154 in magnitude: their squares vanish in a double\n"},
      {"1 1e154 1e154 1e154\n", prefix + "1: the squares of the values add up beyond the range of a double\n"},
      {ts_head + "1,2,3:a\n1,2:3,4:b\n", prefix + "5: the case has more than one dimension: multivariate series are not supported\n"},
      {ts_head + "1,2,3:c\n", prefix + "4: the class label \"c\" is not in the \"@classLabel\" list\n"},
      {"@classLabel true up up down\n@data\n1,2,3:up\n",
       prefix + "1: the class label \"up\" is listed twice in \"@classLabel\"\n"},
      {"@classLabel true 1 3\n@data\n1,2,3:1\n",
       prefix + "2: the class labels \"1\" and \"3\" are both class 1 with C = 2: each label must be a class of its own\n"},
      {"@classLabel true a b c\n@data\n1,2,3:a\n",
       prefix + "2: the \"@classLabel\" list holds 3 labels, more than C = 2: each label must be a class of its own\n"},
      {ts_head + "1,?,3:a\n", prefix + "4: value 2 \"?\": missing values are not supported\n"},
      {"@timeStamps true\n@data\n1,2:a\n", prefix + "1: series with time stamps are not supported\n"},
      {"#c\n@univariate false\n@data\n1,2:3,4:a\n",
       prefix + "2: \"@univariate false\" and no \"@dimensions\" before \"@data\": the number of channels is not given\n"},
      {ts_head + "1,2,3\n", prefix + "4: the case has no ':' before its class label\n"},
      {"@univariate false\n@dimensions 2\n" + ts_head + "1,2,3:4,5,6:a\n1,2,3:b\n",
       prefix + "7: the case has 1 channel, but \"@dimensions\" says 2\n"},
      {"@univariate false\n@dimensions 2\n" + ts_head + "1,2,3:4,5,6:7,8,9:a\n",
       prefix + "6: the case has 3 channels, but \"@dimensions\" says 2\n"},
      {"@univariate false\n@dimensions 2\n@equalLength false\n" + ts_head + "1,2,3:4,5,6:a\n1,2,3:4,5:b\n",
       prefix + "8: channel 2 holds 2 values and channel 1 3: the channels of a case must have one length\n"},
      {ts_head, "ERROR : bad training file f: it ends after 0 cases, but N is 2\n"},
      {std::string("1 1 2\n1 3\0 4\n", 12), prefix + "2: the file holds a NUL byte: it is not a text file\n"},
  };
  for (const std::string& program : kPrograms) {
    for (const auto& [text, message] : cases) {
      // A new folder for each text, so that the check for f_tree cannot be upset by an earlier
      // run.
      ScratchFolder scratch;
      write_file(scratch.path() / "f", text);
      // N and C are both 2, and several messages rest on that: labels 1 and 3 are the same class
      // modulo 2, and three listed labels are one too many. Many texts hold a single case, yet the
      // bad line is reported and not the shortage of cases.
      const RunResult run = run_program(program, {"f", "2", "2"}, scratch.path());
      EXPECT_EQ(run.console, message) << text;
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(fs::exists(scratch.path() / "f_tree"));
    }
  }
}

TEST(Formats, ATinyValueAmongNormalOnesIsReadAsBefore) {
  ScratchFolder scratch;
  // The squares of 1e-300 and 1e-310 vanish in a double, but their neighbours keep the sum of
  // squares normal. Only a series whose every value is that small is refused, as in the table
  // above.
  write_file(scratch.path() / "f", "0 1 2 1e-300 3 1 2\n1 3 1 2 1e-310 2 3\n");
  const RunResult run = run_program(kBoundProgram, {"f", "2", "2", "4", "3", "1"}, scratch.path());
  EXPECT_EQ(run.status, 0) << run.console;
}

// Data rounded to a few decimals holds negative zeros: the tree file keeps them as read.
TEST(Formats, ANegativeZeroInTheShapeletIsWrittenAsRead) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    // Minimum and maximum length are both 3, so each candidate has three values. The last three of
    // the first series, "-0.000 1 1", are the shapelet expected in the tree.
    write_file(scratch.path() / "f", "0 -0.000 2 -0.000 1 1\n0 0 2.5 0.5 1 1\n1 2 0 2 1 1\n1 3 1 2.5 1 1\n");
    const RunResult run = run_program(program, {"f", "4", "2", "3", "3", "1"}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.console;
    // Compared as text, because -0.0 equals 0.0 as a number and a lost sign would go unnoticed.
    // The root holds the length 3, a threshold and the shapelet; nodes 2 and 3 have length 0 and
    // give classes 0 and 1.
    EXPECT_EQ(read_file(scratch.path() / "f_tree"), "1\n3\n0.448288\n-0 1 1 \n2\n0\n0\n3\n0\n1\n") << program;
  }
}

}  // namespace
}  // namespace ardel::test
