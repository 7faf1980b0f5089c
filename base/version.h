#pragma once

#include <string_view>

namespace ardel {

// The release of the programs and the Python package: the project's version in the build.
std::string_view version();

// Whether "--version" stands anywhere on the line after the program name.
bool asks_for_version(int argc, const char* const* argv);

// Prints "<program> <version>" and a line break on standard output.
void print_version(std::string_view program);

}  // namespace ardel
