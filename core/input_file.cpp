#include "core/input_file.h"

#include <filesystem>

namespace ardel {

bool open_input_file(const std::string& name, std::ifstream& in) {
  std::error_code error;
  if (std::filesystem::is_directory(name, error)) return false;
  in.open(name);
  return static_cast<bool>(in);
}

}  // namespace ardel
