#pragma once

#include <string>
#include <string_view>

namespace ardel {

// The program's name as it was invoked (the last part of argv[0]), which people's messages
// on standard error start with.
std::string_view invoked_name();

// Writes "<invoked name>: <text>" and a line break on standard error.
void tell(std::string_view text);

// What tell_failure writes for a failure's message on standard output: each of its lines after
// the program's name ("ardel_forest: ERROR!!! ..."); empty when standard error is the file
// standard output is (a terminal that shows both, "2>&1"), which holds the message already.
std::string failure_note(std::string_view message);

// Says a failure's message on standard error too: its failure_note.
void tell_failure(std::string_view message);

// Says on standard error the usage lines of a help text (up to its first empty line), the
// program named as it was invoked.
void say_usage(std::string_view help);

// Why `path` cannot be read, as the system's error number (ENOENT, EISDIR, EACCES, ...); 0
// when it can be opened for reading.
int read_error_number(const std::string& path);

// Why `path` cannot be read, in the system's words ("No such file or directory", "Is a
// directory", "Permission denied"); empty when it can be opened for reading.
std::string read_failure(const std::string& path);

// Says on standard error that `path` (as given) cannot be read, and why.
void say_cannot_read(const std::string& path);

}  // namespace ardel
