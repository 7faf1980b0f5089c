#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ardel {

// What the header of a .ts file says about its cases.
struct TsHeader {
  bool data_started = false;        // "@data" was read: case lines follow
  bool has_class_list = false;      // "@classLabel true ..."
  std::vector<std::string> classes; // the class labels, in their listed order
};

// Reads one header line (trimmed, starting with '@'); returns the error text, empty when the
// line is understood or can be passed over.
std::string read_ts_header_line(std::string_view line, TsHeader& header);

// The class of a case's label: its position in the class list, modulo `class_count`; without
// a list, the label read as a number. Returns the error text, empty when all is well.
std::string ts_class_of(const TsHeader& header, std::string_view label, int32_t class_count,
                        int32_t& class_index);

}  // namespace ardel
