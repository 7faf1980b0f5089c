/*
 * Turns classification results into lines of CSV text, which the caller gets back as strings. One
 * list ties header and rows together: the result of vote_classes has to go unchanged to both
 * predictions_header and prediction_row, or shares end up under the wrong heading. Class names
 * pass through class_text first and csv_field second, so quoting sees the final wording.
 */
#include "classify/predictions_file.h"

#include <charconv>
#include <map>
#include <set>

namespace ardel {

std::string class_text(int32_t label_class, const std::vector<std::string>& labels) {
  const auto c = static_cast<size_t>(label_class);
  // An empty label counts as unknown: with labels {"up", ""}, class 1 becomes "class 1".
  if (label_class < 0 || c >= labels.size() || labels[c].empty())
    return std::string("class ") += std::to_string(label_class);
  return labels[c];
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::vector<int32_t> vote_classes(const ForestModel& forest, const std::vector<Series>& test,
                                  const std::vector<std::string>& labels) {
  // The set drops duplicates and iterates in ascending order, which fixes the column order.
  std::set<int32_t> classes;
  for (const ForestModel::Tree& tree : forest.trees)
    for (const TreeRecord& record : tree.model.records)
      if (record.leaf) classes.insert(record.label_class);
  for (const Series& series : test) classes.insert(series.label_class);
  for (size_t c = 0; c < labels.size(); ++c)
    if (!labels[c].empty()) classes.insert(static_cast<int32_t>(c));
  return {classes.begin(), classes.end()};
}

std::string predictions_header(const std::vector<int32_t>& vote_classes, const std::vector<std::string>& labels) {
  std::string line = "index,label,predicted_label,class,predicted_class";
  // Prefix and name are quoted as one field: label a,b gives "votes_a,b".
  for (const int32_t c : vote_classes) (line += ',') += csv_field(std::string("votes_") += class_text(c, labels));
  return line + "\n";
}

namespace {

// The shortest decimal that reads back as `value`.
std::string shortest(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : std::string("nan");
}

}  // namespace

std::string prediction_row(int32_t index, const std::string& label, int32_t true_class, int32_t predicted,
                           const std::vector<int32_t>& tree_classes, const std::vector<int32_t>& vote_classes,
                           const std::vector<std::string>& labels) {
  std::string line = std::to_string(index) + "," + csv_field(label) + "," + csv_field(class_text(predicted, labels)) +
                     "," + std::to_string(true_class) + "," + std::to_string(predicted);
  // A row without tree classes gets no vote fields, so its header needs an empty vote_classes too.
  if (!tree_classes.empty()) {
    std::map<int32_t, int64_t> votes;
    for (const int32_t c : tree_classes) votes[c] += 1;
    const auto trees = static_cast<double>(tree_classes.size());
    for (const int32_t c : vote_classes) {
      // Tree classes {2, 2, 0, 2} with vote classes {0, 1, 2} give 0.25, 0 and 0.75.
      const auto found = votes.find(c);
      (line += ',') += shortest(found == votes.end() ? 0.0 : static_cast<double>(found->second) / trees);
    }
  }
  return line + "\n";
}

}  // namespace ardel
