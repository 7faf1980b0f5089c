#include "base/diagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"

namespace ardel {

std::string_view invoked_name() { return program_invocation_short_name; }

void tell(std::string_view text) {
  const std::string line = std::string(invoked_name()) + ": " + std::string(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

namespace {

// Whether standard error and standard output are one file: what is written to one shows in
// the other.
bool one_file_for_both() {
  struct stat out {}, err {};
  return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

}  // namespace

std::string failure_note(std::string_view message) {
  std::string note;
  if (one_file_for_both()) return note;
  while (!message.empty()) {
    const size_t end = std::min(message.find('\n'), message.size());
    if (end > 0) note += std::string(invoked_name()) + ": " + std::string(message.substr(0, end)) + "\n";
    message.remove_prefix(std::min(end + 1, message.size()));
  }
  return note;
}

void tell_failure(std::string_view message) {
  const std::string note = failure_note(message);
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
}

void say_usage(std::string_view help) {
  std::string_view usage = help.substr(0, help.find("\n\n"));
  constexpr std::string_view kStart = "usage: ";
  std::string line(kStart);
  if (usage.substr(0, kStart.size()) == kStart) {
    usage.remove_prefix(kStart.size());
    line += invoked_name();
    usage.remove_prefix(std::min(usage.find(' '), usage.size()));
  }
  line += usage;
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

int read_error_number(const std::string& path) {
  struct stat status {};
  // A folder opens for reading here and fails only at the first read: its reason is said first.
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return EISDIR;
  // Not blocking: a named pipe without a writer would wait.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return errno;
  close(descriptor);
  return 0;
}

std::string read_failure(const std::string& path) {
  const int error = read_error_number(path);
  return error == 0 ? std::string() : std::strerror(error);
}

void say_cannot_read(const std::string& path) {
  std::string reason = read_failure(path);
  if (reason.empty()) reason = "it cannot be read";
  tell("cannot read \"" + printable_name(path) + "\": " + reason);
}

}  // namespace ardel
