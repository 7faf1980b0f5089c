#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ardel {

// Whether standard error already says why a run fails (the system's reason a file cannot be
// read, the program's usage for a line too short): the failure's line is not said there again.
enum class Reason { unsaid, said };

// Prints the one message on standard output and ends the program with status 1. Unless its
// reason is said already, the message's line is written on standard error too, after the
// program's name, so that a run whose standard output goes to a file still shows why it failed.
[[noreturn]] void fatal(std::string_view message, Reason reason = Reason::unsaid);

// As fatal, but waits for one key press in between when standard input is a terminal;
// without a terminal (scripts, CI) there is nobody to press a key, so it does not wait.
[[noreturn]] void fatal_after_key(std::string_view message, Reason reason = Reason::unsaid);

// What fatal writes, without ending the program: for a program that must take its leave of
// others first (MPI processes).
void report_failure(std::string_view message, Reason reason);

// A fatal failure found where the program must not end at once (in a worker thread, or in
// code a library caller uses): it travels to the thread that runs the program's body, which
// reports it once.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message, bool wait_for_key = false, Reason reason = Reason::unsaid)
      : std::runtime_error(message), wait_for_key_(wait_for_key), reason_(reason) {}
  bool wait_for_key() const { return wait_for_key_; }
  Reason reason() const { return reason_; }

 private:
  bool wait_for_key_;
  Reason reason_;
};

// Throws the FatalError that fatal or fatal_after_key reports where it is caught.
[[noreturn]] void raise_fatal(std::string_view message, bool wait_for_key = false, Reason reason = Reason::unsaid);

// Runs a program's body; a FatalError from anywhere in it, worker threads included, is
// reported as fatal reports it, and running out of memory ends the program with the one
// message "ERROR!!! Memory can't be allocated for <what>".
template <typename Body>
int run_or_fail(Body&& body, std::string_view what) {
  try {
    return body();
  } catch (const FatalError& failure) {
    if (failure.wait_for_key()) fatal_after_key(failure.what(), failure.reason());
    fatal(failure.what(), failure.reason());
  } catch (const std::bad_alloc&) {
    fatal("ERROR!!! Memory can't be allocated for " + std::string(what) + "\n");
  }
}

// A name as it may safely stand in a one-line message: bytes that are not printable are
// written as \xNN, so the name is neither garbled nor cut.
std::string printable_name(std::string_view name);

}  // namespace ardel
