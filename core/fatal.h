#pragma once

#include <new>
#include <string>
#include <string_view>

namespace ardel {

// Prints the one message on standard output and ends the program with status 1.
[[noreturn]] void fatal(std::string_view message);

// As fatal, but waits for one key press in between when standard input is a terminal;
// without a terminal (scripts, CI) there is nobody to press a key, so it does not wait.
[[noreturn]] void fatal_after_key(std::string_view message);

// Runs a program's body; running out of memory anywhere in it ends the program with the one
// message "ERROR!!! Memory can't be allocated for <what>".
template <typename Body>
int run_or_fail(Body&& body, std::string_view what) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    fatal("ERROR!!! Memory can't be allocated for " + std::string(what) + "\n");
  }
}

// A name as it may safely stand in a one-line message: bytes that are not printable are
// written as \xNN, so the name is neither garbled nor cut.
std::string printable_name(std::string_view name);

}  // namespace ardel
