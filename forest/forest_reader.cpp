#include "forest/forest_reader.h"

#include <sstream>

#include "base/fatal.h"

namespace ardel {

namespace {
constexpr std::string_view kFirstLine = "ardel forest 1\n";
static_assert(kFirstLine.size() == kForestHeadBytes);
}

bool is_forest(std::string_view text) { return text.substr(0, kFirstLine.size()) == kFirstLine; }

std::string read_forest(const std::string& text, std::string_view file_name, ForestModel& forest) {
  const std::string bad = "ERROR : bad forest file " + printable_name(file_name) + ": ";
  if (!is_forest(text)) return bad + "its first line is not \"ardel forest 1\"\n";
  std::istringstream in(text.substr(kFirstLine.size()));
  std::string word, line;
  long long count = 0;
  if (!(in >> word >> count) || word != "trees" || count < 1) return bad + "\"trees K\" was expected\n";
  forest.trees.clear();
  for (long long k = 1; k <= count; ++k) {
    const std::string which = bad + "tree " + std::to_string(k) + ": ";
    long long number = 0, size = 0, lines = 0;
    if (!(in >> word >> number) || word != "tree" || number != k) return which + "\"tree " + std::to_string(k) + "\" was expected\n";
    if (!(in >> word >> size) || word != "sample" || size < 1) return which + "\"sample m ...\" was expected\n";
    for (long long j = 0, index = 0; j < size; ++j)
      if (!(in >> index)) return which + "its sample has fewer indices than it says\n";
    long long min_length = 0, max_length = 0, step = 0;
    if (!(in >> word >> min_length >> max_length >> step) || word != "lengths")
      return which + "\"lengths min max step\" was expected\n";
    ForestModel::Tree tree;
    if (!(in >> word) || word != "view" || !(in >> word) || (word != "values" && word != "differences"))
      return which + "\"view values\" or \"view differences\" was expected\n";
    tree.view = word == "values" ? SeriesView::values : SeriesView::differences;
    if (!(in >> word >> lines) || word != "records" || lines < 1) return which + "\"records R\" was expected\n";
    std::getline(in, line);
    std::string records;
    for (long long l = 0; l < lines; ++l) {
      if (!std::getline(in, line)) return which + "the file ends inside its records\n";
      records += line + "\n";
    }
    std::istringstream tree_text(records);
    TreeReadResult read = read_tree_file(tree_text, std::string(file_name) + ", tree " + std::to_string(k));
    if (!read.error.empty()) return read.error;
    tree.model = std::move(read.model);
    forest.trees.push_back(std::move(tree));
  }
  if (in >> word) return bad + "it goes on after its last tree\n";
  return {};
}

}  // namespace ardel
