#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ardel::test {

struct RunResult {
  std::string console;  // standard output
  std::string errors;   // standard error (run_program and run_program_signalled)
  int status = -1;      // exit status; -1 when the program did not exit normally
};

// Runs a program in `folder` with the given arguments, standard input closed, and collects
// its standard output and standard error. No shell is involved.
RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder);

// As run_program, but sends `signal_number` to the program as soon as its output holds
// `signal_after`.
RunResult run_program_signalled(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& folder, std::string_view signal_after,
                                int signal_number);

// As run_program_signalled, but standard output and standard error are one pseudo-terminal,
// as a person at a terminal sees them: `console` is everything it showed (line breaks as
// the terminal gets them, "\r\n"); `errors` stays empty.
RunResult run_program_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, std::string_view signal_after,
                                  int signal_number);

// As run_program, but standard output is a pipe whose reader has gone before the program
// starts: its first write to it meets SIGPIPE.
RunResult run_program_without_reader(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::filesystem::path& folder);

// The console text with every time figure replaced by <T>.
std::string mask_times(const std::string& console);

// A node's candidate figures: the "Total candidates" and "Number of Pruned candidates" counts.
struct CandidateCounts {
  long long total = 0, pruned = 0;
  bool operator==(const CandidateCounts&) const = default;
};

// The console text with every pruned count replaced by <P>: the count of the matrix program
// depends on how early it can abandon candidates, not on the tree.
std::string mask_pruned(const std::string& console);

// Every node's candidate figures, in order.
std::vector<CandidateCounts> candidate_counts(const std::string& console);

// The lines of the console text that begin with `prefix`, in order.
std::vector<std::string> lines_starting_with(const std::string& console, const std::string& prefix);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// A fresh, empty folder for one test, removed when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A .ts file of six cases of 12 values in classes "a" and "b" in turn, of three channels where
// only channel 2 tells the classes apart: its "b" cases hold a bump of 5 over three values,
// each at a start of its own; channels 1 and 3 hold the same values in every case, which no
// candidate can split. With `channel` 1, 2 or 3, that channel alone as a univariate file.
std::string channel_bump_ts(int channel = 0);

// The shared data folder beside the checkout, or empty: then the caller skips, unless CI=true,
// where its absence is a failure (the macro below does both).
std::filesystem::path shared_folder();
bool running_in_ci();

#define ARDEL_REQUIRE_SHARED()                                                       \
  do {                                                                               \
    if (::ardel::test::shared_folder().empty()) {                                    \
      if (::ardel::test::running_in_ci()) FAIL() << "the shared data folder is missing"; \
      GTEST_SKIP() << "the shared data folder beside the checkout is absent";        \
    }                                                                                \
  } while (0)

inline const std::string kBoundProgram = ARDEL_BOUND_PROGRAM;
inline const std::string kMatrixProgram = ARDEL_MATRIX_PROGRAM;
inline const std::vector<std::string> kPrograms = {kBoundProgram, kMatrixProgram};
inline const std::string kForestProgram = ARDEL_FOREST_PROGRAM;

}  // namespace ardel::test
