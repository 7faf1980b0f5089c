/*
 * Finds a --version argument and prints the program's name with the version string fixed at build
 * time.
 */
#include "base/version.h"

#include <cstdio>

#ifndef ARDEL_VERSION
#error "ARDEL_VERSION is set by the build, from the project's version"
#endif

namespace ardel {

std::string_view version() { return ARDEL_VERSION; }

bool asks_for_version(int argc, const char* const* argv) {
  for (int k = 1; k < argc; ++k)
    if (std::string_view(argv[k]) == "--version") return true;
  return false;
}

void print_version(std::string_view program) {
  // The explicit lengths are needed because a string_view need not end in a null.
  std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(), static_cast<int>(version().size()),
              version().data());
  std::fflush(stdout);
}

}  // namespace ardel
