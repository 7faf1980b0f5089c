#pragma once

#include <fstream>
#include <string>

namespace ardel {

// Opens a file for reading as text; false when it cannot be read, a directory included
// (a directory opens as a stream on this platform and fails only at the first read).
bool open_input_file(const std::string& name, std::ifstream& in);

}  // namespace ardel
