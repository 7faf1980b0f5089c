#include "tree/tree_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/fatal.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

// What the signal handler and the exit handler need: a signal handler can reach nothing else,
// and may only call async-signal-safe functions, so the path and the message are kept ready.
// While `armed`, a signal that ends the run removes the temporary file and says so; once the
// file is renamed or given up, the signals take their default course (a run that already said
// why it failed says nothing more). Whoever moves the state from armed first (a handler, the
// rename, giving up) has the last word: a signal and a failure never both report.
enum WatchState : int { kIdle, kArmed, kEnding };
struct PendingTree {
  std::atomic<int> state{kIdle};
  char temporary[4096] = {};
  char message[8192] = {};
  size_t message_length = 0;
  // Standard error is a terminal, where a progress line may stand unfinished: the message
  // must not be glued to it.
  bool ends_terminal_line = false;
};
static_assert(std::atomic<int>::is_always_lock_free);  // so a signal handler may use it
PendingTree pending;

// A signal's handler is ending the run (on another thread) with its message: nothing more is
// to be said or done here than wait for that end.
[[noreturn]] void wait_for_the_end() {
  for (;;) pause();
}

// Takes the temporary file back from the signals' care; false when it was not in their care.
bool take_watch() {
  int expected = kArmed;
  if (pending.state.compare_exchange_strong(expected, kIdle)) return true;
  if (expected == kEnding) wait_for_the_end();
  return false;
}

void remove_pending() {
  if (!take_watch()) return;
  unlink(pending.temporary);
  pending.temporary[0] = '\0';
}

void give_up(TreeFile& tree) {
  if (!tree.watched) return;
  tree.watched = false;
  remove_pending();
}

extern "C" void on_interrupt(int signal_number) {
  int expected = kArmed;
  if (!pending.state.compare_exchange_strong(expected, kEnding)) {
    if (expected == kEnding) wait_for_the_end();  // a second signal, on another thread
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  unlink(pending.temporary);
  // A closed standard output (the reader of a pipe gone) ends the run quietly: there is no one
  // to tell.
  if (signal_number != SIGPIPE) {
    if (pending.ends_terminal_line) {
      constexpr char kErase[] = "\r\033[K";
      [[maybe_unused]] ssize_t erased = write(STDERR_FILENO, kErase, sizeof kErase - 1);
    }
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, pending.message, pending.message_length);
  }
  _exit(128 + signal_number);
}

std::string kind_word(FileKind kind) { return kind == FileKind::forest ? "forest" : "tree"; }

void watch_for_interrupts(TreeFile& tree, bool earlier_tree) {
  std::strncpy(pending.temporary, tree.temporary.c_str(), sizeof pending.temporary - 1);
  const std::string file = kind_word(tree.kind) + " file " + printable_name(tree.name);
  const std::string message =
      "ERROR : the run was interrupted; " +
      (earlier_tree ? "the earlier " + file + " is unchanged\n" : "no " + file + " was written\n");
  pending.message_length = std::min(message.size(), sizeof pending.message);
  pending.ends_terminal_line = isatty(STDERR_FILENO) != 0;
  std::memcpy(pending.message, message.data(), pending.message_length);
  static const bool registered = std::atexit(remove_pending) == 0;
  (void)registered;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // A hang-up (the terminal closed) and a closed pipe on standard output end a run as an
  // interrupt does; each blocks the others while it runs.
  constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (const int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
  tree.watched = true;
  pending.state.store(kArmed);
}

// "<target>.partial-XXXXXX", its file name cut short where the target's is too long for the
// suffix to fit the limit of one name.
std::string temporary_pattern(const std::string& target) {
  constexpr std::string_view kSuffix = ".partial-XXXXXX";
  constexpr size_t kLongestName = NAME_MAX;
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = target.substr(start);
  if (name.size() + kSuffix.size() > kLongestName) name.resize(kLongestName - kSuffix.size());
  return target.substr(0, start) + name + std::string(kSuffix);
}

// What a new file's permissions are: 0666 less the process's umask.
mode_t usual_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The system's reason for `error`, after ": "; none for 0.
std::string reason(int error) { return error == 0 ? "" : std::string(": ") + std::strerror(error); }

// A tree file's messages are the learners' own and give no reason; a forest file's do.
std::string message_about(const TreeFile& tree, const std::string& what, int error) {
  return "ERROR : cannot " + what + " the " + kind_word(tree.kind) + " file " + printable_name(tree.name) +
         (tree.kind == FileKind::forest ? reason(error) : "") + "\n";
}

[[noreturn]] void cannot_create(TreeFile& tree, int error) {
  give_up(tree);
  raise_fatal(message_about(tree, "create", error));
}

[[noreturn]] void cannot_write(TreeFile& tree, int error) {
  give_up(tree);
  raise_fatal(message_about(tree, "write", error));
}

[[noreturn]] void cannot_write_labels(TreeFile& tree, int error) {
  give_up(tree);
  raise_fatal("ERROR : cannot write the labels file " + printable_name(tree.labels_name) + reason(error) + "\n");
}

// A labels file whose name is too long for the file system. Found before anything is written,
// so that a long search does not end in this failure.
void check_labels_name(TreeFile& tree) {
  struct stat status {};
  if (lstat(tree.labels_name.c_str(), &status) != 0 && errno == ENAMETOOLONG) cannot_write_labels(tree, ENAMETOOLONG);
}

// Whether the shapelet's values, written with six significant digits, keep its z-normalised
// shape: no value moves by more than a hundredth of the window's deviation (six digits move a value
// by up to 5e-6 of its magnitude, so only windows far from 0 against their spread are affected).
bool six_digits_keep(const double* values, int32_t length) {
  double sum = 0.0;
  for (int32_t t = 0; t < length; ++t) sum += values[t];
  const double mean = sum / length;
  double squares = 0.0;
  for (int32_t t = 0; t < length; ++t) squares += (values[t] - mean) * (values[t] - mean);
  const double deviation = std::sqrt(squares / length);
  double moved = 0.0;
  char text[32];
  for (int32_t t = 0; t < length; ++t) {
    std::snprintf(text, sizeof text, "%g", values[t]);
    moved = std::max(moved, std::fabs(std::strtod(text, nullptr) - values[t]));
  }
  return moved <= 1e-2 * deviation;
}

}  // namespace

void create_tree_file(TreeFile& tree, const std::string& name, const std::vector<std::string>& word_classes,
                      FileKind kind) {
  tree.name = name;
  tree.target = name;
  tree.kind = kind;
  tree.labels_name = labels_file_name(name);
  if (!word_classes.empty()) check_labels_name(tree);
  std::error_code error;
  const fs::file_status status = fs::status(name, error);
  if (fs::is_directory(status)) cannot_create(tree, EISDIR);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) {
    // A device or the like: written in place, as before.
    errno = 0;
    tree.out.open(name, std::ios::out | std::ios::trunc);
    if (!tree.out) cannot_create(tree, errno);
    return;
  }
  if (fs::is_symlink(fs::symlink_status(name, error))) {
    const fs::path resolved = fs::canonical(name, error);
    if (!error) tree.target = resolved.string();
  }
  // Beside the target, so that the rename stays within one file system, and a name that
  // stays within the limit of one name whenever the tree file's does.
  std::string pattern = temporary_pattern(tree.target);
  const int fd = mkstemp(pattern.data());
  if (fd < 0) cannot_create(tree, errno);
  // The new tree keeps the earlier one's permissions, or takes the usual ones.
  mode_t mode = 0;
  struct stat earlier {};
  if (exists && stat(tree.target.c_str(), &earlier) == 0) {
    mode = earlier.st_mode & 07777;
  } else {
    mode = usual_mode();
  }
  fchmod(fd, mode);
  close(fd);
  tree.temporary = pattern;
  watch_for_interrupts(tree, exists);
  errno = 0;
  tree.out.open(tree.temporary, std::ios::out | std::ios::trunc);
  if (!tree.out) cannot_create(tree, errno);
}

void cannot_write_tree_file(TreeFile& tree) { cannot_write(tree, errno); }

void commit_tree_file(TreeFile& tree) {
  errno = 0;
  tree.out.close();
  if (tree.out.fail()) cannot_write(tree, errno);
  if (tree.temporary.empty()) return;
  const int fd = open(tree.temporary.c_str(), O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    cannot_write(tree, error);
  }
  close(fd);
  if (std::rename(tree.temporary.c_str(), tree.target.c_str()) != 0) cannot_write(tree, errno);
  tree.watched = false;
  if (take_watch()) pending.temporary[0] = '\0';  // renamed: nothing left to remove
}

TreeFile::~TreeFile() { give_up(*this); }

std::string labels_file_name(const std::string& tree_name) { return tree_name + ".labels"; }

void save_labels_beside(const std::string& tree_name, const std::vector<std::string>& word_classes) {
  const std::string name = labels_file_name(tree_name);
  if (word_classes.empty()) {
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(name, error))) fs::remove(name, error);
    return;
  }
  std::string pattern = temporary_pattern(name);
  const int fd = mkstemp(pattern.data());
  if (fd < 0) raise_fatal("ERROR : cannot write the labels file " + printable_name(name) + "\n");
  std::string text = "ardel labels 1\n";
  for (const std::string& label : word_classes) text += label + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       fchmod(fd, usual_mode()) == 0 && fsync(fd) == 0;
  close(fd);
  if (!written || std::rename(pattern.c_str(), name.c_str()) != 0) {
    unlink(pattern.c_str());
    raise_fatal("ERROR : cannot write the labels file " + printable_name(name) + "\n");
  }
}

void append_channels_line(std::ostream& out, int32_t channel_count) {
  out << "ardel channels " << channel_count << std::endl;
}

void append_node_record(std::ostream& out, int64_t node_number, const DistanceLine& best,
                        const Series* const* series, int32_t channel) {
  const Series& source = *series[best.candidate.series_index];
  out << node_number << std::endl;
  if (channel != kNoChannel) out << "channel " << channel + 1 << std::endl;
  out << best.candidate.length << std::endl;
  out << best.split.distance << std::endl;
  // The shapelet's values as they were read.
  std::vector<double> read(static_cast<size_t>(best.candidate.length));
  for (int32_t t = 0; t < best.candidate.length; ++t) read[t] = read_value(source, best.candidate.start + t);
  const double* values = read.data();
  if (six_digits_keep(values, best.candidate.length)) {
    for (int32_t t = 0; t < best.candidate.length; ++t) out << values[t] << ' ';
  } else {
    // Six digits would change the shapelet's shape (values like time stamps near 1.7e9 all
    // read back alike): each value is written with the digits it needs to read back exactly.
    char text[32];
    for (int32_t t = 0; t < best.candidate.length; ++t) {
      const auto written = std::to_chars(text, text + sizeof text, values[t]);
      out.write(text, written.ptr - text) << ' ';
    }
  }
  out << std::endl;
}

void append_leaf_record(std::ostream& out, int64_t node_number, int32_t label_class) {
  out << node_number << std::endl;
  out << "0" << std::endl;
  out << label_class << std::endl;
}

}  // namespace ardel
