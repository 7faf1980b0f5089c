/*
 * Turns the text of a tree file into a TreeModel, or into a message saying what is wrong. A Reader
 * makes one pass: read() takes lines from next_line(), hands a leading "ardel" line to
 * read_channels_line() and the first line of a record to read_record(), which consumes the rest of
 * that record itself. The "ardel" line has to come first because the channel count it stores
 * decides how records are parsed. Links between nodes wait for check_structure(), after the last
 * record, since a child may stand before its parent. load_tree() ends the program on an error,
 * while read_tree_file() hands it back.
 */
#include "tree/tree_reader.h"

#include <optional>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "input/input_file.h"
#include "input/number_parse.h"
#include "input/text_fields.h"
#include "input/text_lines.h"

namespace ardel {
namespace {

// Succeeds when the trimmed text is one int64_t and nothing else: "12x" fails because parsing
// stops before the end, and a number too large fails through the error code. A minus sign is
// accepted, so callers check the range themselves. After a false return, value may still have
// changed, as "12x" leaves 12 in it.
bool read_whole_integer(std::string_view text, int64_t& value) {
  text = trimmed(text);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string shown(std::string_view text) { return shown_text(trimmed(text)); }

// State for reading one stream once. The name, reader and note are views and the stream is a
// reference, so what they refer to must outlive the call to read().
class Reader {
 public:
  Reader(std::istream& in, std::string_view name, Channels channels, std::string_view reader,
         std::string_view forest_note, int64_t first_line)
      : in_(in),
        lines_(in),
        name_(name),
        channels_(channels),
        reader_(reader),
        forest_note_(forest_note),
        first_line_(first_line) {}

  TreeReadResult read();

 private:
  bool next_line(std::string& line) {
    const LineRead got = lines_.next(line);
    line_number_ = lines_.line_number() + first_line_ - 1;
    if (got == LineRead::not_text) fail(line_number_, "the file holds a NUL byte: it is not a text file");
    if (got == LineRead::failed) fail(line_number_, "the file could not be read");
    return got == LineRead::line;
  }
  // Keeps the first error and drops later ones. Callers rely on this: when next_line() has already
  // recorded a NUL byte or a failed read, their own "ends early" message does not replace the real
  // cause.
  void fail(int64_t line, const std::string& what) {
    if (result_.error.empty())
      result_.error = "ERROR : bad tree file " + printable_name(name_) + ", line " +
                      std::to_string(line) + ": " + what + "\n";
  }
  bool read_record(const std::string& first);
  bool read_channels_line(const std::string& line);
  void check_structure();

  std::istream& in_;
  TextLines lines_;
  std::string_view name_;
  Channels channels_;
  std::string_view reader_;
  std::string_view forest_note_;
  int64_t first_line_;  // the number of the stream's first line in the file
  int64_t line_number_ = 0;
  TreeReadResult result_;
};

// Parses one record whose number line is already in first, pulling its other lines from the
// stream. The record enters the model at the very end, so a failure leaves no half-read node
// there.
bool Reader::read_record(const std::string& first) {
  TreeRecord record;
  record.line = line_number_;
  if (!read_whole_integer(first, record.number) || record.number < 1) {
    fail(line_number_, "a node number (1 or more) was expected, not \"" + shown(first) + "\"");
    return false;
  }
  const std::string ends_early = "the record of node " + std::to_string(record.number) + " ends early";
  std::string line;
  if (!next_line(line)) return fail(line_number_, ends_early), false;
  const int32_t channel_count = result_.model.channel_count;
  // In a tree of several channels the second line is either 0, for a leaf, or the channel line. An
  // internal node that goes straight to its length, say 12, is therefore refused here.
  const bool has_channel = channel_count > 1 && trimmed(line) != "0";
  if (has_channel) {
    const std::vector<std::string_view> words = words_of(line);
    int64_t channel = 0;
    if (words.size() != 2 || words[0] != "channel" || !read_whole_integer(words[1], channel) || channel < 1 ||
        channel > channel_count) {
      fail(line_number_, "\"channel c\" (c from 1 to " + std::to_string(channel_count) +
                             ") or 0 for a leaf was expected, not \"" + shown(line) + "\"");
      return false;
    }
    // The file counts channels from 1 and the model from 0: "channel 3" is stored as 2.
    record.channel = static_cast<int32_t>(channel - 1);
    if (!next_line(line)) return fail(line_number_, ends_early), false;
  }
  // "distance raw" or "distance normalised"; without the line, the normalised distance.
  if (trimmed(line).starts_with("distance")) {
    const std::vector<std::string_view> words = words_of(line);
    const std::optional<ShapeletDistance> distance =
        words.size() == 2 && words[0] == "distance" ? distance_of_name(words[1]) : std::nullopt;
    if (!distance) {
      fail(line_number_, "\"distance raw\" or \"distance normalised\" was expected, not \"" + shown(line) + "\"");
      return false;
    }
    record.distance = *distance;
    if (!next_line(line)) return fail(line_number_, ends_early), false;
    // A distance belongs to a shapelet, so a leaf's 0 may not follow it.
    if (trimmed(line) == "0") {
      fail(line_number_, "a shapelet length was expected after the distance, not \"" + shown(line) + "\"");
      return false;
    }
  }
  int64_t length = 0;
  // The upper bound makes the later cast to int32_t lossless.
  if (!read_whole_integer(line, length) || length < 0 || length > std::numeric_limits<int32_t>::max()) {
    fail(line_number_, "a shapelet length (or 0 for a leaf) was expected, not \"" + shown(line) + "\"");
    return false;
  }
  // Having named a channel, the record has to be an internal node, so "channel 2" followed by 0 is
  // an error and not a leaf.
  if (length == 0 && has_channel) {
    fail(line_number_, "a shapelet length was expected after the channel, not \"" + shown(line) + "\"");
    return false;
  }
  if (!next_line(line)) return fail(line_number_, ends_early), false;
  if (length == 0) {
    int64_t label = 0;
    if (!read_whole_integer(line, label) || label < 0 || label > std::numeric_limits<int32_t>::max()) {
      fail(line_number_, "a leaf class (0 or more) was expected, not \"" + shown(line) + "\"");
      return false;
    }
    record.leaf = true;
    record.label_class = static_cast<int32_t>(label);
  } else {
    record.length = static_cast<int32_t>(length);
    // An infinite or NaN split distance is refused even if it parses, as it could not divide
    // series by their distance.
    if (parse_number(trimmed(line), record.split_distance) != NumberStatus::ok ||
        !std::isfinite(record.split_distance)) {
      fail(line_number_, "a split distance was expected, not \"" + shown(line) + "\"");
      return false;
    }
    if (!next_line(line)) return fail(line_number_, ends_early), false;
    for (const std::string_view word : words_of(line)) {
      double value = 0.0;
      if (parse_number(word, value) != NumberStatus::ok) {
        fail(line_number_, "shapelet value \"" + shown(word) + "\" is not a number");
        return false;
      }
      record.shapelet.push_back(value);
    }
    // Memory grows with the values present, not with the length claimed, so a huge length on a
    // short line ends here without a huge allocation.
    if (static_cast<int64_t>(record.shapelet.size()) != length) {
      fail(line_number_, "the shapelet has " + std::to_string(record.shapelet.size()) +
                             " values, but its length is " + std::to_string(length));
      return false;
    }
  }
  // The index stored is the position the record takes in the push_back below, so the two must stay
  // together. For a duplicate, emplace changes nothing and at points to the earlier entry, whose
  // line goes into the message.
  const auto [at, fresh] = result_.model.by_number.emplace(record.number, result_.model.records.size());
  if (!fresh) {
    fail(record.line, "node " + std::to_string(record.number) + " appears twice (first at line " +
                          std::to_string(result_.model.records[at->second].line) + ")");
    return false;
  }
  result_.model.records.push_back(std::move(record));
  return true;
}

// Node a has children 2a and 2a+1, so halving a number gives its parent: 5 and 4 both belong to 2.
// Parents have smaller numbers, so once each record has one, following them ends at node 1 and no
// cycle can exist. Records are checked in file order, and the first fault ends the check.
void Reader::check_structure() {
  const TreeModel& model = result_.model;
  if (model.by_number.count(1) == 0) return fail(first_line_, "there is no root, node 1");
  for (const TreeRecord& record : model.records) {
    if (record.number != 1) {
      const auto parent = model.by_number.find(record.number / 2);
      if (parent == model.by_number.end())
        return fail(record.line, "node " + std::to_string(record.number) + " has no parent node " +
                                     std::to_string(record.number / 2));
      if (model.records[parent->second].leaf)
        return fail(record.line, "node " + std::to_string(record.number) + " has a leaf, node " +
                                     std::to_string(record.number / 2) + ", as its parent");
    }
    if (record.leaf) continue;
    // Guards the doubling below against overflow: the largest number allowed through is 2^62 - 1,
    // whose right child is 2^63 - 1, exactly the int64_t maximum.
    if (record.number > (std::numeric_limits<int64_t>::max() - 1) / 2)
      return fail(record.line, "node " + std::to_string(record.number) +
                                   " is too deep for the numbers of its children");
    for (const int64_t child : {2 * record.number, 2 * record.number + 1})
      if (model.by_number.count(child) == 0)
        return fail(record.line, "internal node " + std::to_string(record.number) +
                                     " lacks its child node " + std::to_string(child));
  }
}

// The first line of a tree of several channels, "ardel channels D"; false (with the error) when
// it is not that, or the reader takes trees of one channel only, or it is a forest file's first
// line and the reader says what it takes instead.
bool Reader::read_channels_line(const std::string& line) {
  const std::vector<std::string_view> words = words_of(line);
  // Without a note, a forest line falls through to the check below and is reported as a bad first
  // line.
  if (!forest_note_.empty() && words.size() >= 2 && words[1] == "forest") {
    // A forest file given for a tree: say so rather than fault its first line.
    result_.error = "ERROR : the tree file " + printable_name(name_) + " is a forest file (written by ardel_forest): " +
                    std::string(forest_note_) + "\n";
    return false;
  }
  int64_t count = 0;
  if (words.size() != 3 || words[1] != "channels" || !read_whole_integer(words[2], count) || count < 2 ||
      count > std::numeric_limits<int32_t>::max())
    return fail(line_number_, "\"ardel channels D\" (D 2 or more) was expected, not \"" + shown(line) + "\""), false;
  // Tested after the count has been validated, so a malformed line is reported as such. The error
  // is set directly, without the "bad tree file" wording of fail(), because the file itself may be
  // well formed.
  if (channels_ == Channels::one) {
    result_.error = "ERROR : the tree file " + printable_name(name_) + " is a tree of " + std::to_string(count) +
                    " channels (learned from multivariate series): " + std::string(reader_) +
                    " reads trees of one channel only\n";
    return false;
  }
  result_.model.channel_count = static_cast<int32_t>(count);
  return true;
}

TreeReadResult Reader::read() {
  std::string line;
  while (next_line(line)) {
    // Recognised on the stream's first line alone; further down, a line starting with "ardel" goes
    // to read_record() and is refused as a node number.
    if (line_number_ == first_line_ && !words_of(line).empty() && words_of(line)[0] == "ardel") {
      if (!read_channels_line(line)) return result_;
      continue;
    }
    if (trimmed(line).empty()) {
      // Blank lines may only close the file.
      const int64_t blank = line_number_;
      while (next_line(line))
        if (!trimmed(line).empty()) return fail(blank, "a blank line inside the file"), result_;
      break;
    }
    if (!read_record(line)) return result_;
  }
  // Comes before the test for an empty model, so that a failed read is not reported as a file
  // without a tree.
  if (in_.bad()) return fail(line_number_, "the file could not be read"), result_;
  if (result_.model.records.empty()) return fail(first_line_, "the file holds no tree"), result_;
  // May also run after next_line() stopped on an error, over the records read so far; fail() then
  // keeps the earlier message.
  check_structure();
  return result_;
}

}  // namespace

TreeReadResult read_tree_file(std::istream& in, std::string_view file_name, Channels channels,
                              std::string_view reader, std::string_view forest_note, int64_t first_line) {
  return Reader(in, file_name, channels, reader, forest_note, first_line).read();
}

// Kept apart from reading, which has no class count to compare with. Classes run from 0, so with a
// class_count of 3 a leaf of class 3 is the first to be refused.
std::string check_leaf_classes(const TreeModel& model, std::string_view file_name,
                               int32_t class_count) {
  for (const TreeRecord& record : model.records) {
    if (!record.leaf || record.label_class < class_count) continue;
    // A leaf's class stands on its record's third line.
    return "ERROR : bad tree file " + printable_name(file_name) + ", line " +
           std::to_string(record.line + 2) + ": the class " + std::to_string(record.label_class) +
           " of leaf " + std::to_string(record.number) + " is not below C = " +
           std::to_string(class_count) + "\n";
  }
  return {};
}

TreeModel load_tree(const std::string& name, std::string_view reader, Channels channels,
                    std::string_view forest_note) {
  std::ifstream in;
  if (!open_input_file(name, in)) {
    say_cannot_read(name);
    // The code below uses the stream and the model unconditionally, so it depends on fatal() not
    // returning.
    fatal("ERROR : cannot open the tree file " + printable_name(name) + "\n", Reason::said);
  }
  TreeReadResult tree = read_tree_file(in, name, channels, reader, forest_note);
  if (!tree.error.empty()) fatal(tree.error);
  // A member of a local variable is not moved implicitly on return; without std::move the whole
  // model would be copied.
  return std::move(tree.model);
}

}  // namespace ardel
