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

#include "base/diagnostics.h"
#include "base/fatal.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

// What the signal handler and the exit handler need: a signal handler can reach nothing else,
// and may only call async-signal-safe functions, so the paths and the message are kept ready.
// While `armed`, a signal that ends the run removes the temporary files and says so; once the
// tree is renamed or given up, the signals take their default course (a run that already said
// why it failed says nothing more). Whoever moves the state from armed first (a handler, the
// rename, giving up) has the last word: a signal and a failure never both report. While the
// files are put in place (`placing`), a signal is held until that step has ended.
enum WatchState : int { kIdle, kArmed, kPlacing, kEnding };
struct PendingTree {
  std::atomic<int> state{kIdle};
  std::atomic<int> held_signal{0};  // one that came while the files were put in place
  char temporary[4096] = {};
  char labels_temporary[4096] = {};
  char message[8192] = {};
  size_t message_length = 0;
  char note[8448] = {};  // the message as standard error says it (see failure_note)
  size_t note_length = 0;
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

// Takes the temporary files back from the signals' care; false when they were not in it.
bool take_watch() {
  int expected = kArmed;
  if (pending.state.compare_exchange_strong(expected, kIdle)) return true;
  if (expected == kEnding) wait_for_the_end();
  return false;
}

void unlink_pending() {
  unlink(pending.temporary);
  if (pending.labels_temporary[0] != '\0') unlink(pending.labels_temporary);
}

void forget_pending() {
  pending.temporary[0] = '\0';
  pending.labels_temporary[0] = '\0';
}

void remove_pending() {
  if (!take_watch()) return;
  unlink_pending();
  forget_pending();
}

void give_up(TreeFile& tree) {
  if (tree.watched) {
    tree.watched = false;
    remove_pending();
  }
  if (!tree.labels_temporary.empty()) unlink(tree.labels_temporary.c_str());
  tree.labels_temporary.clear();
}

extern "C" void on_interrupt(int signal_number) {
  int expected = kArmed;
  if (!pending.state.compare_exchange_strong(expected, kEnding)) {
    if (expected == kEnding) wait_for_the_end();  // a second signal, on another thread
    if (expected == kPlacing) {
      // Held: the step that puts the files in place raises it again when it ends. Looked at
      // once more after holding it, as the step may have ended meanwhile.
      pending.held_signal.store(signal_number);
      if (pending.state.load() == kPlacing) return;
    }
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  unlink_pending();
  // A closed standard output (the reader of a pipe gone) ends the run quietly: there is no one
  // to tell.
  if (signal_number != SIGPIPE) {
    if (pending.ends_terminal_line) {
      constexpr char kErase[] = "\r\033[K";
      [[maybe_unused]] ssize_t erased = write(STDERR_FILENO, kErase, sizeof kErase - 1);
    }
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, pending.message, pending.message_length);
    [[maybe_unused]] ssize_t noted = write(STDERR_FILENO, pending.note, pending.note_length);
  }
  _exit(128 + signal_number);
}

std::string kind_word(FileKind kind) {
  return kind == FileKind::forest ? "forest" : kind == FileKind::predictions ? "predictions" : "tree";
}

void watch_for_interrupts(TreeFile& tree, bool earlier_tree) {
  std::strncpy(pending.temporary, tree.temporary.c_str(), sizeof pending.temporary - 1);
  pending.labels_temporary[0] = '\0';
  const std::string file = kind_word(tree.kind) + " file " + printable_name(tree.name);
  const std::string message =
      "ERROR : the run was interrupted; " +
      (earlier_tree ? "the earlier " + file + " is unchanged\n" : "no " + file + " was written\n");
  pending.message_length = std::min(message.size(), sizeof pending.message);
  pending.ends_terminal_line = isatty(STDERR_FILENO) != 0;
  std::memcpy(pending.message, message.data(), pending.message_length);
  const std::string note = failure_note(message);
  pending.note_length = std::min(note.size(), sizeof pending.note);
  std::memcpy(pending.note, note.data(), pending.note_length);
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
  pending.held_signal.store(0);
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

// A tree file's messages are the learners' own and give no reason; the other files' do.
std::string message_about(const TreeFile& tree, const std::string& what, int error) {
  return "ERROR : cannot " + what + " the " + kind_word(tree.kind) + " file " + printable_name(tree.name) +
         (tree.kind == FileKind::tree ? "" : reason(error)) + "\n";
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

// A labels file that cannot have its name: one too long for the file system, or a folder's.
// Found before anything is written, so that a long search does not end in this failure.
void check_labels_name(TreeFile& tree) {
  struct stat status {};
  if (lstat(tree.labels_name.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) cannot_write_labels(tree, EISDIR);
  } else if (errno == ENAMETOOLONG) {
    cannot_write_labels(tree, ENAMETOOLONG);
  }
}

// Writes the whole of `text` to `fd`; false, errno set, when that fails.
bool write_all(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// The new labels file, written and synced beside the labels file; false, errno set, when that
// fails.
bool write_labels_temporary(TreeFile& tree) {
  std::string pattern = temporary_pattern(tree.labels_name);
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  tree.labels_temporary = pattern;
  if (tree.watched) std::strncpy(pending.labels_temporary, pattern.c_str(), sizeof pending.labels_temporary - 1);
  std::string text = "ardel labels 1\n";
  for (const std::string& label : tree.word_classes) text += label + "\n";
  const bool written = write_all(fd, text) && fchmod(fd, usual_mode()) == 0 && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  errno = error;
  return written;
}

// A second name beside `name` for the file it names, made by a hard link, or by moving the file
// there (`move`); empty when that cannot be done.
std::string second_name(const std::string& name, bool move) {
  std::string kept = temporary_pattern(name);
  const int fd = mkstemp(kept.data());  // reserves a fresh name
  if (fd < 0) return {};
  close(fd);
  const bool named = move ? std::rename(name.c_str(), kept.c_str()) == 0
                          : unlink(kept.c_str()) == 0 && link(name.c_str(), kept.c_str()) == 0;
  if (named) return kept;
  const int error = errno;
  unlink(kept.c_str());
  errno = error;
  return {};
}

// How the labels file was put in place, so that it can be undone.
struct PlacedLabels {
  bool changed = false;  // the labels file is the new one, or is gone
  bool earlier = false;  // there was one before
  std::string kept;      // the earlier one's second name, until the tree is in place
};

// Puts the new labels file in place, or removes an earlier one (numeric labels), keeping the
// earlier one under a second name; false, errno set and nothing changed, when that fails.
bool place_labels(TreeFile& tree, PlacedLabels& placed) {
  if (tree.kind == FileKind::predictions) return true;  // a file of its own: no labels beside it
  struct stat status {};
  placed.earlier = lstat(tree.labels_name.c_str(), &status) == 0;
  if (tree.word_classes.empty()) {
    // Only a regular file is removed: what else bears the name was not written here.
    if (!placed.earlier || !S_ISREG(status.st_mode)) return true;
    placed.kept = second_name(tree.labels_name, true);
    placed.changed = !placed.kept.empty();
    return placed.changed;
  }
  // Without a second name (a file system without hard links), an earlier labels file is
  // replaced all the same: it then cannot be put back should the tree's rename fail.
  if (placed.earlier) placed.kept = second_name(tree.labels_name, false);
  if (std::rename(tree.labels_temporary.c_str(), tree.labels_name.c_str()) != 0) {
    const int error = errno;
    if (!placed.kept.empty()) unlink(placed.kept.c_str());
    errno = error;
    return false;
  }
  tree.labels_temporary.clear();
  pending.labels_temporary[0] = '\0';  // renamed: nothing left to remove
  placed.changed = true;
  return true;
}

// Puts the earlier labels file back, or removes the new one where there was none.
void restore_labels(const TreeFile& tree, const PlacedLabels& placed) {
  if (!placed.changed) return;
  if (!placed.kept.empty()) {
    std::rename(placed.kept.c_str(), tree.labels_name.c_str());
  } else if (!placed.earlier) {
    unlink(tree.labels_name.c_str());
  }
}

// Puts the labels file and then the tree in place. The labels go first and the tree last: the
// tree's rename is the one step that makes the new pair the run's result, and should it fail,
// the earlier labels file is put back from its second name, so the earlier pair stands. Plain
// rename cannot make two files change at once: a crash between the two renames leaves the new
// labels beside the earlier tree. Signals wait for the end of this step, so that one never
// cuts it in two; one that came meanwhile then takes its course: an interrupt after a failure
// (the earlier files as they were), its default course after the rename.
void put_in_place(TreeFile& tree) {
  int expected = kArmed;
  if (!pending.state.compare_exchange_strong(expected, kPlacing) && expected == kEnding) wait_for_the_end();
  PlacedLabels placed;
  int error = 0;
  bool saved = false, labels_failed = false;
  if (!place_labels(tree, placed)) {
    error = errno;
    labels_failed = true;
  } else if (std::rename(tree.temporary.c_str(), tree.target.c_str()) != 0) {
    error = errno;
    restore_labels(tree, placed);
  } else {
    saved = true;
    if (!placed.kept.empty()) unlink(placed.kept.c_str());
  }
  if (saved) {
    tree.watched = false;
    forget_pending();
  }
  pending.state.store(saved ? kIdle : kArmed);
  if (const int held = pending.held_signal.exchange(0); held != 0) raise(held);
  if (labels_failed) cannot_write_labels(tree, error);
  if (!saved) cannot_write(tree, error);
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
  tree.word_classes = word_classes;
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
  if (!tree.temporary.empty()) {
    const int fd = open(tree.temporary.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
      const int error = errno;
      if (fd >= 0) close(fd);
      cannot_write(tree, error);
    }
    close(fd);
  }
  if (!tree.word_classes.empty() && !write_labels_temporary(tree)) cannot_write_labels(tree, errno);
  if (!tree.temporary.empty()) {
    put_in_place(tree);
    return;
  }
  // Written in place: the tree is as it stands, and the labels follow it.
  PlacedLabels placed;
  if (!place_labels(tree, placed)) cannot_write_labels(tree, errno);
  if (!placed.kept.empty()) unlink(placed.kept.c_str());
}

TreeFile::~TreeFile() { give_up(*this); }

std::string labels_file_name(const std::string& tree_name) { return tree_name + ".labels"; }

void append_channels_line(std::ostream& out, int32_t channel_count) {
  out << "ardel channels " << channel_count << std::endl;
}

void append_node_record(std::ostream& out, int64_t node_number, const DistanceLine& best,
                        const Series* const* series, int32_t channel, ShapeletDistance distance) {
  const Series& source = *series[best.candidate.series_index];
  out << node_number << std::endl;
  if (channel != kNoChannel) out << "channel " << channel + 1 << std::endl;
  if (distance == ShapeletDistance::raw) out << "distance raw" << std::endl;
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
