/*
 * Loads a file of labelled series and gives each one the class number that a tree file uses.
 * load_series checks the counts, opens and reads the file, then looks for a labels file beside the
 * tree. Without one the classes from reading stand, and labels sharing a class are warned of; with
 * one, each series' class becomes the position of its label among the tree's words. The result is
 * handed over last, once the classes are final. Failures end the program through fatal, so later
 * steps rely on the earlier checks.
 */
#include "input/input_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "input/command_line.h"
#include "input/text_fields.h"

namespace ardel {

bool open_input_file(const std::string& name, std::ifstream& in) {
  std::error_code error;
  // The error_code overload reports a failed query as false instead of throwing, and the open
  // below then decides.
  if (std::filesystem::is_directory(name, error)) return false;
  in.open(name);
  return static_cast<bool>(in);
}

std::vector<std::string> tree_word_classes(const std::string& tree_name) {
  const std::string labels = tree_name + ".labels";
  std::ifstream in;
  // A name too long for the file system names no file: a tree of such a name has none beside it.
  std::error_code error;
  // A labels file that exists but cannot be opened is treated like an absent one.
  if (!std::filesystem::exists(labels, error) || !open_input_file(labels, in)) return {};
  std::vector<std::string> words;
  std::string line;
  if (!std::getline(in, line) || line != "ardel labels 1")
    fatal("ERROR : bad labels file " + printable_name(labels) + ": \"ardel labels 1\" was expected first\n");
  while (std::getline(in, line)) words.push_back(line);
  if (words.empty()) fatal("ERROR : bad labels file " + printable_name(labels) + ": it names no class\n");
  return words;
}

namespace {

// Quotes the words and separates them with commas. An empty `text` marks the first word, which
// gets no comma.
std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "\"" : ", \"") + shown_text(word) + "\"";
  return text;
}

}  // namespace

void warn_of_shared_classes(std::string_view program, const std::string& name, const ReadResult& read,
                            int32_t class_count) {
  const std::string note = shared_classes_note(read, class_count);
  if (note.empty()) return;
  const std::string line = std::string(program) + ": warning: " + printable_name(name) + ": " + note + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

namespace {

// The series of `read`, their other channels to `other_channels` (when asked for), with the
// classes of their first channel, and their labels to `labels` (when asked for).
std::vector<Series> taken(ReadResult& read, OtherChannels* other_channels, std::vector<std::string>* labels) {
  // The labels are copied, while the series and channels are moved out, so `read` must not be used
  // afterwards. The series go last because the loop below still takes their classes, matching
  // cases by index: a channel may not hold more cases than read.series.
  if (labels != nullptr) *labels = read.labels;
  if (other_channels != nullptr) {
    for (std::vector<Series>& channel : read.other_channels)
      for (size_t k = 0; k < channel.size(); ++k) channel[k].label_class = read.series[k].label_class;
    *other_channels = std::move(read.other_channels);
  }
  return std::move(read.series);
}

}  // namespace

std::vector<Series> load_series(std::string_view program, const std::string& name, const char* what,
                                const char* count, const char* classes, const std::string& tree_name,
                                OtherChannels* other_channels, std::vector<std::string>* labels) {
  if (const std::string problem = counts_not_numbers(count, classes); !problem.empty()) fatal(problem);
  const int32_t series_count = read_integer(count);
  const int32_t class_count = read_integer(classes);
  // Both messages are built first, and N's is reported before C's.
  for (const std::string& problem : {below_one("N", series_count), below_one("C", class_count)})
    if (!problem.empty()) fatal(problem);
  std::ifstream in;
  if (!open_input_file(name, in)) {
    say_cannot_read(name);
    fatal(std::string("ERROR : cannot open the ") + what + " " + printable_name(name) + "\n", Reason::said);
  }
  // Several channels are asked for only when the caller gave a place to put them.
  ReadResult read = read_training_file(in, series_count, class_count, name, what,
                                       other_channels != nullptr ? Channels::several : Channels::one);
  if (!read.error.empty()) fatal(read.error);
  const std::vector<std::string> tree_words = tree_word_classes(tree_name);
  // Words on one side only cannot be matched: this refuses a file with words for a tree without
  // them, and the check further down the reverse. Past both, either neither side has words or both
  // do.
  if (tree_words.empty() && !read.word_classes.empty())
    fatal(std::string("ERROR : the ") + what + " " + printable_name(name) + " labels its series with words (" +
          listed(read.word_classes) + "), and " + printable_name(tree_name) +
          " has no labels file beside it to match them with: learn the tree again from a .ts file of these labels\n");
  if (tree_words.empty()) {
    // The warning belongs to this branch alone: with word classes, the numbers from reading are
    // replaced below.
    warn_of_shared_classes(program, name, read, class_count);
    return taken(read, other_channels, labels);
  }
  if (read.word_classes.empty())
    fatal("ERROR : the classes of " + printable_name(tree_name) + " are the words " + listed(tree_words) +
          ", but the " + what + " " + printable_name(name) + " labels its series with numbers\n");
  for (size_t k = 0; k < read.series.size(); ++k) {
    // The order of the tree's words decides, not the order in this file: with "cat" then "dog" in
    // the labels file, a series labelled "dog" gets class 1 even if it comes first. If a word is
    // listed twice, its first position counts.
    const auto found = std::find(tree_words.begin(), tree_words.end(), read.labels[k]);
    if (found == tree_words.end())
      fatal(std::string("ERROR : the label ") + "\"" + shown_text(read.labels[k]) + "\" of series " +
            std::to_string(k + 1) + " of the " + what + " " + printable_name(name) + " is none of the classes of " +
            printable_name(tree_name) + " (" + listed(tree_words) + ")\n");
    read.series[k].label_class = static_cast<int32_t>(found - tree_words.begin());
  }
  return taken(read, other_channels, labels);
}

}  // namespace ardel
