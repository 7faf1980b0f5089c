/*
 * Turns the lines of a labelled series file into series, their classes and their label texts. A
 * Reader serves one call: read_all asks next_series_line for a case line, past any .ts header and
 * comments, read_series_line splits it and finds its class, and read_values checks the numbers.
 * The helpers return an error text, empty for success, and the first error ends the reading
 * through result_.error. A separate function works on the finished result and tells which number
 * labels fell into one class.
 */
#include "input/training_reader.h"

#include <cmath>
#include <limits>
#include <map>

#include "base/fatal.h"
#include "input/number_parse.h"
#include "input/text_fields.h"
#include "input/text_lines.h"
#include "input/ts_header.h"

namespace ardel {
namespace {

// Settled by the first line alone and kept for the whole file. Only ts has a header and comments,
// takes the label from the end of a line and refuses trailing NaN fields.
enum class Form { blanks, commas, ts };

// What some editors write before a UTF-8 file's first line; no part of its text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A comment line of a .ts file: "#" or, as some of the archive's own files have them, "%".
bool is_ts_comment(std::string_view content) {
  return !content.empty() && (content.front() == '#' || content.front() == '%');
}

// Comma-separated when the first line has a comma and no blank inside it.
Form form_of_first_line(std::string_view line) {
  // Trimming first keeps a carriage return at the line's end from counting as a blank inside it.
  const std::string_view content = trimmed(line);
  if (!content.empty() && (content.front() == '@' || is_ts_comment(content))) return Form::ts;
  if (content.find(',') == std::string_view::npos) return Form::blanks;
  for (const char c : content)
    if (is_blank(c)) return Form::blanks;
  return Form::commas;
}

// The values of one series from its fields; returns the error text, empty when all is well.
// `first_value` is the number of the first field in messages (value 1, 2, ...).
std::string read_values(const std::vector<std::string_view>& fields, size_t from, Form form,
                        std::vector<double>& values) {
  values.clear();
  // With a label in front, `from` is 1: the fields 2, 0.5, 0.7, NaN, NaN bring `end` from 5 down
  // to 3 and leave two values. Stopping at `from` lets a line of nothing but padding end as "the
  // line has no values".
  size_t end = fields.size();
  // The 2018 archive pads shorter series with NaN: trailing NaN fields end the series.
  if (form != Form::ts)
    while (end > from && fields[end - 1] == "NaN") --end;
  for (size_t f = from; f < end; ++f) {
    const std::string name = "value " + std::to_string(f - from + 1);
    // In the text forms only a NaN with some other field after it gets here; in a .ts file a
    // trailing one does too.
    if (fields[f] == "NaN")
      return name + " \"NaN\": missing values inside a series are not supported";
    if (form == Form::ts && fields[f] == "?")
      return name + " \"?\": missing values are not supported";
    double number = 0.0;
    const NumberStatus status = parse_number(fields[f], number);
    if (status == NumberStatus::not_a_number)
      return name + " \"" + shown_text(fields[f]) + "\" is not a number";
    if (status == NumberStatus::overflow)
      return name + " \"" + shown_text(fields[f]) + "\" is too large for a double";
    if (!value_squarable(number))
      return name + " \"" + shown_text(fields[f]) + "\" " + kUnsquarableValue;
    values.push_back(number);
  }
  if (values.empty()) return "the line has no values";
  return series_values_problem(values.data(), values.size());
}

// A label read as a number: truncated toward zero, negative labels class 0, modulo C.
std::string read_number_label(std::string_view field, int32_t class_count, int32_t& class_index) {
  // With C = 3 the label 5.7 becomes 5 and then class 2, and -4 becomes class 0. Labels that fail
  // label_fits_class must not reach class_of_label, hence the order of the checks.
  double number = 0.0;
  const NumberStatus status = parse_number(field, number);
  if (status == NumberStatus::not_a_number) return "the label \"" + shown_text(field) + "\" is not a number";
  if (status == NumberStatus::overflow)
    return "the label \"" + shown_text(field) + "\" is too large for a double";
  if (!label_fits_class(number)) return "the label \"" + shown_text(field) + "\" is too large for a class number";
  class_index = class_of_label(number, class_count);
  return {};
}

// Good for one read: form, header and result build up in its members, and read moves the result
// out. The stream is held by reference and the names as views, so they must outlive it.
class Reader {
 public:
  Reader(std::istream& in, int32_t class_count, std::string_view file_name, std::string_view kind,
         Channels channels)
      : lines_(in), class_count_(class_count), file_name_(file_name), kind_(kind) {
    header_.channels_allowed = channels == Channels::several;
  }
  ReadResult read(int32_t count);
  void read_all(int32_t count);

 private:
  // The next line that holds a series; false at the end or an error.
  bool next_series_line(std::string& line);
  // Returns the error text, empty for success. `label` becomes a view into `line` and holds only
  // until the next line is read.
  std::string read_series_line(std::string_view line, std::vector<double>& values, int32_t& class_index,
                               std::string_view& label);
  std::string read_channels(std::string_view series);
  // Only records the message; the caller still has to stop. The line is an argument because one
  // header problem is reported at an earlier line than the last one read.
  void fail(int64_t line, const std::string& what) {
    result_.error = "ERROR : bad " + std::string(kind_) + " " + printable_name(file_name_) + ", line " +
                    std::to_string(line) + ": " + what + "\n";
  }

  TextLines lines_;
  int32_t class_count_;
  std::string_view file_name_, kind_;
  Form form_ = Form::blanks;
  TsHeader header_;
  bool first_ = true;
  // Its error tells the two meanings of false from next_series_line apart: empty for the end of
  // the file, a text for a failure.
  ReadResult result_;
  // Views into the current line, refilled for each line or channel.
  std::vector<std::string_view> fields_;
  int64_t univariate_false_line_ = 0;  // where the header said "@univariate false"
  std::vector<std::vector<double>> channel_values_;  // a case's channels after its first
};

bool Reader::next_series_line(std::string& line) {
  for (;;) {
    const LineRead got = lines_.next(line);
    if (got == LineRead::not_text) {
      fail(lines_.line_number(), "the file holds a NUL byte: it is not a text file");
      return false;
    }
    if (got == LineRead::failed) {
      result_.error = "ERROR : cannot read " + std::string(kind_) + " " + printable_name(file_name_) + "\n";
      return false;
    }
    if (got == LineRead::end) return false;
    if (first_) {
      first_ = false;
      // The mark must go before the form is chosen, or an '@' or '#' behind it would not be the
      // first character.
      if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
      form_ = form_of_first_line(line);
    }
    if (form_ != Form::ts) return true;
    const std::string_view content = trimmed(line);
    // Comments anywhere, the header before the data, blank lines around them.
    if (is_ts_comment(content)) continue;
    if (!header_.data_started) {
      if (content.empty()) continue;
      // Remembered from before the call to catch the one line that turns the flag on, for the
      // message at "@data".
      const bool said_univariate_false = header_.univariate_false;
      std::string problem = read_ts_header_line(content, header_);
      if (!said_univariate_false && header_.univariate_false) univariate_false_line_ = lines_.line_number();
      // Asked only when "@data" closes the header, since the class list may come on any line
      // before it.
      if (problem.empty() && header_.data_started) problem = ts_classes_problem(header_, class_count_);
      if (!problem.empty()) {
        fail(lines_.line_number(), problem);
        return false;
      }
      if (header_.data_started && header_.univariate_false && header_.dimensions == 0) {
        // Guessing the count from the first case would take a case of a missing channel for a
        // file of fewer channels.
        fail(univariate_false_line_, "\"@univariate false\" and no \"@dimensions\" before \"@data\": the number of "
                                     "channels is not given");
        return false;
      }
      // "@dimensions 3" gives two lists, a header without it none. They must exist before the
      // first case, as read_all fills whatever lists it finds.
      if (header_.data_started) result_.other_channels.resize(static_cast<size_t>(channel_count(header_) - 1));
      continue;
    }
    // From "@data" on, every line but a comment is a case, so an empty one is refused by
    // read_series_line.
    return true;
  }
}

std::string Reader::read_series_line(std::string_view line, std::vector<double>& values,
                                     int32_t& class_index, std::string_view& label) {
  if (form_ == Form::ts) {
    // The last colon ends the values: "1,2:3,4:b" gives the series "1,2:3,4" and the label "b";
    // colons still left in the series separate channels.
    const size_t colon = line.rfind(':');
    if (colon == std::string_view::npos)
      return trimmed(line).empty() ? "the line is empty" : "the case has no ':' before its class label";
    const std::string_view series = line.substr(0, colon);
    if (header_.dimensions == 0 && series.find(':') != std::string_view::npos)
      return "the case has more than one dimension: multivariate series are not supported";
    label = trimmed(line.substr(colon + 1));
    const std::string problem = ts_class_of(header_, label, class_count_, class_index);
    if (!problem.empty()) return problem;
    if (header_.dimensions == 0) {
      split_at_commas(series, fields_);
      return read_values(fields_, 0, form_, values);
    }
    const std::string channels_problem = read_channels(series);
    if (!channels_problem.empty()) return channels_problem;
    // Hands over the first channel without copying it. Afterwards channel_values_[0] holds an old
    // buffer, which read_values clears at the next case, and only the entries behind it belong to
    // this case.
    values.swap(channel_values_[0]);
    return {};
  }
  if (form_ == Form::commas) {
    split_at_commas(line, fields_);
  } else {
    split_at_blanks(line, fields_);
  }
  if (fields_.empty()) return "the line is empty";
  // A label followed only by NaN padding passes here and is refused by read_values.
  if (fields_.size() == 1) return "the label " + shown_text(fields_[0]) + " has no values";
  label = fields_[0];
  const std::string problem = read_number_label(fields_[0], class_count_, class_index);
  if (!problem.empty()) return problem;
  return read_values(fields_, 1, form_, values);
}

// The channels of a case whose header gives their number: each channel's values into
// channel_values_, the first at 0.
std::string Reader::read_channels(std::string_view series) {
  const int32_t dimensions = header_.dimensions;
  channel_values_.resize(static_cast<size_t>(dimensions));
  size_t from = 0;
  for (int32_t d = 0; d < dimensions; ++d) {
    const size_t colon = series.find(':', from);
    const bool last = d + 1 == dimensions;
    // Each channel before the last must end at a colon, and the last must not. With D = 3,
    // "1,2:3,4" runs out of colons at d = 1, and the message counts one colon plus one, 2
    // channels.
    if (last != (colon == std::string_view::npos)) {
      int32_t found = 1;
      for (const char c : series) found += c == ':' ? 1 : 0;
      return "the case has " + std::to_string(found) + (found == 1 ? " channel" : " channels") +
             ", but \"@dimensions\" says " + std::to_string(dimensions);
    }
    const std::string_view channel = series.substr(from, last ? std::string_view::npos : colon - from);
    // At the last channel `colon` is npos and this wraps to 0, which nothing reads, as the loop
    // ends.
    from = colon + 1;
    split_at_commas(channel, fields_);
    if (fields_.empty() && dimensions > 1) return "channel " + std::to_string(d + 1) + " has no values";
    const std::string problem = read_values(fields_, 0, form_, channel_values_[d]);
    if (!problem.empty()) return dimensions == 1 ? problem : "channel " + std::to_string(d + 1) + ": " + problem;
    if (channel_values_[d].size() != channel_values_[0].size())
      return "channel " + std::to_string(d + 1) + " holds " + std::to_string(channel_values_[d].size()) +
             " values and channel 1 " + std::to_string(channel_values_[0].size()) +
             ": the channels of a case must have one length";
  }
  return {};
}

ReadResult Reader::read(int32_t count) {
  read_all(count);
  // Numeric lists stay out: shared_classes_note takes an empty word_classes to mean that classes
  // come from numbers.
  if (result_.error.empty() && header_.has_class_list && !header_.numeric_classes)
    result_.word_classes = header_.classes;
  return std::move(result_);
}

// Series read before a failure stay in the result, so a caller must look at the error first.
void Reader::read_all(int32_t count) {
  std::string line;
  std::vector<double> values;
  for (int32_t i = 0; count == kEverySeries || i < count; ++i) {
    if (!next_series_line(line)) {
      // Reaching the end is a success only under kEverySeries and after at least one series. An
      // error already set is kept. With N = 5 and three text lines the message says "it ends after
      // 3 lines, but N is 5".
      if (count == kEverySeries && i > 0 && result_.error.empty()) return;
      if (count == kEverySeries && result_.error.empty())
        result_.error = "ERROR : bad " + std::string(kind_) + " " + printable_name(file_name_) +
                        ": it holds no series\n";
      if (result_.error.empty())
        result_.error = "ERROR : bad " + std::string(kind_) + " " + printable_name(file_name_) +
                        ": it ends after " + std::to_string(i) + (form_ == Form::ts ? " cases" : " lines") +
                        ", but N is " + std::to_string(count) + "\n";
      return;
    }
    int32_t class_index = 0;
    std::string_view label;
    const std::string what = read_series_line(line, values, class_index, label);
    if (!what.empty()) {
      fail(lines_.line_number(), what);
      return;
    }
    result_.series.push_back(make_series(class_index, static_cast<int32_t>(values.size()), values.data(), i));
    for (size_t d = 0; d < result_.other_channels.size(); ++d)
      result_.other_channels[d].push_back(
          make_series(class_index, static_cast<int32_t>(channel_values_[d + 1].size()), channel_values_[d + 1].data(), i));
    // Makes a string of the view, since `line` is overwritten in the next pass.
    result_.labels.emplace_back(label);
  }
}

}  // namespace

ReadResult read_training_file(std::istream& in, int32_t count, int32_t class_count,
                              std::string_view file_name, std::string_view kind, Channels channels) {
  return Reader(in, class_count, file_name, kind, channels).read(count);
}

std::string shared_classes_note(const ReadResult& read, int32_t class_count) {
  if (!read.word_classes.empty()) return {};
  // Equal numbers are one label however written ("1", "1.0"); the first writing names it.
  std::map<double, std::string_view> labels;
  // emplace leaves an existing entry alone, which keeps the first writing, and the map's order
  // lists the labels by rising number. The views point into read.labels.
  for (const std::string& text : read.labels) {
    double number = 0.0;
    if (parse_number(text, number) == NumberStatus::ok) labels.emplace(number, text);
  }
  std::map<int32_t, std::vector<std::string_view>> classes;
  for (const auto& [number, text] : labels) classes[class_of_label(number, class_count)].push_back(text);
  std::vector<std::string> groups;
  for (const auto& [class_index, members] : classes) {
    if (members.size() < 2) continue;
    std::string group = "the labels ";
    for (size_t k = 0; k < members.size(); ++k)
      group += (k == 0 ? "" : k + 1 == members.size() ? " and " : ", ") + shown_text(members[k]);
    groups.push_back(group + " share class " + std::to_string(class_index));
  }
  if (groups.empty()) return {};
  std::string note;
  // Labels 0 to 3 with C = 2 give "the labels 0 and 2 share class 0, the labels 1 and 3 share
  // class 1, with C = 2"; a single group goes without the comma before "with".
  for (const std::string& group : groups) note += (note.empty() ? "" : ", ") + group;
  return note + (groups.size() > 1 ? "," : "") + " with C = " + std::to_string(class_count);
}

}  // namespace ardel
