#include "tree/tree_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/fatal.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;

// What the signal handler and the exit handler need: a signal handler can reach nothing else,
// and may only call async-signal-safe functions, so the path and the message are kept ready.
struct PendingTree {
  char temporary[4096] = {};
  char message[8192] = {};
  size_t message_length = 0;
};
PendingTree pending;

void remove_pending() {
  if (pending.temporary[0] != '\0') unlink(pending.temporary);
  pending.temporary[0] = '\0';
}

extern "C" void on_interrupt(int signal_number) {
  remove_pending();
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, pending.message, pending.message_length);
  _exit(128 + signal_number);
}

void watch_for_interrupts(const TreeFile& tree, bool earlier_tree) {
  std::strncpy(pending.temporary, tree.temporary.c_str(), sizeof pending.temporary - 1);
  const std::string message =
      "ERROR : the run was interrupted; " +
      (earlier_tree ? "the earlier tree file " + printable_name(tree.name) + " is unchanged\n"
                    : "no tree file " + printable_name(tree.name) + " was written\n");
  pending.message_length = std::min(message.size(), sizeof pending.message);
  std::memcpy(pending.message, message.data(), pending.message_length);
  static const bool registered = std::atexit(remove_pending) == 0;
  (void)registered;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

[[noreturn]] void cannot_create(const std::string& name) {
  raise_fatal("ERROR : cannot create the tree file " + printable_name(name) + "\n");
}

[[noreturn]] void cannot_write(const TreeFile& tree) {
  remove_pending();
  raise_fatal("ERROR : cannot write the tree file " + printable_name(tree.name) + "\n");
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

void create_tree_file(TreeFile& tree, const std::string& name) {
  tree.name = name;
  tree.target = name;
  std::error_code error;
  const fs::file_status status = fs::status(name, error);
  if (fs::is_directory(status)) cannot_create(name);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_regular_file(status)) {
    // A device or the like: written in place, as before.
    tree.out.open(name, std::ios::out | std::ios::trunc);
    if (!tree.out) cannot_create(name);
    return;
  }
  if (fs::is_symlink(fs::symlink_status(name, error))) {
    const fs::path resolved = fs::canonical(name, error);
    if (!error) tree.target = resolved.string();
  }
  // Beside the target, so that the rename stays within one file system.
  std::string pattern = tree.target + ".partial-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) cannot_create(name);
  // The new tree keeps the earlier one's permissions, or takes the usual ones.
  mode_t mode = 0;
  struct stat earlier {};
  if (exists && stat(tree.target.c_str(), &earlier) == 0) {
    mode = earlier.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  close(fd);
  tree.temporary = pattern;
  watch_for_interrupts(tree, exists);
  tree.out.open(tree.temporary, std::ios::out | std::ios::trunc);
  if (!tree.out) {
    remove_pending();
    cannot_create(name);
  }
}

void commit_tree_file(TreeFile& tree) {
  tree.out.close();
  if (tree.out.fail()) cannot_write(tree);
  if (tree.temporary.empty()) return;
  const int fd = open(tree.temporary.c_str(), O_RDONLY);
  if (fd < 0 || fsync(fd) != 0) {
    if (fd >= 0) close(fd);
    cannot_write(tree);
  }
  close(fd);
  if (std::rename(tree.temporary.c_str(), tree.target.c_str()) != 0) cannot_write(tree);
  pending.temporary[0] = '\0';  // renamed: nothing left to remove
}

void append_node_record(std::ostream& out, int64_t node_number, const DistanceLine& best,
                        const Series* const* series) {
  const Series& source = *series[best.candidate.series_index];
  out << node_number << std::endl;
  out << best.candidate.length << std::endl;
  out << best.split.distance << std::endl;
  const double* values = source.values.data() + best.candidate.start;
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
