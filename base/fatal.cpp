/*
 * Reports a failure and ends the run. report_failure writes the message to standard output and
 * passes it to tell_failure only while its reason is unsaid; both fatal variants call it, then
 * exit with status 1. raise_fatal throws instead, leaving the report to whoever catches.
 */
#include "base/fatal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/diagnostics.h"

namespace ardel {
namespace {

void wait_for_key() {
  if (isatty(STDIN_FILENO) == 0) return;
  termios saved{};
  const bool have_mode = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (have_mode) {
    termios raw = saved;
    // Without ICANON the read returns at the first byte instead of at a line's end, and without
    // ECHO the key isn't shown.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key = 0;
  [[maybe_unused]] ssize_t got = read(STDIN_FILENO, &key, 1);
  if (have_mode) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

std::string printable_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // Backslash, x, two hex digits and the closing null: a line feed becomes \x0a.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void report_failure(std::string_view message, Reason reason) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  if (reason == Reason::unsaid) tell_failure(message);
}

void fatal(std::string_view message, Reason reason) {
  report_failure(message, reason);
  std::exit(1);
}

void raise_fatal(std::string_view message, bool wait_for_key, Reason reason) {
  throw FatalError(std::string(message), wait_for_key, reason);
}

void fatal_after_key(std::string_view message, Reason reason) {
  report_failure(message, reason);
  wait_for_key();
  std::exit(1);
}

}  // namespace ardel
