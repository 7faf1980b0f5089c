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
  // Whether every listed label is a number (a class number by the text forms' rule), and
  // those numbers.
  bool numeric_classes = false;
  std::vector<double> class_numbers;
  // Whether the reader takes cases of several channels; else "@dimensions" above 1 is refused.
  bool channels_allowed = false;
  bool univariate_false = false;  // "@univariate false": "@dimensions" must say how many channels
  int32_t dimensions = 0;         // "@dimensions D"; 0 when the header does not say
};

// The number of channels of every case: "@dimensions", else 1.
inline int32_t channel_count(const TsHeader& header) { return header.dimensions > 0 ? header.dimensions : 1; }

// Reads one header line (trimmed, starting with '@'); returns the error text, empty when the
// line is understood or can be passed over.
std::string read_ts_header_line(std::string_view line, TsHeader& header);

// Whether the listed labels make one class each with `class_count` classes (numbers by the
// text forms' rule, words by their position); the error text naming them, else empty.
std::string ts_classes_problem(const TsHeader& header, int32_t class_count);

// The class of a case's label, which the class list must hold: a number's class by the text
// forms' rule (truncated toward zero, negative as 0, modulo `class_count`) when every listed
// label is a number, else the label's position in the list; without a list, the label read as
// a number. Returns the error text, empty when all is well.
std::string ts_class_of(const TsHeader& header, std::string_view label, int32_t class_count,
                        int32_t& class_index);

}  // namespace ardel
