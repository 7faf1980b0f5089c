// Bad command lines, training files and tree files: one message, status 1, nothing lost.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

// Runs the learner programs in scratch folders and compares console text, exit status and tree
// file with what is expected. Tables of BadCase go through expect_refused, which puts an old tree
// beside the training file and demands the same message from both programs. The last three tests
// call run_program themselves: they compare two accepted runs, make the tree path unusable, or
// check how a file name is printed. kGood holds four lines of a label and six values, so cases
// built on it fail through their arguments alone.
const std::string kGood = "1 0 0 9 0 0 1\n1 0 9 0 0 1 0\n2 1 2 3 4 5 6\n2 2 4 6 8 10 12\n";
// No learner writes this text, so finding it unchanged after a run shows that the tree file was
// neither replaced nor cut short.
const std::string kEarlierTree = "an earlier run's tree\n";

// One refusal to provoke; `what` serves only to label a failing check.
struct BadCase {
  std::string what;
  std::string file;                    // training file contents
  // Positional order is N, C, maxln, minln, stepsize; an option may stand between them.
  std::vector<std::string> arguments;  // after the file name
  // The whole of standard output, compared for equality, so a progress line printed before the
  // error fails the case too.
  std::string message;
};

// Runs both programs on a training file beside the tree of an earlier run, which must survive.
void expect_refused(const BadCase& c) {
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(c.what + " " + fs::path(program).filename().string());
    // Made anew for each program, so the second one cannot pass or fail on what the first left
    // behind.
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", c.file);
    write_file(scratch.path() / "train.txt_tree", kEarlierTree);
    // A bare name suffices because the program runs inside the scratch folder, and the messages
    // then show no path that varies between runs.
    std::vector<std::string> arguments{"train.txt"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult run = run_program(program, arguments, scratch.path());
    EXPECT_EQ(run.console, c.message);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), kEarlierTree);
  }
}

TEST(BadInput, ArgumentsBelowOneAreRefusedBeforeAnythingIsTouched) {
  const std::vector<BadCase> cases = {
      {"N zero", kGood, {"0", "2"}, "ERROR!!! N must be at least 1, not 0\n"},
      {"N negative", kGood, {"-3", "2"}, "ERROR!!! N must be at least 1, not -3\n"},
      {"C zero", kGood, {"4", "0"}, "ERROR!!! C must be at least 1, not 0\n"},
      {"minln zero", kGood, {"4", "2", "3", "0"}, "ERROR!!! minln must be at least 1, not 0\n"},
      {"stepsize zero", kGood, {"4", "2", "3", "3", "0"},
       "ERROR!!! stepsize must be at least 1, not 0\n"},
      {"stepsize negative", kGood, {"4", "2", "3", "3", "-2"},
       "ERROR!!! stepsize must be at least 1, not -2\n"},
      {"threads not a number", kGood, {"4", "--threads=many", "2"},
       "ERROR!!! --threads must be a whole number of at least 0, not \"many\"\n"},
      {"threads negative", kGood, {"4", "2", "--threads=-1"},
       "ERROR!!! --threads must be a whole number of at least 0, not \"-1\"\n"},
  };
  for (const BadCase& c : cases) expect_refused(c);
}

// Here "-" fails as a non-number, whereas "-3" in the test above parses and fails on its range.
// Arguments are also stricter than training values: ".5" is refused here but accepted in a series.
TEST(BadInput, AWordWhereANumberBelongsIsRefusedNamingIt) {
  // Read as 0 it would run on and replace the earlier tree with a leaf.
  const std::vector<BadCase> cases = {
      {"N a word", kGood, {"four", "2"}, "ERROR!!! N must be a number, not \"four\"\n"},
      {"C a word", kGood, {"4", "+"}, "ERROR!!! C must be a number, not \"+\"\n"},
      {"maxln a word", kGood, {"4", "2", "max"}, "ERROR!!! maxln must be a number, not \"max\"\n"},
      {"maxln a dash", kGood, {"4", "2", "-"}, "ERROR!!! maxln must be a number, not \"-\"\n"},
      {"minln empty", kGood, {"4", "2", "3", ""}, "ERROR!!! minln must be a number, not \"\"\n"},
      {"stepsize a fraction without a digit first", kGood, {"4", "2", "3", "3", ".5"},
       "ERROR!!! stepsize must be a number, not \".5\"\n"},
  };
  for (const BadCase& c : cases) expect_refused(c);
}

TEST(BadInput, MalformedTrainingFilesNameTheLineAndTheFault) {
  const std::string prefix = "ERROR : bad training file train.txt, line ";
  // The first case does without this prefix, as a file that ends early has no faulty line to name.
  // Values are counted from 1 after the label: in "1 1 nan 2" the leading 1 is the label, so "nan"
  // is value 2.
  const std::vector<BadCase> cases = {
      {"fewer lines than N", kGood, {"5", "2"},
       "ERROR : bad training file train.txt: it ends after 4 lines, but N is 5\n"},
      {"empty line", "1 1 2\n\n2 3 4\n", {"3", "2"}, prefix + "2: the line is empty\n"},
      {"blank line", "1 1 2\n \t\r\n2 3 4\n", {"3", "2"}, prefix + "2: the line is empty\n"},
      {"label only", "1 1 2\n2 \n", {"2", "2"}, prefix + "2: the label 2 has no values\n"},
      {"nan", "1 1 nan 2\n", {"1", "2"}, prefix + "1: value 2 \"nan\" is not a number\n"},
      {"inf", "1 inf 2\n", {"1", "2"}, prefix + "1: value 1 \"inf\" is not a number\n"},
      {"hexadecimal", "1 0x1p3 2\n", {"1", "2"}, prefix + "1: value 1 \"0x1p3\" is not a number\n"},
      {"comma", "1 1,5 2\n", {"1", "2"}, prefix + "1: value 1 \"1,5\" is not a number\n"},
      {"lone minus", "1 1 - 2\n", {"1", "2"}, prefix + "1: value 2 \"-\" is not a number\n"},
      {"bad label", "x1 1 2\n", {"1", "2"}, prefix + "1: the label \"x1\" is not a number\n"},
      {"overflow", "1 1 1e400\n", {"1", "2"},
       prefix + "1: value 2 \"1e400\" is too large for a double\n"},
      {"huge label", "3e9 1 2\n", {"1", "2"},
       prefix + "1: the label \"3e9\" is too large for a class number\n"},
  };
  for (const BadCase& c : cases) expect_refused(c);
}

TEST(BadInput, OneBadLineAmongAThousandIsNamed) {
  std::string file;
  for (int i = 1; i <= 1000; ++i)
    file += (i == 617 ? std::string("1 0.5 0.25 O.75 1\n") : std::string("1 0.5 0.25 0.75 1\n"));
  expect_refused({"line 617", file, {"1000", "2"},
                  "ERROR : bad training file train.txt, line 617: value 3 \"O.75\" is not a "
                  "number\n"});
}

TEST(BadInput, AcceptedNotationsReadAsTheStreamReadsThem) {
  // Signs, exponents, bare fractions, tabs, CR line ends and tiny values are all numbers.
  ScratchFolder scratch;
  // The first line reads as label 1 with values 0.5, 5, -2, 0 and 3, since 1E-400 underflows to 0;
  // label 2.9 is cut to 2. b.txt spells the same data plainly, so equal output and trees prove
  // equal reading.
  write_file(scratch.path() / "a.txt", "+1 .5\t5. -2e0 1E-400 +3\r\n2.9 1 2 3 4\n");
  write_file(scratch.path() / "b.txt", "1 0.5 5 -2 0 3\n2 1 2 3 4\n");
  const RunResult a = run_program(kBoundProgram, {"a.txt", "2", "2", "3", "3", "1"}, scratch.path());
  const RunResult b = run_program(kBoundProgram, {"b.txt", "2", "2", "3", "3", "1"}, scratch.path());
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(mask_times(a.console), mask_times(b.console));
  EXPECT_EQ(read_file(scratch.path() / "a.txt_tree"), read_file(scratch.path() / "b.txt_tree"));
}

TEST(BadInput, TreeFileThatCannotBeCreatedOrWrittenFailsTheRun) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kGood);
    // A folder in the tree's place makes creating the file fail. The length line still comes
    // first, with 6 twice because each series in kGood has six values.
    fs::create_directory(scratch.path() / "train.txt_tree");
    const RunResult folder = run_program(program, {"train.txt", "4", "2", "3", "3", "1"}, scratch.path());
    EXPECT_EQ(folder.console, "maxlen 6 minLen 6\nERROR : cannot create the tree file train.txt_tree\n");
    EXPECT_EQ(folder.status, 1);

    write_file(scratch.path() / "full.txt", kGood);
    // On Linux /dev/full opens normally but fails writes for lack of space, so this reaches the
    // write error rather than the creation error.
    fs::create_symlink("/dev/full", scratch.path() / "full.txt_tree");
    const RunResult full = run_program(program, {"full.txt", "4", "2", "3", "3", "1"}, scratch.path());
    EXPECT_EQ(full.status, 1);
    // Searched for rather than compared whole, because other output may precede a failure met
    // while writing.
    EXPECT_NE(full.console.find("ERROR : cannot write the tree file full.txt_tree\n"),
              std::string::npos);
    // The closing time line would suggest a finished run, so it must not appear.
    EXPECT_EQ(full.console.find("Total Execution Time"), std::string::npos);
  }
}

TEST(BadInput, NamesWithControlCharactersAreShownEscaped) {
  ScratchFolder scratch;
  // A newline is byte 0x0a, shown as the four characters \x0a, which keeps the message on one
  // line. Asking for 3 series from a one-line file is just a way to get an error that prints the
  // name.
  const std::string name = "bad\nname.txt";
  write_file(scratch.path() / name, "1 1 2\n");
  const RunResult run = run_program(kBoundProgram, {name, "3", "2"}, scratch.path());
  EXPECT_EQ(run.console,
            "ERROR : bad training file bad\\x0aname.txt: it ends after 1 lines, but N is 3\n");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace ardel::test
