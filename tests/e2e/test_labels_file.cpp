// A tree (or forest) file and the labels file beside it are one result: they are written
// together or not at all, and a name too long for the labels file is said before the search.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "tests/e2e/run_program.h"

namespace ardel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kForms = fs::path(ARDEL_FIXTURES) / "forms";
const std::string kClassify = ARDEL_CLASSIFY_PROGRAM;
const std::string kTreeSvg = ARDEL_TREE_SVG_PROGRAM;

// A learner and the suffix of the file it writes.
struct Writer {
  std::string program, suffix;
};
const Writer kWriters[] = {{kBoundProgram, "_tree"}, {kMatrixProgram, "_tree"}, {kForestProgram, "_forest"}};

std::vector<std::string> learning(const std::string& train) {
  return {train, "6", "2", "6", "3", "1", "--threads=2"};
}

// A training file's name of `length` bytes that ends in `extension`.
std::string name_of(size_t length, const std::string& extension) {
  return std::string(length - extension.size(), 'n') + extension;
}

std::vector<std::string> files_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A tree or forest file of 249 to 255 bytes has no labels file beside it (its name would pass
// the limit of one name): it is read as a tree of numbers, as the one of a short name is.
TEST(LabelsFile, FilesOfTheLongestNamesAreReadAsTreesOfNumbers) {
  for (const Writer& writer : kWriters) {
    ScratchFolder scratch;
    fs::copy_file(kForms / "classic.txt", scratch.path() / "t.txt");
    ASSERT_EQ(run_program(writer.program, learning("t.txt"), scratch.path()).status, 0);
    const RunResult usual = run_program(kClassify, {"t.txt" + writer.suffix, "t.txt", "6", "2"}, scratch.path());
    ASSERT_EQ(usual.status, 0) << usual.console;
    for (const size_t length : {size_t{249}, size_t{252}, size_t{255}}) {
      SCOPED_TRACE(writer.program + ", " + std::to_string(length) + " bytes");
      const std::string train = name_of(length - writer.suffix.size(), ".txt");
      const std::string learned = train + writer.suffix;
      fs::copy_file(kForms / "classic.txt", scratch.path() / train);
      ASSERT_EQ(run_program(writer.program, learning(train), scratch.path()).status, 0);
      EXPECT_EQ(read_file(scratch.path() / learned), read_file(scratch.path() / ("t.txt" + writer.suffix)));
      const RunResult classified = run_program(kClassify, {learned, train, "6", "2"}, scratch.path());
      EXPECT_EQ(classified.status, 0);
      EXPECT_EQ(classified.console, usual.console);
      const RunResult drawn = run_program(kTreeSvg, {learned}, scratch.path());
      if (writer.suffix == "_forest") {
        EXPECT_EQ(drawn.console.rfind("ERROR : the tree file " + learned + " is a forest file", 0), 0u) << drawn.console;
        EXPECT_EQ(drawn.status, 1);
      } else if (length + 4 <= 255) {
        EXPECT_EQ(drawn.status, 0) << drawn.console;
        EXPECT_TRUE(fs::exists(scratch.path() / (learned + ".svg")));
      } else {  // the picture's name would pass the limit
        EXPECT_EQ(drawn.console, "ERROR : cannot create the picture " + learned + ".svg\n");
        EXPECT_EQ(drawn.status, 1);
      }
    }
  }
}

// Word labels need the labels file: a name too long for it is said at once, before the search
// and before any file is touched; one that just fits is written.
TEST(LabelsFile, ALabelsFileNameTooLongIsRefusedBeforeTheSearch) {
  for (const Writer& writer : kWriters) {
    const size_t longest = 255 - writer.suffix.size() - std::string(".labels").size();
    for (const size_t length : {longest, longest + 1, longest + 3}) {
      SCOPED_TRACE(writer.program + ", " + std::to_string(length) + " bytes");
      ScratchFolder scratch;
      const std::string train = name_of(length, ".ts");
      const std::string learned = train + writer.suffix;
      fs::copy_file(kForms / "words.ts", scratch.path() / train);
      write_file(scratch.path() / learned, "earlier\n");
      const RunResult run = run_program(writer.program, learning(train), scratch.path());
      if (length == longest) {
        EXPECT_EQ(run.status, 0) << run.console;
        EXPECT_EQ(read_file(scratch.path() / (learned + ".labels")), "ardel labels 1\nup\ndown\n");
        continue;
      }
      EXPECT_EQ(run.console, "maxlen 12 minLen 8\nERROR : cannot write the labels file " + learned +
                                 ".labels: File name too long\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(read_file(scratch.path() / learned), "earlier\n");
      EXPECT_EQ(files_in(scratch.path()), (std::vector<std::string>{train, learned}));
    }
  }
}

// A labels file that cannot be written (a folder of its name) fails the run before the search,
// and leaves the earlier tree file as it was.
TEST(LabelsFile, ALabelsFileThatCannotBeWrittenKeepsTheEarlierPair) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.program);
    ScratchFolder scratch;
    const std::string learned = "train.ts" + writer.suffix;
    fs::copy_file(kForms / "words.ts", scratch.path() / "train.ts");
    write_file(scratch.path() / learned, "earlier\n");
    fs::create_directory(scratch.path() / (learned + ".labels"));
    const RunResult run = run_program(writer.program, learning("train.ts"), scratch.path());
    EXPECT_EQ(run.console, "maxlen 12 minLen 8\nERROR : cannot write the labels file " + learned +
                               ".labels: Is a directory\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(scratch.path() / learned), "earlier\n");
    EXPECT_EQ(files_in(scratch.path()), (std::vector<std::string>{"train.ts", learned, learned + ".labels"}));
  }
}

// A standard output with no reader (`| head -1`) ends every learner with the earlier pair as
// it was: the reports come before the files are put in place.
TEST(LabelsFile, AStandardOutputWithNoReaderKeepsTheEarlierPair) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.program);
    ScratchFolder scratch;
    const std::string learned = "train.ts" + writer.suffix;
    fs::copy_file(kForms / "words.ts", scratch.path() / "train.ts");
    write_file(scratch.path() / learned, "earlier\n");
    write_file(scratch.path() / (learned + ".labels"), "ardel labels 1\nearlier\n");
    const RunResult run = run_program_without_reader(writer.program, learning("train.ts"), scratch.path());
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_EQ(read_file(scratch.path() / learned), "earlier\n");
    EXPECT_EQ(read_file(scratch.path() / (learned + ".labels")), "ardel labels 1\nearlier\n");
    EXPECT_EQ(files_in(scratch.path()), (std::vector<std::string>{"train.ts", learned, learned + ".labels"}));
  }
}

}  // namespace
}  // namespace ardel::test
