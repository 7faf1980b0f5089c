/*
 * Turns the text lines of a training file into series, stopping at the first line that cannot be
 * used. For each line read_training_file splits the text into fields, has read_fields convert them
 * into a class and values, and builds the series from those. Problems travel upward as text:
 * read_fields says what is wrong, line_error adds the file and line, and the caller finds the
 * message in the result's error.
 */
#include "core/training_reader.h"

#include "core/fatal.h"
#include "core/number_parse.h"

namespace ardel {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// Splits a line at white space into fields.
void split_fields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && is_blank(line[k])) ++k;
    const size_t begin = k;
    while (k < line.size() && !is_blank(line[k])) ++k;
    // Trailing blanks leave begin at the end of the line; this test keeps them from adding an
    // empty field.
    if (k > begin) fields.push_back(line.substr(begin, k - begin));
  }
}

std::string shown_field(std::string_view field) {
  constexpr size_t kShown = 40;
  if (field.size() <= kShown) return printable_name(field);
  // The cut is made on the raw bytes, before escaping, so a \xNN sequence is never split, though
  // the text shown can be longer than 40 characters.
  return printable_name(field.substr(0, kShown)) + "...";
}

std::string line_error(std::string_view file_name, int64_t line_number, const std::string& what) {
  return "ERROR : bad training file " + printable_name(file_name) + ", line " +
         std::to_string(line_number) + ": " + what + "\n";
}

// Checks and converts the fields of one line; returns the error text, empty when all is well.
std::string read_fields(const std::vector<std::string_view>& fields, int32_t class_count,
                        std::vector<double>& values, int32_t& class_index) {
  values.clear();
  if (fields.empty()) return "the line is empty";
  if (fields.size() == 1) return "the label " + shown_field(fields[0]) + " has no values";
  for (size_t f = 0; f < fields.size(); ++f) {
    double number = 0.0;
    const NumberStatus status = parse_number(fields[f], number);
    // Field 0 is the label, so f numbers the values from 1.
    const std::string name = f == 0 ? std::string("the label") : "value " + std::to_string(f);
    if (status == NumberStatus::not_a_number)
      return name + " \"" + shown_field(fields[f]) + "\" is not a number";
    if (status == NumberStatus::overflow)
      return name + " \"" + shown_field(fields[f]) + "\" is too large for a double";
    if (f == 0) {
      // Truncation toward zero must fit a 32-bit class number; negative labels are class 0.
      if (number >= 2147483648.0)
        return "the label \"" + shown_field(fields[0]) + "\" is too large for a class number";
      // Negative labels become 0.0 before class_of_label casts them, because converting a double
      // outside the 32-bit range, such as -3e12, is undefined.
      class_index = class_of_label(number < 0.0 ? 0.0 : number, class_count);
    } else {
      values.push_back(number);
    }
  }
  return {};
}

}  // namespace

ReadResult read_training_file(std::istream& in, int32_t count, int32_t class_count,
                              std::string_view file_name, RunParameters& parameters) {
  ReadResult result;
  std::string line;
  std::vector<std::string_view> fields;
  std::vector<double> values;
  for (int32_t i = 0; i < count; ++i) {
    if (!std::getline(in, line)) {
      // bad() marks a failed read; otherwise the stream has run out, and i is the number of lines
      // already read.
      if (in.bad()) {
        result.error = "ERROR : cannot read training file " + printable_name(file_name) + "\n";
      } else {
        result.error = "ERROR : bad training file " + printable_name(file_name) + ": it ends after " +
                       std::to_string(i) + " lines, but N is " + std::to_string(count) + "\n";
      }
      return result;
    }
    // The fields are views into line, so they hold only until the next getline.
    split_fields(line, fields);
    int32_t class_index = 0;
    const std::string what = read_fields(fields, class_count, values, class_index);
    if (!what.empty()) {
      result.error = line_error(file_name, int64_t{i} + 1, what);
      return result;
    }
    // read_fields refuses a line without values, so length is at least 1, as make_series needs for
    // its first sum.
    const auto length = static_cast<int32_t>(values.size());
    if (length > parameters.longest_length) parameters.longest_length = length;
    if (length < parameters.shortest_length) parameters.shortest_length = length;
    // make_series copies the values, so the buffer can be refilled from the next line.
    result.series.push_back(make_series(class_index, length, values.data()));
  }
  return result;
}

}  // namespace ardel
