/*
 * Turns the header of a .ts file into a TsHeader, one line per call, and then maps case labels to
 * class numbers with it. Functions report trouble as returned text, where an empty string means
 * success. The header must be complete before ts_classes_problem compares its labels for a given
 * class count, and before ts_class_of looks labels up, since both depend on whether the whole list
 * proved numeric.
 */
#include "input/ts_header.h"

#include <algorithm>
#include <cctype>

#include "base/fatal.h"
#include "input/number_parse.h"
#include "input/text_fields.h"
#include "series/series.h"

namespace ardel {
namespace {

std::string lower(std::string_view word) {
  std::string out(word);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 can be as plain char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Keywords and their first value match in any letter case, but class labels are taken from `words`
// unlowered, so "A" and "a" are two labels. State gathers in `header` across calls.
std::string read_ts_header_line(std::string_view line, TsHeader& header) {
  if (line.empty() || line.front() != '@')
    return "a header line starting with '@' was expected before \"@data\", not \"" + shown_text(line) + "\"";
  const std::vector<std::string_view> words = words_of(line);
  const std::string key = lower(words[0]);
  const std::string value = words.size() > 1 ? lower(words[1]) : std::string();
  if (key == "@data") {
    header.data_started = true;
    return {};
  }
  if (key == "@timestamps" && value == "true") return "series with time stamps are not supported";
  if (key == "@univariate" && value == "false") header.univariate_false = true;
  if (key == "@dimensions" && !value.empty()) {
    // At most six digits keeps std::stoi within int32_t; any other text counts as 0, which both
    // tests below refuse. "3" gives 3, while "2.5" gives 0.
    const bool digits = value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
    const int32_t count = digits ? std::stoi(value) : 0;
    if (count != 1 && !header.channels_allowed) return "multivariate series are not supported";
    if (count < 1)
      return "\"@dimensions\" must be a number of channels from 1 to 999999, not \"" + shown_text(words[1]) + "\"";
    header.dimensions = count;
  }
  if (key == "@targetlabel" && value == "true")
    return "the file holds a regression target, not class labels";
  if (key == "@classlabel") {
    header.has_class_list = value == "true";
    // A later "@classLabel" line replaces the list of an earlier one.
    header.classes.clear();
    if (header.has_class_list) {
      for (size_t k = 2; k < words.size(); ++k) {
        // A label listed twice would make two classes one.
        if (std::find(header.classes.begin(), header.classes.end(), words[k]) != header.classes.end())
          return "the class label \"" + shown_text(words[k]) + "\" is listed twice in \"@classLabel\"";
        header.classes.emplace_back(words[k]);
      }
      if (header.classes.empty()) return "\"@classLabel true\" lists no class labels";
      header.class_numbers.clear();
      // Stops at the first label that is no class number, leaving `class_numbers` shorter than
      // `classes`: "1 2 b" gives 2 against 3, so the whole list counts as words.
      for (const std::string& label : header.classes) {
        double number = 0.0;
        if (parse_number(label, number) != NumberStatus::ok || !label_fits_class(number)) break;
        header.class_numbers.push_back(number);
      }
      header.numeric_classes = header.class_numbers.size() == header.classes.size();
    }
  }
  // @problemName, @missing, @equalLength, @seriesLength and the like change nothing here.
  return {};
}

std::string ts_classes_problem(const TsHeader& header, int32_t class_count) {
  if (!header.has_class_list) return {};
  if (!header.numeric_classes) {
    if (static_cast<int64_t>(header.classes.size()) <= class_count) return {};
    return "the \"@classLabel\" list holds " + std::to_string(header.classes.size()) +
           " labels, more than C = " + std::to_string(class_count) + ": each label must be a class of its own";
  }
  // Labels that differ as text can still meet as classes: 0 and 2 are both class 0 with C = 2.
  for (size_t a = 0; a < header.classes.size(); ++a)
    for (size_t b = 0; b < a; ++b)
      if (class_of_label(header.class_numbers[a], class_count) == class_of_label(header.class_numbers[b], class_count))
        return "the class labels \"" + shown_text(header.classes[b]) + "\" and \"" + shown_text(header.classes[a]) +
               "\" are both class " + std::to_string(class_of_label(header.class_numbers[a], class_count)) +
               " with C = " + std::to_string(class_count) + ": each label must be a class of its own";
  return {};
}

std::string ts_class_of(const TsHeader& header, std::string_view label, int32_t class_count,
                        int32_t& class_index) {
  if (label.empty()) return "the case has no class label after its ':'";
  if (header.has_class_list) {
    // Matched as text, not by value: with "1" listed, a case labelled "1.0" is refused.
    const auto found = std::find(header.classes.begin(), header.classes.end(), label);
    if (found == header.classes.end())
      return "the class label \"" + shown_text(label) + "\" is not in the \"@classLabel\" list";
    const auto position = found - header.classes.begin();
    // `class_numbers` runs parallel to `classes` when the list is numeric. For the words "cat
    // dog", "dog" is at position 1, so class 1 with C = 2.
    class_index = header.numeric_classes ? class_of_label(header.class_numbers[position], class_count)
                                         : class_of_label(static_cast<double>(position), class_count);
    return {};
  }
  double number = 0.0;
  if (parse_number(label, number) != NumberStatus::ok || !label_fits_class(number))
    return "the class label \"" + shown_text(label) + "\" is not a class number, and the header lists no classes";
  class_index = class_of_label(number, class_count);
  return {};
}

}  // namespace ardel
