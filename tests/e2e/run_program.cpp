/*
 * Starts programs as child processes for the end-to-end tests, collects their output and exit
 * status, and prepares or picks apart the text the tests compare. A run goes through fork and exec
 * in a given folder; the parent then reads until the child's output ends, and only after that
 * waits for its status. The variants differ in where the output goes: two pipes, one
 * pseudo-terminal, or a pipe nobody reads. The remaining helpers mask changing figures, extract
 * counts and handle files and scratch folders.
 */
#include "tests/e2e/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ardel::test {

namespace {

// In a child: enters `folder` and becomes `program` with `arguments`; never returns.
[[noreturn]] void exec_in(const std::filesystem::path& folder, const std::string& program,
                          const std::vector<std::string>& arguments) {
  // _exit rather than exit, so that the forked copy neither runs the test program's exit handlers
  // nor flushes its buffered output a second time. Status 127 is what shells use for a command
  // that cannot be run.
  if (chdir(folder.c_str()) != 0) _exit(127);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv does not search PATH, and the folder has already changed, so a relative program path is
  // taken from the new folder.
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Starts the program in `folder` with standard input closed; its standard output comes out of
// `output`, and its standard error out of `*errors` when that is given (else it is the test's).
pid_t start_program(const std::string& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder, int& output, int* errors = nullptr) {
  int out[2], err[2] = {-1, -1};
  if (pipe(out) != 0 || (errors != nullptr && pipe(err) != 0)) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (errors != nullptr) {
      dup2(err[1], STDERR_FILENO);
      close(err[0]);
      close(err[1]);
    }
    // Reading from /dev/null reports end of file at once, so a program that reads its input does
    // not wait on the test's.
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    exec_in(folder, program, arguments);
  }
  // The parent must drop its copy of the write end: while any copy is open, reading the pipe never
  // reports its end and finish_program would not return.
  close(out[1]);
  output = out[0];
  if (errors != nullptr) {
    close(err[1]);
    *errors = err[0];
  }
  return child;
}

// Reads both outputs as they come, so that neither pipe fills while the other is waited on.
RunResult finish_program(pid_t child, int output, int errors, std::string_view signal_after, int signal_number) {
  RunResult result;
  char buffer[65536];
  // An empty text means no signal is wanted, so it counts as already sent.
  bool signalled = signal_after.empty();
  pollfd pipes[2] = {{output, POLLIN, 0}, {errors, POLLIN, 0}};
  // A finished pipe has its descriptor set to -1, which poll ignores; the loop ends when both are
  // finished.
  while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
    if (poll(pipes, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (pollfd& p : pipes) {
      // A closed pipe can show as POLLHUP without POLLIN, so any event leads to a read, and that
      // read then returns 0.
      if (p.fd < 0 || p.revents == 0) continue;
      const ssize_t got = read(p.fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(p.fd);
        p.fd = -1;
        continue;
      }
      (&p == &pipes[0] ? result.console : result.errors).append(buffer, static_cast<size_t>(got));
    }
    // Searches all the text so far, not just the last piece, so a text split between two reads is
    // found. The child has not been waited for yet, so its process number still belongs to it.
    if (!signalled && result.console.find(signal_after) != std::string::npos) {
      kill(child, signal_number);
      signalled = true;
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A program ended by a signal has no exit status and is given -1, which no normal exit can
  // produce.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder) {
  int output = -1, errors = -1;
  const pid_t child = start_program(program, arguments, folder, output, &errors);
  return finish_program(child, output, errors, {}, 0);
}

RunResult run_program_signalled(const std::string& program, const std::vector<std::string>& arguments,
                                const std::filesystem::path& folder, std::string_view signal_after,
                                int signal_number) {
  int output = -1, errors = -1;
  const pid_t child = start_program(program, arguments, folder, output, &errors);
  return finish_program(child, output, errors, signal_after, signal_number);
}

// The terminal is the child's standard input, output and error at once, so both outputs arrive
// mixed in console and errors stays empty. With the default terminal settings, each newline
// arrives as \r\n.
RunResult run_program_on_terminal(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, std::string_view signal_after,
                                  int signal_number) {
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    exec_in(folder, program, arguments);
  }
  RunResult result;
  char buffer[65536];
  bool signalled = signal_after.empty();
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the program's side of the terminal is closed
    result.console.append(buffer, static_cast<size_t>(got));
    if (!signalled && result.console.find(signal_after) != std::string::npos) {
      kill(child, signal_number);
      signalled = true;
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

RunResult run_program_without_reader(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::filesystem::path& folder) {
  int output = -1;
  const pid_t child = start_program(program, arguments, folder, output);
  // With the only read end closed, a later write by the program raises SIGPIPE, or fails with
  // EPIPE if it ignores that signal. A death by SIGPIPE is returned as -1. Standard error still
  // goes to the test's own.
  close(output);
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Six series of 12 values, alternately of class a and b. Channel 0 writes all three dimensions; 1
// to 3 writes that dimension alone as a univariate problem. Only dimension 2 tells the classes
// apart, so channels 1 and 3 give the same values for both.
std::string channel_bump_ts(int channel) {
  const std::vector<double> plain = {0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2};
  std::string text = channel == 0 ? "@problemName bumps\n@univariate false\n@dimensions 3\n"
                                  : "@problemName bumps\n@univariate true\n";
  text += "@equalLength true\n@seriesLength 12\n@classLabel true a b\n@data\n";
  for (int k = 0; k < 6; ++k) {
    for (int d = 1; d <= 3; ++d) {
      if (channel != 0 && d != channel) continue;
      std::vector<double> values = plain;
      // Class b gets 5 added to three neighbouring values, one place later each time: positions 3
      // to 5 for k = 1, 4 to 6 for k = 3 and 5 to 7 for k = 5.
      if (d == 2 && k % 2 == 1)
        for (int t = 3 + k / 2; t < 6 + k / 2; ++t) values[static_cast<size_t>(t)] += 5.0;
      for (size_t t = 0; t < values.size(); ++t) {
        std::ostringstream value;
        value << values[t];
        if (t > 0) text += ',';
        text += value.str();
      }
      text += ":";
    }
    text += k % 2 == 0 ? "a\n" : "b\n";
  }
  return text;
}

// Turns "Total Execution Time : 12.5" into "Total Execution Time : <T>". A label with no digit or
// point right after it is left as it is, so masking twice changes nothing more.
std::string mask_times(const std::string& console) {
  static const char* const labels[] = {"Time for current shapelet : ", "Bound Computation Time ",
                                       "Total Execution Time : "};
  std::string masked = console;
  for (const char* label : labels) {
    const std::string text = label;
    for (size_t at = masked.find(text); at != std::string::npos; at = masked.find(text, at)) {
      // Moving past the label makes the next search start beyond it, so the loop advances even
      // when nothing is replaced.
      at += text.size();
      size_t end = at;
      while (end < masked.size() && ((masked[end] >= '0' && masked[end] <= '9') || masked[end] == '.'))
        ++end;
      if (end > at) masked.replace(at, end - at, "<T>");
    }
  }
  return masked;
}

namespace {
constexpr std::string_view kTotalLabel = "Total candidates : ";
constexpr std::string_view kPrunedLabel = " , Number of Pruned candidates : ";
}  // namespace

// Masks the digits only, so the totals on the same lines are still compared.
std::string mask_pruned(const std::string& console) {
  std::string masked = console;
  for (size_t at = masked.find(kPrunedLabel); at != std::string::npos; at = masked.find(kPrunedLabel, at)) {
    at += kPrunedLabel.size();
    size_t end = at;
    while (end < masked.size() && masked[end] >= '0' && masked[end] <= '9') ++end;
    if (end > at) masked.replace(at, end - at, "<P>");
  }
  return masked;
}

// "Total candidates : 200 , Number of Pruned candidates : 35" gives total 200 and pruned 35, as
// stoll stops at the first character that is no digit. Without the second label pruned is -1. A
// label with no number after it makes stoll throw.
std::vector<CandidateCounts> candidate_counts(const std::string& console) {
  std::vector<CandidateCounts> counts;
  for (const std::string& line : lines_starting_with(console, std::string(kTotalLabel))) {
    CandidateCounts c;
    const size_t pruned = line.find(kPrunedLabel);
    c.total = std::stoll(line.substr(kTotalLabel.size()));
    c.pruned = pruned == std::string::npos ? -1 : std::stoll(line.substr(pruned + kPrunedLabel.size()));
    counts.push_back(c);
  }
  return counts;
}

std::vector<std::string> lines_starting_with(const std::string& console, const std::string& prefix) {
  std::vector<std::string> found;
  size_t begin = 0;
  while (begin < console.size()) {
    size_t end = console.find('\n', begin);
    // The last line counts even when no newline ends it.
    if (end == std::string::npos) end = console.size();
    const std::string line = console.substr(begin, end - begin);
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
    begin = end + 1;
  }
  return found;
}

// A file that cannot be opened reads as an empty string, just as an empty file does. Binary mode
// keeps the bytes unchanged for exact comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ardel_test_XXXXXX").string();
  // mkdtemp creates the folder and writes its unique name over the X characters, so pattern holds
  // the real path only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code does not report a failed removal by throwing, which would end
  // the program if it left a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Gives an empty path when the folder has no golden directory, so callers can test for that. The
// error code keeps a failed lookup from throwing.
std::filesystem::path shared_folder() {
  const std::filesystem::path shared = ARDEL_SHARED;
  std::error_code error;
  if (std::filesystem::is_directory(shared / "golden", error)) return shared;
  return {};
}

bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace ardel::test
