#include "forest/forest_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

#include "base/fatal.h"
#include "input/number_parse.h"
#include "input/text_fields.h"

namespace ardel {

namespace {
constexpr std::string_view kFirstWords = "ardel forest 1";
static_assert(kFirstWords.size() + 1 == kForestHeadBytes);

// The largest index of a value of a series (whose length is a 32-bit count), and so of a
// training series.
constexpr int64_t kLastIndex = std::numeric_limits<int32_t>::max() - 1;

enum class Whole { ok, not_a_number, out_of_range };

// A word that is a whole decimal number, or one too large for T, or no whole number at all.
template <typename T>
Whole whole_number(std::string_view word, T& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::invalid_argument || end != word.data() + word.size()) return Whole::not_a_number;
  return error == std::errc() ? Whole::ok : Whole::out_of_range;
}

// The text of a forest file after its first line, taken word by word across lines, or as the
// rest of a line; each with the number of its line.
class ForestText {
 public:
  ForestText(std::string_view text, int64_t line) : text_(text), line_(line) {}

  // The next word, after the blanks and line ends before it; false at the end of the text.
  bool word(std::string_view& word) {
    while (at_ < text_.size() && is_blank(text_[at_])) {
      if (text_[at_] == '\n') ++line_;
      ++at_;
    }
    taken_line_ = line_;
    if (at_ == text_.size()) return false;
    const size_t start = at_;
    while (at_ < text_.size() && !is_blank(text_[at_])) ++at_;
    word = text_.substr(start, at_ - start);
    return true;
  }
  bool word_is(std::string_view expected) {
    std::string_view got;
    return word(got) && got == expected;
  }
  template <typename T>
  bool number(T& value) {
    std::string_view got;
    return word(got) && whole_number(got, value) == Whole::ok;
  }
  // The rest of the current line (a whole line, at the start of one) without its line end, a
  // carriage return before the line feed dropped; false at the end of the text.
  bool rest_of_line(std::string_view& line) {
    taken_line_ = line_;
    if (at_ == text_.size()) return false;
    const size_t end = std::min(text_.find('\n', at_), text_.size());
    line = text_.substr(at_, end - at_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = end;
    if (at_ < text_.size()) {
      ++at_;
      ++line_;
    }
    return true;
  }
  int64_t line() const { return taken_line_; }  // of the last word or line taken

 private:
  std::string_view text_;
  size_t at_ = 0;
  int64_t line_;
  int64_t taken_line_ = 0;
};

class ForestReader {
 public:
  ForestReader(std::string_view text, std::string_view name, ForestModel& forest, Channels channels,
               std::string_view reader)
      : in_(text, 2), name_(name), forest_(forest), channels_(channels), reader_(reader) {}

  std::string read();

 private:
  std::string bad() const { return "ERROR : bad forest file " + printable_name(name_) + ": "; }
  std::string bad_at(int64_t line, int64_t tree) const {
    return "ERROR : bad forest file " + printable_name(name_) + ", line " + std::to_string(line) + ": tree " +
           std::to_string(tree) + ": ";
  }
  std::string read_head(long long& count);
  std::string read_draws(long long k, ForestModel::Tree& tree, int64_t& view_line);
  bool read_distances(DistanceChoice& choice);
  std::string read_sample(long long k, ForestModel::Tree& tree);
  std::string read_records(long long k, ForestModel::Tree& tree);
  std::string check_spans(long long k, const ForestModel::Tree& tree, int64_t view_line) const;

  ForestText in_;
  std::string_view name_;
  ForestModel& forest_;
  Channels channels_;
  std::string_view reader_;
};

// "channels D" (of a forest of several channels) and "trees K".
std::string ForestReader::read_head(long long& count) {
  std::string_view word;
  forest_.channel_count = 1;
  if (!in_.word(word)) return bad() + "\"trees K\" was expected\n";
  if (word == "channels") {
    if (!in_.number(count) || count < 2 || count > std::numeric_limits<int32_t>::max())
      return bad() + "\"channels D\" (D 2 or more) was expected\n";
    if (channels_ == Channels::one)
      return "ERROR : the forest file " + printable_name(name_) + " is a forest of " + std::to_string(count) +
             " channels (learned from multivariate series): " + std::string(reader_) +
             " reads forests of one channel only\n";
    forest_.channel_count = static_cast<int32_t>(count);
    if (!in_.word(word)) return bad() + "\"trees K\" was expected\n";
  }
  if (word != "trees" || !in_.number(count) || count < 1) return bad() + "\"trees K\" was expected\n";
  return {};
}

// "sample m i1 ... im": indices of training series, which a 32-bit count of series holds.
std::string ForestReader::read_sample(long long k, ForestModel::Tree& tree) {
  const std::string which = bad() + "tree " + std::to_string(k) + ": ";
  long long size = 0;
  if (!in_.word_is("sample") || !in_.number(size) || size < 1) return which + "\"sample m ...\" was expected\n";
  for (long long j = 0; j < size; ++j) {
    std::string_view word;
    long long index = 0;
    const Whole got = in_.word(word) ? whole_number(word, index) : Whole::not_a_number;
    if (got == Whole::not_a_number) return which + "its sample has fewer indices than it says\n";
    if (got == Whole::out_of_range || index < 0 || index > kLastIndex)
      return bad_at(in_.line(), k) + "the sample index " + std::string(word) + " is not from 0 to " +
             std::to_string(kLastIndex) + "\n";
    tree.sample.push_back(static_cast<int32_t>(index));
  }
  return {};
}

// What the tree was grown from: "tree k", its sample, its lengths, its view and its candidates,
// up to "records R".
// The words after a tree's "distance": "raw", "both", or "node F seed S" or "candidate F seed S"
// with F above 0 and below 1.
bool ForestReader::read_distances(DistanceChoice& choice) {
  std::string_view word, share;
  if (!in_.word(word)) return false;
  if (word == "raw" || word == "both") {
    choice.mix = word == "raw" ? DistanceMix::fixed : DistanceMix::both;
    choice.distance = word == "raw" ? ShapeletDistance::raw : ShapeletDistance::normalised;
    return true;
  }
  const std::optional<DistanceMix> mix = mix_of_name(word);
  if (!mix || (*mix != DistanceMix::node && *mix != DistanceMix::candidate)) return false;
  choice.mix = *mix;
  return in_.word(share) && parse_number(share, choice.raw_share) == NumberStatus::ok && choice.raw_share > 0.0 &&
         choice.raw_share < 1.0 && in_.word_is("seed") && in_.number(choice.seed);
}

std::string ForestReader::read_draws(long long k, ForestModel::Tree& tree, int64_t& view_line) {
  const std::string which = bad() + "tree " + std::to_string(k) + ": ";
  long long number = 0;
  if (!in_.word_is("tree") || !in_.number(number) || number != k)
    return which + "\"tree " + std::to_string(k) + "\" was expected\n";
  if (std::string problem = read_sample(k, tree); !problem.empty()) return problem;
  if (!in_.word_is("lengths") || !in_.number(tree.lengths.min_length) || !in_.number(tree.lengths.max_length) ||
      !in_.number(tree.lengths.step))
    return which + "\"lengths min max step\" was expected\n";
  std::string_view word, view;
  if (!in_.word_is("view") || !in_.rest_of_line(view) || !read_view_text(view, tree.view))
    return which + "\"view values\" or \"view differences\" was expected\n";
  view_line = in_.line();
  if (!in_.word(word)) return which + "\"records R\" was expected\n";
  if (word == "candidates") {
    // How the tree was grown; routing needs none of it.
    std::string_view fraction;
    if (!in_.word(fraction) || parse_number(fraction, tree.candidate_fraction) != NumberStatus::ok ||
        !(tree.candidate_fraction > 0.0 && tree.candidate_fraction < 1.0) || !in_.word_is("seed") ||
        !in_.number(tree.candidate_seed))
      return which + "\"candidates F seed S\" was expected\n";
    if (!in_.word(word)) return which + "\"records R\" was expected\n";
  }
  if (word == "distance") {
    // How its nodes chose their distances; each node's record names its own.
    if (!read_distances(tree.distances)) {
      return which + "\"distance raw\", \"distance both\" or \"distance node|candidate F seed S\" was expected\n";
    }
    if (!in_.word(word)) return which + "\"records R\" was expected\n";
  }
  if (word != "records") return which + "\"records R\" was expected\n";
  return {};
}

// "R", the rest of its line blank, then the R lines of the tree's records, read as a tree file
// of the forest's channels.
std::string ForestReader::read_records(long long k, ForestModel::Tree& tree) {
  const std::string which = bad() + "tree " + std::to_string(k) + ": ";
  long long lines = 0;
  std::string_view line;
  if (!in_.number(lines) || lines < 1 || (in_.rest_of_line(line) && !trimmed(line).empty()))
    return which + "\"records R\" was expected\n";
  for (long long l = 0; l < lines; ++l) {
    if (!in_.rest_of_line(line)) return which + "the file ends inside its records\n";
    if (l == 0) tree.records_line = in_.line();
    tree.records.append(line).push_back('\n');
  }
  std::istringstream records(tree.records);
  // A tree of the forest reads the forest's channels, no other number.
  TreeReadResult read = read_tree_file(records, std::string(name_) + ", tree " + std::to_string(k),
                                       forest_.channel_count > 1 ? Channels::several : Channels::one,
                                       forest_.channel_count > 1 ? "a forest of several channels" : "a forest", {},
                                       tree.records_line);
  if (!read.error.empty()) return read.error;
  if (read.model.channel_count != forest_.channel_count)
    return which + "its records are a tree of " + std::to_string(read.model.channel_count) +
           (read.model.channel_count == 1 ? " channel" : " channels") + ", not of the forest's " +
           std::to_string(forest_.channel_count) + "\n";
  tree.model = std::move(read.model);
  return {};
}

// A thinned tree's shapelet of L values stands on values `every` apart from the phase on: one of
// L + 1 thinned values for a view of differences. Each must fit in a series.
std::string ForestReader::check_spans(long long k, const ForestModel::Tree& tree, int64_t view_line) const {
  if (tree.view.dilation.every <= 1) return {};
  for (const TreeRecord& record : tree.model.records) {
    if (record.leaf) continue;
    const int64_t values = int64_t{record.length} + (tree.view.kind == SeriesView::differences ? 1 : 0);
    if (tree.view.dilation.from + (values - 1) * tree.view.dilation.every > kLastIndex)
      return bad_at(view_line, k) + "the dilation " + std::to_string(tree.view.dilation.every) + " and phase " +
             std::to_string(tree.view.dilation.from) + " spread the shapelet of node " + std::to_string(record.number) +
             " (" + std::to_string(record.length) + " values) over more values than a series holds\n";
  }
  return {};
}

std::string ForestReader::read() {
  long long count = 0;
  if (std::string problem = read_head(count); !problem.empty()) return problem;
  forest_.trees.clear();
  for (long long k = 1; k <= count; ++k) {
    ForestModel::Tree tree;
    int64_t view_line = 0;
    if (std::string problem = read_draws(k, tree, view_line); !problem.empty()) return problem;
    if (std::string problem = read_records(k, tree); !problem.empty()) return problem;
    if (std::string problem = check_spans(k, tree, view_line); !problem.empty()) return problem;
    forest_.trees.push_back(std::move(tree));
  }
  std::string_view word;
  if (in_.word(word)) return bad() + "it goes on after its last tree\n";
  return {};
}

}  // namespace

bool is_forest(std::string_view text) {
  const size_t end = kFirstWords.size();
  return text.substr(0, end) == kFirstWords && text.size() > end && (text[end] == '\n' || text[end] == '\r');
}

std::string read_forest(const std::string& text, std::string_view file_name, ForestModel& forest,
                        Channels channels, std::string_view reader) {
  const std::string_view all = text;
  const std::string first(kFirstWords);
  const size_t start = all.substr(0, first.size() + 1) == first + "\n"     ? first.size() + 1
                       : all.substr(0, first.size() + 2) == first + "\r\n" ? first.size() + 2
                                                                           : 0;
  if (start == 0)
    return "ERROR : bad forest file " + printable_name(file_name) + ": its first line is not \"ardel forest 1\"\n";
  return ForestReader(all.substr(start), file_name, forest, channels, reader).read();
}

std::string check_forest_leaf_classes(const ForestModel& forest, std::string_view file_name, int32_t class_count) {
  for (size_t k = 0; k < forest.trees.size(); ++k)
    if (std::string problem = check_leaf_classes(forest.trees[k].model,
                                                 std::string(file_name) + ", tree " + std::to_string(k + 1), class_count);
        !problem.empty())
      return problem;
  return {};
}

std::string relabelled_records(const ForestModel::Tree& tree, const std::vector<int32_t>& classes) {
  std::vector<std::string> lines;
  std::istringstream records(tree.records);
  for (std::string line; std::getline(records, line);) lines.push_back(line);
  // A leaf's class stands on its record's third line.
  for (const TreeRecord& record : tree.model.records)
    if (record.leaf)
      lines[static_cast<size_t>(record.line + 2 - tree.records_line)] =
          std::to_string(classes[static_cast<size_t>(record.label_class)]);
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

}  // namespace ardel
