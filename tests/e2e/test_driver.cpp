// The run driver of both programs: command line, training file, tree file, exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const std::string kUsage = "ERROR!!! usage: ardel_shapelet.exe train_file N C maxln minln stepsize\n";
const std::string kSmall = "1 0 0 9 0 0 1\n1 0 9 0 0 1 0 5 5\n2 1 2 3 4 5 6\n2 2 4 6 8 10 12 14\n";

TEST(Driver, TooFewArgumentsPrintTheUsageLine) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"train.txt"}, {"train.txt", "4"}}) {
      const RunResult run = run_program(program, arguments, scratch.path());
      EXPECT_EQ(run.console, kUsage);
      // The program's own usage, as invoked, its optional arguments in brackets.
      EXPECT_EQ(run.errors, "usage: " + fs::path(program).filename().string() +
                                " train_file N C [maxln [minln [stepsize]]] [--threads=T] [--max-depth=D] [--distance=W]\n");
      EXPECT_EQ(run.status, 1);
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "train.txt_tree"));
  }
}

TEST(Driver, MissingOrUnreadableTrainingFileIsNotFound) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "folder.txt");
    for (const std::string name : {"absent.txt", "folder.txt"}) {
      // Standard input is not a terminal here, so the program must not wait for a key.
      const RunResult run = run_program(program, {name, "4", "2"}, scratch.path());
      EXPECT_EQ(run.console, "ERROR : File not Found!!!\n\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_FALSE(fs::exists(scratch.path() / (name + "_tree")));
    }
  }
}

// Every program that reads a file the user names keeps its console line and says on standard
// error, in its own name, the path as given and the system's reason.
struct FileRole {
  std::string program;
  std::vector<std::string> arguments;  // "F" stands for the file
  std::string console;                 // with "F" for the file's name
};

std::vector<FileRole> file_roles() {
  const std::string not_found = "ERROR : File not Found!!!\n\n";
  return {{kBoundProgram, {"F", "4", "2"}, not_found},
          {kMatrixProgram, {"F", "4", "2"}, not_found},
          {kForestProgram, {"F", "4", "2", "--trees=2"}, not_found},
          {ARDEL_CLASSIFY_PROGRAM, {"F", "train.txt", "4", "2"}, "ERROR : cannot open the tree file F\n"},
          {ARDEL_CLASSIFY_PROGRAM, {"tree", "F", "4", "2"}, "ERROR : cannot open the test file F\n"},
          {ARDEL_TREE_SVG_PROGRAM, {"F"}, "ERROR : cannot open the tree file F\n"},
          {ARDEL_TREE_SVG_PROGRAM, {"tree", "F", "4", "2"}, "ERROR : cannot open the test file F\n"}};
}

std::string with_file(std::string text, const std::string& file) {
  for (size_t at = text.find('F'); at != std::string::npos; at = text.find('F', at + file.size()))
    if ((at == 0 || text[at - 1] == ' ') && (at + 1 == text.size() || text[at + 1] == '\n'))
      text.replace(at, 1, file);
  return text;
}

void expect_reasons_said(const std::vector<std::pair<std::string, std::string>>& files) {
  for (const FileRole& role : file_roles()) {
    const std::string name = fs::path(role.program).filename().string();
    for (const auto& [file, reason] : files) {
      SCOPED_TRACE(name + " " + with_file(role.console, file));
      ScratchFolder scratch;
      write_file(scratch.path() / "train.txt", kSmall);
      write_file(scratch.path() / "tree", "1\n0\n0\n");
      fs::create_directory(scratch.path() / "folder.txt");
      write_file(scratch.path() / "locked.txt", kSmall);
      fs::permissions(scratch.path() / "locked.txt", fs::perms::none);
      std::vector<std::string> arguments = role.arguments;
      for (std::string& word : arguments)
        if (word == "F") word = file;
      const RunResult run = run_program(role.program, arguments, scratch.path());
      EXPECT_EQ(run.console, with_file(role.console, file));
      EXPECT_EQ(run.errors, name + ": cannot read \"" + file + "\": " + reason + "\n");
      EXPECT_EQ(run.status, 1);
      fs::permissions(scratch.path() / "locked.txt", fs::perms::owner_all);
    }
  }
}

TEST(Driver, AMissingFileOrAFolderIsSaidWithTheSystemsReason) {
  expect_reasons_said({{"absent.txt", "No such file or directory"}, {"folder.txt", "Is a directory"}});
}

TEST(Driver, AnUnreadableFileIsSaidWithTheSystemsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads a file whatever its permissions";
  expect_reasons_said({{"locked.txt", "Permission denied"}});
}

// A run that wrote a file ends with one line on standard error saying where; one that writes
// none says nothing. A line too short, or an unknown option, says the program's own usage there.
TEST(Driver, WhatWasWrittenAndTheUsageAreSaidOnStandardError) {
  const std::string classify = ARDEL_CLASSIFY_PROGRAM, svg = ARDEL_TREE_SVG_PROGRAM;
  const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> runs = {
      {kBoundProgram, {"train.txt", "4", "2", "3", "3", "1"}, ": wrote the tree to train.txt_tree\n"},
      {kMatrixProgram, {"train.txt", "4", "2", "3", "3", "1"}, ": wrote the tree to train.txt_tree\n"},
      {kForestProgram, {"train.txt", "4", "2", "3", "3", "1", "--trees=2"}, ": wrote the forest to train.txt_forest\n"},
      {svg, {"tree"}, ": wrote the picture to tree.svg\n"},
      {svg, {"tree", "train.txt", "4", "2"}, ": wrote the picture to tree.svg\n"},
      {svg, {"tree", "train.txt", "4", "2", "--explain=1"}, ": wrote the picture to tree_explain_1.svg\n"},
      {classify, {"tree", "train.txt", "4", "2"}, ""},
      {kForestProgram, {"train.txt", "4"},
       " train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S]\n"
       "                    [--max-samples=F] [--bootstrap | --no-bootstrap] [--candidates=F] [--dilations=E,...]\n"
       "                    [--raw-share=F] [--raw-draw=W] [--classic] [--max-depth=D] [--threads=T]\n"},
      {classify, {"tree", "train.txt", "4"}, " tree_file test_file N C [--explain=K]\n"},
      {svg, {"tree", "train.txt"}, " tree_file [test_file N C [--explain=K]]\n"},
      {kMatrixProgram, {"train.txt", "4", "2", "--quiet"},
       " train_file N C [maxln [minln [stepsize]]] [--threads=T] [--max-depth=D] [--distance=W]\n"},
      {kForestProgram, {"train.txt", "4", "2", "--quiet"},
       " train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S]\n"
       "                    [--max-samples=F] [--bootstrap | --no-bootstrap] [--candidates=F] [--dilations=E,...]\n"
       "                    [--raw-share=F] [--raw-draw=W] [--classic] [--max-depth=D] [--threads=T]\n"},
      {classify, {"tree", "train.txt", "4", "2", "--quiet"}, " tree_file test_file N C [--explain=K]\n"},
      {svg, {"tree", "--quiet"}, " tree_file [test_file N C [--explain=K]]\n"}};
  for (const auto& [program, arguments, said] : runs) {
    const std::string name = fs::path(program).filename().string();
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    write_file(scratch.path() / "tree", "1\n0\n0\n");
    const RunResult run = run_program(program, arguments, scratch.path());
    const bool usage = said.rfind(" ", 0) == 0;
    SCOPED_TRACE(name + ": " + run.console);
    // An unknown option's line follows the usage; a line too short has the usage alone.
    const std::string line = run.console.rfind("ERROR!!! unknown option ", 0) == 0 ? name + ": " + run.console : "";
    EXPECT_EQ(run.errors, said.empty() ? "" : (usage ? "usage: " : "") + name + said + line);
    EXPECT_EQ(run.status, usage ? 1 : 0);
    // Every help text names the short form too.
    EXPECT_NE(run_program(program, {"--help"}, scratch.path()).console.find("  --help, -h "), std::string::npos);
  }
}

// Every failure's line is said on standard error too, after the program's name, so that a run
// whose standard output goes to a file still shows why it failed; standard output keeps it as
// it was. Where standard error says the reason already (a file that cannot be read, the usage
// of a line too short: the tests above), it is not said again.
TEST(Driver, EveryFailureIsSaidOnStandardErrorToo) {
  const std::string classify = ARDEL_CLASSIFY_PROGRAM, svg = ARDEL_TREE_SVG_PROGRAM;
  const std::string usage = "usage: ardel_shapelet_matrix train_file N C [maxln [minln [stepsize]]] "
                            "[--threads=T] [--max-depth=D] [--distance=W]\n";
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::string console;  // standard output, its last line the failure's
    std::string before;   // on standard error before the failure's line
  } cases[] = {
      {kForestProgram, {"train.txt", "4", "2", "--trees=abc"},
       "ERROR!!! --trees must be a whole number from 1 to 100000, not \"abc\"\n", ""},
      {kForestProgram, {"train.txt", "4", "2", "--max-samples=2"},
       "ERROR!!! --max-samples must be a number above 0 and at most 1, not \"2\"\n", ""},
      {kBoundProgram, {"train.txt", "0", "2"}, "ERROR!!! N must be at least 1, not 0\n", ""},
      {kMatrixProgram, {"bad.txt", "2", "2"},
       "ERROR : bad training file bad.txt, line 2: value 2 \"x\" is not a number\n", ""},
      {kMatrixProgram, {"train.txt", "4", "2", "--quiet"},
       "ERROR!!! unknown option \"--quiet\" (the options are --threads=T, --max-depth=D, --distance=W and --help)\n",
       usage},
      {kBoundProgram, {"folder/train.txt", "4", "2", "3", "3", "1"},
       "maxlen 8 minLen 6\nERROR : cannot create the tree file folder/train.txt_tree\n", ""},
      {classify, {"tree", "train.txt", "x", "2"}, "ERROR!!! N must be a number, not \"x\"\n", ""},
      {classify, {"broken", "train.txt", "4", "2"},
       "ERROR : bad tree file broken, line 1: a node number (1 or more) was expected, not \"oops\"\n", ""},
      {classify, {"tree", "train.txt", "4", "5", "--explain=9"},
       "ERROR!!! --explain must be a whole number from 1 to N (4), not \"9\"\n", ""},
      {svg, {"tree", "--explain=1"}, "ERROR!!! --explain=K needs the test file, N and C\n", ""},
      {svg, {"broken"}, "ERROR : bad tree file broken, line 1: a node number (1 or more) was expected, not \"oops\"\n", ""},
  };
  for (const auto& c : cases) {
    const std::string name = fs::path(c.program).filename().string();
    SCOPED_TRACE(name + ": " + c.console);
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    write_file(scratch.path() / "bad.txt", "1 1 2\n2 1 x\n");
    write_file(scratch.path() / "tree", "1\n0\n0\n");
    write_file(scratch.path() / "broken", "oops\n");
    fs::create_directories(scratch.path() / "folder" / "train.txt_tree");
    write_file(scratch.path() / "folder" / "train.txt", kSmall);
    const RunResult run = run_program(c.program, c.arguments, scratch.path());
    EXPECT_EQ(run.console, c.console);
    const std::string line = c.console.substr(c.console.rfind("ERROR"));
    EXPECT_EQ(run.errors, c.before + name + ": " + line);
    EXPECT_EQ(run.status, 1);
    // Where standard error is standard output's file, the line is there once.
    std::vector<std::string> joined = {"-c", "exec \"$0\" \"$@\" 2>&1", c.program};
    joined.insert(joined.end(), c.arguments.begin(), c.arguments.end());
    const RunResult both = run_program("/bin/sh", joined, scratch.path());
    EXPECT_EQ(both.console, c.before + c.console);
    EXPECT_EQ(both.errors, "");
    EXPECT_EQ(both.status, 1);
  }
}

// A word past the last positional argument, or an option given with a blank for its '=', is
// refused with the usage before any file is touched: it would otherwise be ignored, or taken for
// a positional argument.
TEST(Driver, ExtraWordsAndOptionsWithABlankAreRefusedWithTheUsage) {
  const std::string classify = ARDEL_CLASSIFY_PROGRAM, svg = ARDEL_TREE_SVG_PROGRAM;
  const std::string learner =
      " train_file N C [maxln [minln [stepsize]]] [--threads=T] [--max-depth=D] [--distance=W]\n";
  const std::string forest =
      " train_file N C [maxln [minln [stepsize]]] [--trees=K] [--seed=S]\n"
      "                    [--max-samples=F] [--bootstrap | --no-bootstrap] [--candidates=F] [--dilations=E,...]\n"
      "                    [--raw-share=F] [--raw-draw=W] [--classic] [--max-depth=D] [--threads=T]\n";
  const std::string forest_options =
      " (the options are --trees=K, --seed=S, --max-samples=F, --bootstrap, --no-bootstrap, --candidates=F, "
      "--dilations=E,..., --raw-share=F, --raw-draw=W, --classic, --max-depth=D, --threads=T and --help)\n";
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::string usage;    // after "usage: <name>" on standard error
    std::string console;  // the ERROR line, which standard error says after the usage but for a
                          // usage line of the program's own
  } cases[] = {
      {kBoundProgram, {"train.txt", "4", "2", "3", "3", "1", "99"}, learner,
       "ERROR!!! unexpected argument \"99\" after stepsize\n"},
      {kMatrixProgram, {"train.txt", "4", "2", "3", "3", "1", "--threads=1", "x", "y"}, learner,
       "ERROR!!! unexpected argument \"x\" after stepsize\n"},
      {kForestProgram, {"train.txt", "4", "2", "3", "3", "1", "junk", "--trees=2"}, forest,
       "ERROR!!! unexpected argument \"junk\" after stepsize\n"},
      {classify, {"tree", "train.txt", "4", "2", "extra"}, " tree_file test_file N C [--explain=K]\n",
       "ERROR!!! unexpected argument \"extra\" after C\n"},
      {svg, {"tree", "train.txt", "4", "2", "extra"}, " tree_file [test_file N C [--explain=K]]\n",
       "ERROR!!! usage: ardel_tree_svg tree_file [test_file N C [--explain=K]]\n"},
      {kForestProgram, {"train.txt", "4", "2", "--trees", "50"}, forest,
       "ERROR!!! unknown option \"--trees\": did you mean --trees=50?" + forest_options},
      {kForestProgram, {"train.txt", "4", "2", "--seed", "7", "--trees=2"}, forest,
       "ERROR!!! unknown option \"--seed\": did you mean --seed=7?" + forest_options},
      {kForestProgram, {"train.txt", "4", "2", "--threads", "2"}, forest,
       "ERROR!!! unknown option \"--threads\": did you mean --threads=2?" + forest_options},
      {kMatrixProgram, {"train.txt", "4", "2", "--max-depth", "1"}, learner,
       "ERROR!!! unknown option \"--max-depth\": did you mean --max-depth=1? (the options are --threads=T, "
       "--max-depth=D, --distance=W and --help)\n"},
      {classify, {"tree", "train.txt", "4", "2", "--explain", "3"}, " tree_file test_file N C [--explain=K]\n",
       "ERROR!!! unknown option \"--explain\": did you mean --explain=3? (the options are --explain=K, "
       "--predictions=FILE and --help)\n"},
      {svg, {"tree", "--explain", "1"}, " tree_file [test_file N C [--explain=K]]\n",
       "ERROR!!! unknown option \"--explain\": did you mean --explain=1? (the options are --explain=K, --tree=K "
       "and --help)\n"},
  };
  for (const auto& c : cases) {
    const std::string name = fs::path(c.program).filename().string();
    SCOPED_TRACE(name + ": " + c.console);
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    write_file(scratch.path() / "tree", "1\n0\n0\n");
    for (const std::string file : {"train.txt_tree", "train.txt_forest", "tree.svg"})
      write_file(scratch.path() / file, "earlier\n");
    const RunResult run = run_program(c.program, c.arguments, scratch.path());
    EXPECT_EQ(run.console, c.console);
    const bool own_usage = c.console.rfind("ERROR!!! usage:", 0) == 0;
    EXPECT_EQ(run.errors, "usage: " + name + c.usage + (own_usage ? "" : name + ": " + c.console));
    EXPECT_EQ(run.status, 1);
    for (const std::string file : {"train.txt_tree", "train.txt_forest", "tree.svg"})
      EXPECT_EQ(read_file(scratch.path() / file), "earlier\n") << file;
  }
}

TEST(Driver, LengthLineShowsTheSeriesLengthsWhateverTheLimits) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"train.txt", "4", "2"}, {"train.txt", "4", "2", "3", "3", "1"},
          {"train.txt", "4", "2", "30", "5"}}) {
      const RunResult run = run_program(program, arguments, scratch.path());
      EXPECT_EQ(run.console.substr(0, run.console.find('\n') + 1), "maxlen 8 minLen 6\n");
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST(Driver, TreeFileIsEmptiedAndNamedAfterTheTrainingFile) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    fs::create_directory(scratch.path() / "data");
    write_file(scratch.path() / "data" / "train.txt", kSmall);
    write_file(scratch.path() / "data" / "train.txt_tree", std::string(5000, 'x'));
    // Lengths 10 and up: every series is shorter, so the root is a leaf of one record.
    const RunResult run = run_program(program, {"data/train.txt", "4", "2"}, scratch.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(scratch.path() / "data" / "train.txt_tree"), "1\n0\n0\n");
  }
}

TEST(Driver, OptionalArgumentsFollowTheAtoiRule) {
  ScratchFolder scratch;
  write_file(scratch.path() / "train.txt", kSmall);
  const RunResult plain = run_program(kBoundProgram, {"train.txt", "4", "2", "3", "3", "1"}, scratch.path());
  const std::string plain_tree = read_file(scratch.path() / "train.txt_tree");
  const RunResult lettered =
      run_program(kBoundProgram, {"train.txt", "4x", " 2", "3x", "3.9", "1abc"}, scratch.path());
  EXPECT_EQ(mask_times(lettered.console), mask_times(plain.console));
  EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), plain_tree);
  EXPECT_NE(plain_tree.find("\n3\n"), std::string::npos);  // a shapelet of length 3
}

TEST(Driver, HelpPrintsTheProgramsOwnUsageAnywhereOnTheLine) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"train.txt", "4", "2", "--help"}, {"x", "--help", "y"},
          {"train.txt", "4", "2", "-h"}}) {
      const RunResult run = run_program(program, arguments, scratch.path());
      const std::string name = fs::path(program).filename().string();
      EXPECT_EQ(run.console.rfind("usage: " + name + " train_file N C [maxln [minln [stepsize]]] "
                                  "[--threads=T] [--max-depth=D] [--distance=W]\n", 0), 0u) << run.console;
      EXPECT_NE(run.console.find("(default: 10)"), std::string::npos);
      EXPECT_NE(run.console.find("--threads=T"), std::string::npos);
      EXPECT_EQ(run.status, 0);
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "train.txt_tree"));
  }
}

// The rule stays (label modulo C), and so do the console and the files; standard error names
// the labels that became one class.
TEST(Driver, LabelsThatCMakesOneClassAreSaidOnStandardError) {
  const std::string merged = "0 0 0 9 0 0 1\n1 0 9 0 0 1 0 5 5\n2 1 2 3 4 5 6\n2 2 4 6 8 10 12 14\n";
  const std::string apart = "0 0 0 9 0 0 1\n1 0 9 0 0 1 0 5 5\n0 1 2 3 4 5 6\n0 2 4 6 8 10 12 14\n";
  const std::string note = ": warning: train.txt: the labels 0 and 2 share class 0 with C = 2\n";
  const std::string classify = ARDEL_CLASSIFY_PROGRAM;
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  for (const std::string& program : kPrograms) runs.push_back({program, {"train.txt", "4", "2", "3", "3", "1"}});
  runs.push_back({kForestProgram, {"train.txt", "4", "2", "3", "3", "1", "--trees=2"}});
  runs.push_back({classify, {"tree", "train.txt", "4", "2"}});
  for (const auto& [program, arguments] : runs) {
    const std::string name = fs::path(program).filename().string();
    SCOPED_TRACE(name);
    ScratchFolder one, two;
    write_file(one.path() / "train.txt", merged);
    write_file(two.path() / "train.txt", apart);
    for (const fs::path& folder : {one.path(), two.path()}) write_file(folder / "tree", "1\n0\n0\n");
    const RunResult said = run_program(program, arguments, one.path());
    const RunResult silent = run_program(program, arguments, two.path());
    EXPECT_EQ(said.status, 0);
    // Then, as every run that wrote a file, where it was written.
    EXPECT_EQ(said.errors, name + note + silent.errors);
    EXPECT_EQ(silent.errors.find("warning"), std::string::npos) << silent.errors;
    EXPECT_EQ(mask_times(said.console), mask_times(silent.console));
    for (const std::string file : {"train.txt_tree", "train.txt_forest"})
      EXPECT_EQ(fs::exists(one.path() / file) ? read_file(one.path() / file) : "",
                fs::exists(two.path() / file) ? read_file(two.path() / file) : "");
  }
}

TEST(Driver, BadOptionsAreErrorsBeforeTheTreeFileIsTouched) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      // A blank instead of '=' must not be read as maxln 0.
      {{"train.txt", "4", "2", "--threads", "4"},
       "ERROR!!! unknown option \"--threads\": did you mean --threads=4? (the options are --threads=T, --max-depth=D, "
       "--distance=W and --help)\n"},
      {{"--verbose", "train.txt", "4", "2"},
       "ERROR!!! unknown option \"--verbose\" (the options are --threads=T, --max-depth=D, --distance=W and --help)\n"},
      {{"train.txt", "4", "2", "--threads=1000000"},
       "ERROR!!! --threads must be at most 1024, not 1000000\n"},
      {{"train.txt", "4", "2", "--threads=-1"},
       "ERROR!!! --threads must be a whole number of at least 0, not \"-1\"\n"},
      {{"train.txt", "4", "2", "--max-depth=63"},
       "ERROR!!! --max-depth must be a whole number from 0 to 62, not \"63\"\n"},
      {{"train.txt", "4", "2", "--max-depth=x"},
       "ERROR!!! --max-depth must be a whole number from 0 to 62, not \"x\"\n"},
      {{"train.txt", "4", "2", "--distance=euclidean"},
       "ERROR!!! --distance must be normalised, raw or both, not \"euclidean\"\n"},
      {{"train.txt", "4", "2", "--distance="},
       "ERROR!!! --distance must be normalised, raw or both, not \"\"\n"},
  };
  for (const std::string& program : kPrograms) {
    for (const auto& [arguments, message] : cases) {
      ScratchFolder scratch;
      write_file(scratch.path() / "train.txt", kSmall);
      write_file(scratch.path() / "train.txt_tree", "earlier tree\n");
      const RunResult run = run_program(program, arguments, scratch.path());
      EXPECT_EQ(run.console, message);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), "earlier tree\n");
    }
  }
}

// --max-depth as scikit-learn means it: the root's depth is 0 and no leaf lies deeper, a node
// not split for it is a leaf of its majority class, the smallest of a tie. The fixture's full
// tree splits the root (class 1 below) and its upper child (class 0 below, class 2 above).
TEST(Driver, MaxDepthMakesTheNodesAtItLeavesOfTheirMajority) {
  const std::string root =
      "maxlen 6 minLen 6\nentropy is : 1.098612\n\n"
      "Shpelet ID : 2 , Start Position : 2 , Shapelet Length : 3\n\n"
      "Split informationGain : 0.636514 , split position 1 , split distance 0.719736 and the separation gap 1.105172\n\n"
      "Total candidates : 24 , Number of Pruned candidates : <P>\n\n"
      "Time for current shapelet : <T> seconds and Bound Computation Time <T>\n\n\nBhool Count 0\n\n\n";
  const struct {
    std::string depth, console, tree;
  } cases[] = {
      // Node 3 holds classes 0, 0, 2, 2: class 0.
      {"1", root + "entropy is : 0.693147\n\nNode 3 is at the depth limit 1: leaf of class 0\n\n",
       "1\n3\n0.719736\n9 0 0 \n2\n0\n1\n3\n0\n0\n"},
      // The root holds two series of each class: class 0.
      {"0", "maxlen 6 minLen 6\nentropy is : 1.098612\n\nNode 1 is at the depth limit 0: leaf of class 0\n\n",
       "1\n0\n0\n"},
  };
  for (const std::string& program : kPrograms) {
    for (const auto& c : cases) {
      ScratchFolder scratch;
      fs::copy_file(fs::path(ARDEL_FIXTURES) / "one_leaf_then_split.txt", scratch.path() / "f.txt");
      const RunResult run =
          run_program(program, {"f.txt", "6", "3", "3", "3", "1", "--max-depth=" + c.depth}, scratch.path());
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(mask_pruned(mask_times(run.console)), c.console + "Total Execution Time : <T>\n\n") << program;
      EXPECT_EQ(read_file(scratch.path() / "f.txt_tree"), c.tree) << program;
    }
    // A limit deeper than the tree changes nothing.
    ScratchFolder deep, plain;
    for (const fs::path& folder : {deep.path(), plain.path()})
      fs::copy_file(fs::path(ARDEL_FIXTURES) / "one_leaf_then_split.txt", folder / "f.txt");
    const RunResult limited = run_program(program, {"f.txt", "6", "3", "3", "3", "1", "--max-depth=2"}, deep.path());
    const RunResult full = run_program(program, {"f.txt", "6", "3", "3", "3", "1"}, plain.path());
    EXPECT_EQ(mask_times(limited.console), mask_times(full.console));
    EXPECT_EQ(read_file(deep.path() / "f.txt_tree"), read_file(plain.path() / "f.txt_tree"));
  }
}

TEST(Driver, LengthsPastTheLongestSeriesCostNothing) {
  // Both programs stop at the longest length that gives a window: a maxln of two billion must
  // give the same run as the longest series length, at once.
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", kSmall);
    const RunResult plain = run_program(program, {"train.txt", "4", "2", "8", "2", "1"}, scratch.path());
    const std::string plain_tree = read_file(scratch.path() / "train.txt_tree");
    const RunResult wide =
        run_program(program, {"train.txt", "4", "2", "2000000000", "2", "1"}, scratch.path());
    EXPECT_EQ(mask_times(wide.console), mask_times(plain.console));
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), plain_tree);
  }
}

TEST(Driver, AOneSeriesRootIsALeafWithoutASearch) {
  // Quadratic in the length if it were searched: a million values must take no time.
  std::string line = "3";
  for (int k = 0; k < 1000000; ++k) line += k % 2 == 0 ? " 1.5" : " -2";
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "train.txt", line + "\n");
    const RunResult run = run_program(program, {"train.txt", "1", "5"}, scratch.path());
    EXPECT_EQ(mask_times(run.console),
              "maxlen 1000000 minLen 1000000\nentropy is : 0.000000\n\n"
              "No split found for node 1: leaf of class 3\n\nTotal Execution Time : <T>\n\n");
    EXPECT_EQ(read_file(scratch.path() / "train.txt_tree"), "1\n0\n3\n");
  }
}

TEST(Driver, AHugeClassCountCostsNothing) {
  // The labels 1 to 3 are their own classes with any C above 3: the runs must be the same.
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    fs::copy_file(fs::path(ARDEL_EXAMPLES) / "cbf_train.txt", scratch.path() / "cbf.txt");
    const RunResult four = run_program(program, {"cbf.txt", "30", "4", "40", "20"}, scratch.path());
    const std::string tree = read_file(scratch.path() / "cbf.txt_tree");
    const RunResult huge = run_program(program, {"cbf.txt", "30", "2000000000", "40", "20"}, scratch.path());
    EXPECT_EQ(huge.status, 0);
    EXPECT_EQ(mask_times(huge.console), mask_times(four.console));
    EXPECT_EQ(read_file(scratch.path() / "cbf.txt_tree"), tree);
  }
}

// The candidate counts' line of every node, which a run of three channels counts over all three.
std::string without_counts(std::string console) {
  for (size_t at = console.find("Total candidates : "); at != std::string::npos;
       at = console.find("Total candidates : ", at + 1))
    console.erase(at, console.find('\n', at) - at);
  return console;
}

// Channels 1 and 3 cannot split: the run of three channels is the run of channel 2 alone,
// each shapelet said to be channel 2's in the report and in the tree file.
TEST(Driver, ARunOfSeveralChannelsNamesEachShapeletsChannel) {
  for (const std::string& program : kPrograms) {
    ScratchFolder scratch;
    write_file(scratch.path() / "bumps.ts", channel_bump_ts());
    write_file(scratch.path() / "two.ts", channel_bump_ts(2));
    const RunResult several = run_program(program, {"bumps.ts", "6", "2", "6", "3", "1"}, scratch.path());
    const RunResult two = run_program(program, {"two.ts", "6", "2", "6", "3", "1"}, scratch.path());
    ASSERT_EQ(several.status, 0) << several.console;
    ASSERT_EQ(two.status, 0) << two.console;
    const std::string report = mask_times(several.console);
    const size_t first = report.find("Shpelet ID");
    ASSERT_NE(first, std::string::npos) << report;
    const std::string first_line = report.substr(first, report.find('\n', first) - first);
    EXPECT_EQ(first_line.substr(first_line.size() - 14), " , Channel : 2") << first_line;
    std::string alone = mask_times(two.console);
    alone.insert(alone.find('\n', alone.find("Shpelet ID")), " , Channel : 2");
    EXPECT_EQ(without_counts(report), without_counts(alone));
    // One split into two pure leaves.
    const std::string tree = read_file(scratch.path() / "two.ts_tree");
    EXPECT_EQ(std::count(tree.begin(), tree.end(), '\n'), 10) << tree;
    std::string expected = "ardel channels 3\n1\nchannel 2\n";
    expected.append(tree, 2);
    EXPECT_EQ(read_file(scratch.path() / "bumps.ts_tree"), expected);
  }
}

}  // namespace
}  // namespace ardel::test
