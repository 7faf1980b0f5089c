#pragma once

#include <string>
#include <string_view>

namespace ardel {

// Prints the one message on standard output and ends the program with status 1.
[[noreturn]] void fatal(std::string_view message);

// As fatal, but waits for one key press in between when standard input is a terminal;
// without a terminal (scripts, CI) there is nobody to press a key, so it does not wait.
[[noreturn]] void fatal_after_key(std::string_view message);

// A name as it may safely stand in a one-line message: bytes that are not printable are
// written as \xNN, so the name is neither garbled nor cut.
std::string printable_name(std::string_view name);

}  // namespace ardel
